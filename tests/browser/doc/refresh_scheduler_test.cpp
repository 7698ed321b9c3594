// The request queue and its workers against fake servers on 127.0.0.1: group refresh,
// stop with queued requests, no-response marking, filters at completion, worker count
// and engine settings, the agent hook, refresh with wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/thread_priority.h"
#include "tests/browser/doc/refresh_fixture.h"

using namespace refreshtest;
using namespace std::chrono_literals;

namespace {

// Members are destroyed in reverse order, so the core goes before the farm, view and document it
// uses. start must be called only after the test has filled the document.
struct Refresh : testing::Test {
    void start(const BrowserSettings& settings)
    {
        core = std::make_unique<PellixDocCore>(doc, settings, view);
        core->start();
        core->buildTree(false);
    }
    // at() throws on a missing group or server instead of reading past the end.
    TreeNode& groupNode(int i = 0) { return *core->tree().root().children.at(i); }
    CQServer& server(int i, int group = 0) { return *doc.groups.at(group)->servers.at(i); }

    DocumentModel doc;
    RecordingView view;
    FakeFarm farm;
    std::unique_ptr<PellixDocCore> core;
};

}  // namespace

TEST_F(Refresh, GroupRefreshQueriesEveryServerAndSortsByPing)
{
    for (int i = 0; i < 8; ++i)
        farm.add(quakeWorldServer("Server " + std::to_string(i), 2, (7 - i) * 15));
    farm.addTo(addGroup(doc, "Fakes"), kQuakeWorld);
    start(fastSettings(4));
    core->refreshItem(groupNode(), {}, false);
    // The group is already marked as refreshing before any event has been processed.
    EXPECT_EQ(groupNode().groupState, GroupState::Refreshing);
    ASSERT_TRUE(runUntilIdle(*core));

    std::set<std::string> names;
    int previousPing = -1;
    for (auto& s : doc.groups[0]->servers) {
        EXPECT_TRUE(s->responded);
        EXPECT_TRUE(s->queried);
        EXPECT_FALSE(s->refreshPending);
        EXPECT_TRUE(s->doneEvent.isSet());
        EXPECT_GE(s->ping, previousPing);  // the completed refreshes left the group sorted by ping
        previousPing = s->ping;
        names.insert(s->name);
    }
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(doc.groups[0]->servers.front()->name, "Server 7");  // the quickest
    EXPECT_EQ(groupNode().groupState, GroupState::Idle);
    // The tree follows the group's order and holds each server's players.
    for (std::size_t i = 0; i < groupNode().children.size(); ++i) {
        EXPECT_EQ(groupNode().children[i]->item.server, doc.groups[0]->servers[i].get());
        EXPECT_EQ(groupNode().children[i]->children.size(), 2u);
    }
    EXPECT_EQ(core->scheduler().status(), "Ready");
    EXPECT_EQ(view.progress.back(), 0);  // an empty queue starts the count again
    EXPECT_EQ(core->scheduler().pendingCompletions, 0);
}

class StopRefreshing : public Refresh, public testing::WithParamInterface<bool> {};

