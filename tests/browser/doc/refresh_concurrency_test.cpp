// Workers, stops, settings changes, automatic refresh and rebuilds all at once, for the
// thread sanitizer; afterwards nothing may be left busy.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "tests/browser/doc/refresh_fixture.h"
#include "tests/peers/http/local_http_server.h"

using namespace refreshtest;
using namespace std::chrono_literals;

// Builds a document with two groups and drives a PellixDocCore through 30 randomly chosen
// operations, pumping events between them. "Refreshed" holds all 24 fake QuakeWorld servers.
// "Rebuilt" gets its servers from three sources: a fake master listing servers 0–7, an HTTP page
// listing servers 8–15, and an include list of servers 16–23. After switching back to manual mode
// and waiting for idle, the test checks that the scheduler holds no queued requests or pending
// completions, and that every server, group node and server node is at rest.
TEST(RefreshConcurrency, StopsSettingsAndRebuildsWhileWorkersRun)
{
    FakeFarm farm;
    for (int i = 0; i < 24; ++i) {
        // Player counts cycle 0–3 and reply delays cycle 0, 3, 6, 9, 12 ms; server 6, for example,
        // gets 2 players and a 3 ms delay.
        auto config = quakeWorldServer("busy " + std::to_string(i), i % 4, (i % 5) * 3);
        // Servers 0, 7, 14 and 21 are silenced, one in each source range, so each source of the
        // rebuilt group lists a server that never answers.
        if (i % 7 == 0)
            config.behaviour.dropFirst = 1000;  // silent
        farm.add(config);
    }
    std::vector<platform::Ipv4Endpoint> listed;
    for (int i = 0; i < 8; ++i)
        listed.push_back(farm.servers[i]->endpoint());
    peers::FakeServerConfig masterConfig;
    masterConfig.game = peers::FakeGame::Master;
    masterConfig.masterList = listed;
    peers::FakeGameServer master(masterConfig);
    ASSERT_TRUE(master.start());
    peers::LocalHttpServer http;
    std::string page;
    for (int i = 8; i < 16; ++i)
        page += "127.0.0.1:" + std::to_string(farm.servers[i]->port()) + "\n";
    http.setPage("/list", {200, page, 16, 2});
    ASSERT_TRUE(http.start());

    DocumentModel doc;
    CQServerGroup& refreshed = addGroup(doc, "Refreshed");
    farm.addTo(refreshed, kQuakeWorld);
    CQServerGroup& rebuilt = addGroup(doc, "Rebuilt");
    // Both the QuakeWorld and Quake kind bits are set, so the rebuild covers both kinds.
    rebuilt.rebuildKinds = kindBit(kQuakeWorld) | kindBit(kQuake);
    rebuilt.masters = {{master.endpoint().address, master.port(), "m"}};
    rebuilt.urlsQuake = {http.url("/list")};
    for (int i = 16; i < 24; ++i)
        rebuilt.includeQuakeWorld.push_back({farm.servers[i]->endpoint().address, farm.servers[i]->port(), ""});

    RecordingView view;
    BrowserSettings settings = fastSettings(6);
    settings.msWaitForReply = 100;
    settings.refreshSeconds = 0;
    settings.enableFilters = true;
    settings.deleteBadResponse = false;
    PellixDocCore core(doc, settings, view);
    core.setResortInterval(0ms);
    core.start();
    core.buildTree(false);
    // The first child of the root is taken as the "Refreshed" group node, the first group added;
    // the loop keeps this reference throughout.
    TreeNode& refreshedNode = *core.tree().root().children[0];

    // A fixed seed makes the sequence of operations repeat from run to run, though the timing of
    // replies does not.
    std::mt19937 random(12345);
    for (int round = 0; round < 30; ++round) {
        switch (random() % 7) {
        case 0:
            core.refreshItem(refreshedNode, {}, false);
            break;
        case 1:
            core.refreshItem(core.tree().root(), {}, false);
            break;
        case 2:
            // The finalize argument of the stop is chosen at random, so both kinds of stop occur.
            core.stopRefreshing(random() % 2 == 0);
            break;
        case 3:
            // Between 1 and 20 workers, changed while requests may be running, together with a
            // flip of the filter setting.
            settings.refreshThreads = 1 + static_cast<int>(random() % 20);
            settings.enableFilters = !settings.enableFilters;
            core.applySettings(settings);
            break;
        case 4:
            // Starts a rebuild if none is running for the group, otherwise stops the one that is.
            if (!core.rebuilding(rebuilt))
                core.rebuildGroup(rebuilt);
            else
                core.stopRebuild(rebuilt);
            break;
        case 5:
            // The Refreshed group node is put in the view's selection before the refresh mode is
            // toggled.
            view.selected = &refreshedNode;
            core.setRefreshMode(core.refreshMode() == RefreshMode::Manual ? RefreshMode::AutoGroup
                                                                          : RefreshMode::Manual);
            break;
        case 6:
            // A random column from 0 to 7 is sorted while replies may still be arriving.
            core.serverSortRequest(static_cast<int>(random() % 8), false);
            break;
        }
        // Events are pumped in 5 ms slices for up to 59 ms, so the next operation can land while
        // requests are still out.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(random() % 60);
        while (std::chrono::steady_clock::now() < end)
            core.processEvents(5ms);
    }
    // Manual mode is set first so the final state does not depend on which mode the last toggle
    // left.
    core.setRefreshMode(RefreshMode::Manual);
    ASSERT_TRUE(runUntilIdle(core, 30s));

    // Neither completions waiting to be handled nor queued requests may remain.
    EXPECT_EQ(core.scheduler().pendingCompletions, 0);
    EXPECT_EQ(core.scheduler().queuedCount(), 0u);
    for (const auto& group : doc.groups)
        for (const auto& server : group->servers)
            EXPECT_FALSE(server->refreshPending) << server->addressLabel(true, false);
    for (const auto& groupNode : core.tree().root().children) {
        EXPECT_EQ(groupNode->groupState, GroupState::Idle);
        EXPECT_EQ(groupNode->item.activeRequests, 0);
        for (const auto& serverNode : groupNode->children)
            EXPECT_EQ(serverNode->item.activeRequests, 0);
    }
}
