// Automatic refresh: the modes, the timer thread and the tick rules.
#include <gtest/gtest.h>

#include <thread>

#include "tests/browser/doc/refresh_fixture.h"

using namespace refreshtest;
using namespace std::chrono_literals;

namespace {

// Each test gets one group, "Auto", of three fake QuakeWorld servers and a started core with its
// tree built. delayMs and workers are read in SetUp, so a derived fixture sets them in its
// constructor, which runs first.
struct AutoRefresh : testing::Test {
    void SetUp() override
    {
        for (int i = 0; i < 3; ++i)
            farm.add(quakeWorldServer("auto " + std::to_string(i), 2, delayMs));
        farm.addTo(addGroup(doc, "Auto"), kQuakeWorld);
        BrowserSettings settings = fastSettings(workers);
        settings.refreshSeconds = 0;  // a tick every 100 ms
        // Longer than the 400 ms reply delay that SlowAutoRefresh gives its servers.
        settings.msWaitForReply = 1000;
        core = std::make_unique<PellixDocCore>(doc, settings, view);
        core->start();
        core->buildTree(false);
    }
    TreeNode& groupNode() { return *core->tree().root().children.at(0); }
    // Counts the queries received by all servers, so one refresh of the group adds 3.
    int requests() const
    {
        int n = 0;
        for (auto& s : farm.servers)
            n += s->totalRequests();
        return n;
    }
    // Handles events in 10 ms slices for the whole span, so timer ticks that arrive meanwhile are
    // acted on.
    void pump(std::chrono::milliseconds span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end)
            core->processEvents(10ms);
    }

    int delayMs = 0;
    int workers = 3;
    DocumentModel doc;
    RecordingView view;
    FakeFarm farm;
    std::unique_ptr<PellixDocCore> core;
};

struct SlowAutoRefresh : AutoRefresh {
    SlowAutoRefresh()
    {
        delayMs = 400;
        workers = 1;
    }
};

}  // namespace

TEST_F(AutoRefresh, GroupModeRefreshesAtOnceAndThenOnEveryTick)
{
    view.selected = &groupNode();
    core->setRefreshMode(RefreshMode::AutoGroup);
    // The first tick ran at once: the group's refresh is on its way before any timer tick.
    ASSERT_EQ(core->events().size(), 1u);
    ASSERT_TRUE(runUntil(
        *core, [&] { return requests() == 3; }, 2s));
    // At least three rounds over the three servers, the later ones started by the timer.
    ASSERT_TRUE(runUntil(
        *core, [&] { return requests() >= 9; }, 3s));  // and again, and again
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoGroup);
    core->setRefreshMode(RefreshMode::Manual);
    // Drains the round already under way, so only requests started after this point would show a
    // live timer.
    ASSERT_TRUE(runUntilIdle(*core));
    const int settled = requests();
    // Longer than three 100 ms ticks.
    pump(350ms);
    EXPECT_EQ(requests(), settled);  // the timer is gone
}

TEST_F(SlowAutoRefresh, TickWhileTheRefreshIsQueuedDoesNothing)
{
    view.selected = &groupNode();
    core->setRefreshMode(RefreshMode::AutoGroup);
    // One worker, replies after 400 ms: three servers take 1.2 s, ticks come every 100 ms.
    pump(700ms);
    for (auto& s : farm.servers)
        EXPECT_LE(s->totalRequests(), 1);
    core->setRefreshMode(RefreshMode::Manual);
    // Stops the round still in progress before the fixture is destroyed.
    core->stopRefreshing(true);
}