// Fifty servers answer after 400 ms and only two workers are running, so nearly all requests are
// still queued when the stop comes. Each server is given a known earlier result.
TEST_P(StopRefreshing, ReturnsQueuedServersToIdleWithTheirResultsAndRestartsWorkers)
{
    const bool finalize = GetParam();
    for (int i = 0; i < 50; ++i)
        farm.add(quakeWorldServer("Fresh " + std::to_string(i), 1, 400));
    farm.addTo(addGroup(doc, "Slow"), kQuakeWorld);
    for (int i = 0; i < 50; ++i) {
        CQServer& s = server(i);
        // The first two are taken by the workers: a name never received must not turn
        // into "No Response" when their query is cut short.
        s.name = i < 2 ? "Unknown" : "Old " + std::to_string(i);
        s.map = "e1m1";
        s.ping = 77;
        s.players = 3;
        s.responded = true;
    }
    BrowserSettings settings = fastSettings(2);
    settings.msWaitForReply = 2000;
    start(settings);
    // The group node and all 50 servers are queued, 51 requests; a count of 49 means both workers
    // have each taken one.
    core->refreshGroup(groupNode());
    // Both workers are inside a query (the servers answer after 400 ms).
    ASSERT_TRUE(runUntil(
        *core, [&] { return core->scheduler().queuedCount() == 49; }, 2s));
    // The short sleep lets the two taken queries get under way before the stop cuts them short.
    std::this_thread::sleep_for(50ms);

    // Both parameter values must leave the same state behind.
    core->stopRefreshing(finalize);

    EXPECT_TRUE(core->refreshIdle());
    EXPECT_EQ(core->scheduler().queuedCount(), 0u);
    EXPECT_EQ(core->scheduler().pendingCompletions, 0);
    for (int i = 0; i < 50; ++i) {
        CQServer& s = server(i);
        // Reads are made under the server's lock, since the restarted worker threads are alive.
        std::lock_guard guard(s.lock);
        EXPECT_FALSE(s.refreshPending) << i;
        EXPECT_TRUE(s.responded) << i;  // never "No Response", queued or cut short
        EXPECT_EQ(s.ping, 77) << i;
        EXPECT_EQ(s.name, i < 2 ? "Unknown" : "Old " + std::to_string(i));
        EXPECT_EQ(s.map, "e1m1");
        EXPECT_EQ(s.players, 3);
    }
    EXPECT_EQ(groupNode().groupState, GroupState::Idle);
    // The stop restarts the workers at the configured count of two.
    EXPECT_EQ(core->scheduler().workerCount(), 2);
    EXPECT_TRUE(core->scheduler().workerRunning(0));
    EXPECT_TRUE(core->scheduler().workerRunning(1));

    // The workers serve again afterwards.
    TreeNode& first = *groupNode().children[0];
    core->refreshItem(first, {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    // rfind at position 0 tests for a "Fresh " prefix, so the reply must have replaced the earlier
    // name.
    EXPECT_EQ(first.item.server->name.rfind("Fresh ", 0), 0u) << first.item.server->name;
}

INSTANTIATE_TEST_SUITE_P(Finalize, StopRefreshing, testing::Bool());

// Two silent servers, one of which already has a name and player count from earlier.
TEST_F(Refresh, SilentServerIsMarkedNoResponseButKeepsAKnownName)
{
    auto silent = quakeWorldServer("never heard");
    silent.behaviour.dropFirst = 1000;
    farm.add(silent);
    farm.add(silent);
    farm.addTo(addGroup(doc, "Silent"), kQuakeWorld);
    server(1).name = "Known Name";
    server(1).players = 5;
    start(fastSettings(2));
    core->refreshItem(groupNode(), {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    // A set is compared because both end with the same no-response ping, so their order in the
    // group is not fixed.
    std::set<std::string> names{server(0).name, server(1).name};
    EXPECT_EQ(names, (std::set<std::string>{"No Response", "Known Name"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(server(i).responded);
        EXPECT_EQ(server(i).ping, kNoResponsePing);
        EXPECT_TRUE(server(i).queried);
        // The player count is reset even where the known name is kept.
        EXPECT_EQ(server(i).players, 0);
    }
}

TEST_F(Refresh, RestartedWorkerWhoseEngineCannotOpenMarksItsServersNoResponse)
{
    farm.add(quakeWorldServer("answered once", 2));
    farm.addTo(addGroup(doc, "Sockets"), kQuakeWorld);
    start(fastSettings(1));
    TreeNode& serverNode = *groupNode().children[0];
    core->refreshItem(serverNode, {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    ASSERT_EQ(server(0).players, 2);

    // A stop closes the worker's socket; with no descriptor left its restart cannot open one.
    core->scheduler().setWorkerCount(0);
    // open returns the lowest free descriptor. If descriptors 0–6 are in use, it returns 7; a soft
    // limit of 7 then allows only 0–6, and all of those are taken.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    core->scheduler().setWorkerCount(1);
    // The limit is restored right after the restart so the rest of the test can open sockets
    // again.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // The restarted engine must have failed to open its socket.
    ASSERT_FALSE(core->scheduler().workerEngine(0).receiving());

    core->refreshItem(serverNode, {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_FALSE(server(0).responded);
    EXPECT_EQ(server(0).players, 0);  // marked "no response", not left as a stop leaves it
    EXPECT_EQ(server(0).name, "answered once");
    // With no response, the server node loses its player nodes.
    EXPECT_TRUE(serverNode.children.empty());
}

namespace {

// How many threads of this process run at each nice value (Linux: /proc/self/task).
std::map<int, int> threadsByNice()
{
    std::map<int, int> count;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // After the name in parentheses: state is field 3, nice field 19.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        // A line with fewer fields ends the loop early, and that thread is not counted.
        for (int i = 3; i <= 19 && fields >> field; ++i)
            if (i == 19)
                ++count[std::stoi(field)];
    }
    return count;
}

}  // namespace

TEST_F(Refresh, WorkersRunTheGivenStepsBelowTheirStarterAndStillServe)
{
    const int base = platform::currentThreadNice();
    // A drop of 5 from a nice above 14 would go past 19, the top of the range.
    if (base > 19 - 5)
        GTEST_SKIP() << "already at nice " << base;
    farm.add(quakeWorldServer("served by a lowered worker", 3));
    farm.addTo(addGroup(doc, "Lowered"), kQuakeWorld);
    core = std::make_unique<PellixDocCore>(doc, fastSettings(3), view);
    // The drop is set before start so the workers are created at the lowered priority.
    core->setWorkerPriorityDrop(5);
    core->start();
    core->buildTree(false);
    // The three workers, once started; their engines' receivers stay where they were.
    std::map<int, int> nices;
    // Polls for up to 200 × 5 ms; the assignment inside the condition keeps the last snapshot for
    // the checks that follow.
    for (int i = 0; i < 200 && (nices = threadsByNice())[base + 5] < 3; ++i)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(nices[base + 5], 3);
    EXPECT_GE(nices[base], 4);  // this thread and the receivers
    core->refreshItem(groupNode(), {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_TRUE(server(0).responded);
    EXPECT_EQ(server(0).players, 3);
}

TEST_F(Refresh, ExcludedServerIsDeletedOrHiddenAsTheSettingSays)
{
    // The test runs twice with a fresh document and fresh servers, once deleting bad responses and
    // once only hiding them.
    for (bool deleteBad : {true, false}) {
        SCOPED_TRACE(deleteBad);
        DocumentModel fresh;
        std::swap(doc, fresh);
        farm.servers.clear();
        farm.add(quakeWorldServer("answers"));
        auto silent = quakeWorldServer("silent");
        silent.behaviour.dropFirst = 1000;
        farm.add(silent);
        farm.addTo(addGroup(doc, "Filtered"), kQuakeWorld);
        // The pointer is taken before the refresh and afterwards compared only as an address,
        // since deletion may free the server.
        CQServer* silentServer = doc.groups[0]->servers[1].get();
        BrowserSettings settings = fastSettings(2);
        settings.enableFilters = true;
        settings.deleteBadResponse = deleteBad;
        // The previous core is destroyed before start builds one over the new document.
        core.reset();
        start(settings);
        core->refreshItem(groupNode(), {}, false);
        ASSERT_TRUE(runUntilIdle(*core));

        ASSERT_EQ(shownServerNodes(groupNode()).size(), 1u);
        EXPECT_EQ(shownServerNodes(groupNode())[0]->item.server->name, "answers");
        if (deleteBad) {
            EXPECT_EQ(doc.groups[0]->servers.size(), 1u);
            EXPECT_EQ(core->tree().findServerNode(silentServer), nullptr);
        } else {
            // Hidden: still in the group and in the saved document, back when the nodes
            // are built again.
            EXPECT_EQ(doc.groups[0]->servers.size(), 2u);
            // A save and load round trip shows the hidden server is still written out.
            DocumentLoad saved = loadDocument(saveDocument(doc));
            ASSERT_TRUE(saved.ok);
            EXPECT_EQ(saved.document.groups.at(0)->servers.size(), 2u);
            core->tree().buildGroupChildren(groupNode());
            EXPECT_EQ(shownServerNodes(groupNode()).size(), 2u);
        }
    }
}

TEST_F(Refresh, ChangedThreadCountStopsTheWorkersAboveIt)
{
    addGroup(doc, "Empty");
    BrowserSettings settings = fastSettings(10);
    start(settings);
    // Exactly the first 10 of the kMaxRefreshWorkers slots run.
    for (int i = 0; i < kMaxRefreshWorkers; ++i)
        EXPECT_EQ(core->scheduler().workerRunning(i), i < 10) << i;
    settings.refreshThreads = 3;
    settings.maxServerRetries = 0;   // the engines clamp: 1 attempt
    settings.msWaitForReply = 9000;  // and 5000 ms
    core->applySettings(settings);
    for (int i = 0; i < kMaxRefreshWorkers; ++i) {
        EXPECT_EQ(core->scheduler().workerRunning(i), i < 3) << i;
        EXPECT_EQ(core->scheduler().workerEngine(i).attempts(), 1) << i;
        EXPECT_EQ(core->scheduler().workerEngine(i).waitMs(), 5000) << i;
    }
}

namespace {

// Each instance is built for one engine and records that engine on every call, so the test can
// tell whose engine ran the hook. The counters are atomics because the hook runs on a worker
// thread.
struct RecordingAgentCheck : AgentCheck {
    RecordingAgentCheck(UdpEngine& e, std::atomic<int>& n, std::atomic<UdpEngine*>& last)
        : engine(e), calls(n), lastEngine(last)
    {
    }
    void checkServer(CQServer&) override
    {
        ++calls;
        lastEngine = &engine;
    }
    UdpEngine& engine;
    std::atomic<int>& calls;
    std::atomic<UdpEngine*>& lastEngine;
};

}  // namespace

TEST_F(Refresh, AgentFlagCallsTheHookOnTheWorkersEngine)
{
    auto& peer = farm.add(quakeWorldServer("agent host"));
    farm.addTo(addGroup(doc, "Agents"), kQuakeWorld);
    std::atomic<int> calls{0};
    std::atomic<UdpEngine*> lastEngine{nullptr};
    core = std::make_unique<PellixDocCore>(doc, fastSettings(1), view);
    // The factory is called per engine, so each worker's engine gets its own check.
    core->setAgentCheckFactory(
        [&](UdpEngine& engine) { return std::make_unique<RecordingAgentCheck>(engine, calls, lastEngine); });
    core->start();
    core->buildTree(false);
    TreeNode& node = *groupNode().children[0];

    core->refreshItem(node, RequestFlag::AgentCheck, true);  // agent only: no query
    // With wait set, the call has already returned after the hook ran, without any events being
    // pumped.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lastEngine.load(), &core->scheduler().workerEngine(0));
    EXPECT_TRUE(server(0).queried);
    // No request reached the peer, so the agent flag alone sent no query.
    EXPECT_EQ(peer.totalRequests(), 0);

    core->refreshItem(node, RequestFlag::AgentCheck | RequestFlag::ServerInfo, true);
    EXPECT_EQ(calls, 2);
    // Adding ServerInfo makes exactly one query reach the peer.
    EXPECT_EQ(peer.totalRequests(), 1);
    EXPECT_TRUE(server(0).responded);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(core->scheduler().status(), "Ready");
}

TEST_F(Refresh, RefreshWithWaitReturnsOnceTheServerIsDone)
{
    farm.add(quakeWorldServer("waited for", 3, 50));
    farm.addTo(addGroup(doc, "Wait"), kQuakeWorld);
    start(fastSettings(1));
    TreeNode& player = *groupNode().children[0];
    // Here player is the server node; with wait set, the server's fields are complete when the
    // call returns.
    core->refreshItem(player, {}, true);
    EXPECT_TRUE(server(0).responded);
    EXPECT_EQ(server(0).name, "waited for");
    EXPECT_FALSE(server(0).refreshPending);
    ASSERT_TRUE(runUntilIdle(*core));
    // Player nodes appear only after the completion event is processed.
    EXPECT_EQ(player.children.size(), 3u);  // the completion brought the player nodes in
    // A player node refreshes its server.
    core->refreshItem(*player.children[1], RequestFlag::AgentCheck, false);
    EXPECT_TRUE(player.item.requestFlags.load().none());
    ASSERT_TRUE(runUntilIdle(*core));
}

TEST_F(Refresh, PlayerNodesThatGoAreReportedToTheViewFirst)
{
    farm.add(quakeWorldServer("emptied", 3));
    farm.addTo(addGroup(doc, "Players"), kQuakeWorld);
    start(fastSettings(1));
    TreeNode& serverNode = *groupNode().children[0];
    core->refreshItem(serverNode, {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    ASSERT_EQ(serverNode.children.size(), 3u);
    // The third player node is selected so its removal must reach the view.
    view.selected = serverNode.children[2].get();
    // The stopped server no longer answers, so the next refresh finds no players.
    farm.servers[0]->stop();  // no response: the player list empties
    core->refreshItem(serverNode, {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_TRUE(serverNode.children.empty());
    EXPECT_EQ(view.selected, nullptr);  // the view let go of the node before it went
}

TEST_F(Refresh, CompletedRefreshSortsWithTheColumnAndResetsTheDirection)
{
    for (int i = 0; i < 4; ++i)
        farm.add(quakeWorldServer("s" + std::to_string(i), i));
    farm.addTo(addGroup(doc, "Players"), kQuakeWorld);
    start(fastSettings(2));
    core->serverSortRequest(kSortByPlayers, false);
    // A second request on the same column flips the direction to ascending (1).
    core->serverSortRequest(kSortByPlayers, false);  // ascending now
    EXPECT_EQ(core->sortState().sortDirection, 1);
    core->refreshItem(groupNode(), {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(core->sortState().sortDirection, -1);  // forced: most players first again
    std::vector<int> players;
    for (auto& s : doc.groups[0]->servers)
        players.push_back(s->players);
    // Server i has i players, so descending order gives 3, 2, 1, 0.
    EXPECT_EQ(players, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(Refresh, NameSortThatARefreshTurnsIntoTheAddressSortIsSavedSo)
{
    farm.add(quakeWorldServer("b"));
    farm.add(quakeWorldServer("a"));
    farm.addTo(addGroup(doc, "Names"), kQuakeWorld);
    doc.serverSortColumn = kSortByName;  // as loaded
    BrowserSettings settings = fastSettings(2);
    // With addresses shown, the loaded name sort becomes the address-name sort after the refresh.
    settings.showAddresses = true;
    start(settings);
    core->refreshItem(groupNode(), {}, false);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(core->sortState().serverSortColumn, kSortByAddressName);
    EXPECT_EQ(doc.serverSortColumn, kSortByAddressName);  // what the document saves
}

TEST_F(Refresh, ServerRemovedWhileQueuedGoesOnceItsRequestIsDone)
{
    // The first server answers after 100 ms, and there is a single worker, so its request is still
    // out when removeServer is called.
    farm.add(quakeWorldServer("to delete", 0, 100));
    farm.add(quakeWorldServer("stays"));
    farm.addTo(addGroup(doc, "Delete"), kQuakeWorld);
    start(fastSettings(1));
    CQServer* doomed = &server(0);
    core->refreshItem(groupNode(), {}, false);
    core->removeServer(*doomed);
    EXPECT_EQ(doc.groups[0]->servers.size(), 2u);  // its request is still out
    ASSERT_TRUE(runUntilIdle(*core));
    ASSERT_EQ(doc.groups[0]->servers.size(), 1u);
    EXPECT_EQ(server(0).name, "stays");
    // The server's node is gone from the tree as well as from the group.
    EXPECT_EQ(core->tree().findServerNode(doomed), nullptr);
}

TEST_F(Refresh, ProgressCountsTakenRequestsAndStartsAgainWhenTheQueueEmpties)
{
    for (int i = 0; i < 4; ++i)
        farm.add(quakeWorldServer("p" + std::to_string(i), 0, 60));
    farm.addTo(addGroup(doc, "Progress"), kQuakeWorld);
    start(fastSettings(1));
    core->refreshGroup(groupNode());
    ASSERT_TRUE(runUntilIdle(*core));
    // Four servers and the group node: fifths, never running backwards until the end.
    ASSERT_GE(view.progress.size(), 3u);
    // Every value except the last must be a multiple of 20. Values may not drop, except for the
    // first pair and a drop back to 0.
    for (std::size_t i = 0; i + 1 < view.progress.size(); ++i) {
        EXPECT_EQ(view.progress[i] % 20, 0) << view.progress[i];
        if (i > 0 && view.progress[i + 1] != 0) {
            EXPECT_GE(view.progress[i + 1], view.progress[i]);
        }
    }
    // At least one value lies strictly between 0 and 100, so progress was reported while the
    // refresh was running.
    EXPECT_NE(std::find_if(view.progress.begin(), view.progress.end(), [](int p) { return p > 0 && p < 100; }),
              view.progress.end());
    EXPECT_EQ(view.progress.back(), 0);
}