TEST_F(AutoRefresh, SelectionDecidesTheModeOnTheNextTick)
{
    BrowserSettings settings = core->settings();
    settings.refreshSeconds = 60;  // ticks by hand only
    core->applySettings(settings);
    view.selected = &groupNode();
    core->setRefreshMode(RefreshMode::AutoGroup);
    // Lets the refresh from the first tick finish, so the events taken below come from the later
    // ticks.
    ASSERT_TRUE(runUntilIdle(*core));

    TreeNode& server = *groupNode().children[1];
    view.selected = &server;
    core->autoRefreshTick();
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoServer);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(server.item.server->queried, true);

    view.selected = server.children.at(0).get();  // a player: its server, mode 2
    core->autoRefreshTick();
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoServer);
    // take(0ms) returns at once, so the event must already have been posted by the tick.
    auto event = core->events().take(0ms);
    ASSERT_TRUE(event);
    ASSERT_TRUE(std::holds_alternative<AutoRefreshItemEvent>(*event));
    EXPECT_EQ(std::get<AutoRefreshItemEvent>(*event).nodeId, server.id);

    view.selected = &core->tree().root();
    core->autoRefreshTick();
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoAll);
    event = core->events().take(0ms);
    ASSERT_TRUE(event);
    ASSERT_TRUE(std::holds_alternative<AutoRefreshItemEvent>(*event));
    EXPECT_EQ(std::get<AutoRefreshItemEvent>(*event).nodeId, core->tree().root().id);
    core->setRefreshMode(RefreshMode::Manual);
}

// Each block sets one condition, ticks, checks that no event was queued, and then undoes the
// condition so that it cannot mask the next one.
TEST_F(AutoRefresh, TicksThatDoNothing)
{
    core->setRefreshMode(RefreshMode::AutoGroup);  // nothing selected: the first tick posts nothing
    EXPECT_EQ(core->events().size(), 0u);
    core->setRefreshMode(RefreshMode::Manual);

    view.selected = &groupNode();
    core->autoRefreshTick();  // manual mode
    EXPECT_EQ(core->events().size(), 0u);

    view.ready = false;
    core->setRefreshMode(RefreshMode::AutoGroup);
    EXPECT_EQ(core->events().size(), 0u);
    view.ready = true;

    doc.groups[0]->rebuildRunning = true;  // a rebuilding group is skipped
    core->autoRefreshTick();
    EXPECT_EQ(core->events().size(), 0u);
    doc.groups[0]->rebuildRunning = false;

    // The view counts the list's own refresh in place of a queued event.
    view.listFocus = true;  // the list refreshes its own selection
    core->autoRefreshTick();
    EXPECT_EQ(view.listRefreshes, 1);
    EXPECT_EQ(core->events().size(), 0u);
    core->setRefreshMode(RefreshMode::Manual);
}

TEST_F(AutoRefresh, ChangingBetweenAutomaticModesKeepsTheTimer)
{
    view.selected = &groupNode();
    core->setRefreshMode(RefreshMode::AutoGroup);
    core->setRefreshMode(RefreshMode::AutoServer);  // only the mode changes: no second first tick
    EXPECT_EQ(core->events().size(), 1u);
    // Six requests mean a second round, started by a tick after the switch.
    ASSERT_TRUE(runUntil(
        *core, [&] { return requests() >= 6; }, 3s));
    core->stopRefreshing(true);  // a stop also ends automatic refresh
    EXPECT_EQ(core->refreshMode(), RefreshMode::Manual);
}

TEST_F(AutoRefresh, AutomaticRefreshOfTheSelectionPicksServersOrGroups)
{
    BrowserSettings settings = core->settings();
    settings.refreshSeconds = 60;
    core->applySettings(settings);
    view.selected = groupNode().children.at(0).get();
    // Starting from Manual each time: a server selection gives AutoServer and a group selection
    // gives AutoGroup.
    core->autoRefreshSelection();
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoServer);
    core->setRefreshMode(RefreshMode::Manual);
    view.selected = &groupNode();
    core->autoRefreshSelection();
    EXPECT_EQ(core->refreshMode(), RefreshMode::AutoGroup);
    core->setRefreshMode(RefreshMode::Manual);
    // Waits for the refreshes these calls queued to finish.
    ASSERT_TRUE(runUntilIdle(*core));
}
