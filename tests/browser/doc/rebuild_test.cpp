// Group rebuilds: masters, web lists and include entries gathered on the rebuild
// thread, then the group refreshed; stops between steps and inside a web read; the
// master error that holds the rebuild until it has been shown.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "browser/net/master_query.h"
#include "platform/udp.h"
#include "tests/browser/doc/refresh_fixture.h"
#include "tests/peers/http/local_http_server.h"

using namespace refreshtest;
using namespace std::chrono_literals;

namespace {

using Key = std::tuple<std::uint32_t, std::uint16_t, int>;

// Reduces a group to its (address, port, kind) triples. The set ignores order and collapses
// duplicates, so the count checks stand beside it.
std::set<Key> keysOf(const CQServerGroup& group)
{
    std::set<Key> keys;
    for (const auto& s : group.servers)
        keys.emplace(s->ip(), s->port(), s->kind);
    return keys;
}

// The key that a server of the given kind at this fake server's endpoint has in the group.
Key keyOf(const peers::FakeGameServer& s, int kind) { return {s.endpoint().address, s.port(), kind}; }

// The address text put into the test's web pages.
std::string text(const peers::FakeGameServer& s) { return "127.0.0.1:" + std::to_string(s.port()); }

// A fake master that answers with list, duplicates included.
peers::FakeServerConfig master(std::vector<platform::Ipv4Endpoint> list)
{
    peers::FakeServerConfig c;
    c.game = peers::FakeGame::Master;
    c.masterList = std::move(list);
    return c;
}

peers::FakeServerConfig quakeServer(const std::string& name)
{
    peers::FakeServerConfig c;
    c.game = peers::FakeGame::Quake;
    c.hostName = name;
    return c;
}

// Starts the local HTTP server for each test. The core is made later by start(), after the test
// has filled its groups, so the tree is built from groups that are already configured.
struct Rebuild : testing::Test {
    void SetUp() override { ASSERT_TRUE(http.start()); }
    void start(int workers = 3)
    {
        core = std::make_unique<PellixDocCore>(doc, fastSettings(workers), view);
        core->start();
        core->buildTree(false);
    }
    // The only group in each test's document.
    TreeNode& groupNode() { return *core->tree().root().children.at(0); }

    DocumentModel doc;
    RecordingView view;
    peers::LocalHttpServer http;
    std::unique_ptr<PellixDocCore> core;
};

}  // namespace

TEST_F(Rebuild, GathersTheUnionOfMastersWebListsAndIncludesThenRefreshes)
{
    // Four QuakeWorld and three Quake fake servers; the sources below overlap.
    FakeFarm qw, nq;
    for (int i = 0; i < 4; ++i)
        qw.add(quakeWorldServer("qw " + std::to_string(i)));
    for (int i = 0; i < 3; ++i)
        nq.add(quakeServer("nq " + std::to_string(i)));
    auto& s = qw.servers;
    auto& q = nq.servers;
    // m1 lists s0 twice and s1, and m2 lists s1 and s2, so the union of the two masters is s0 to
    // s2, each once.
    peers::FakeGameServer m1(master({s[0]->endpoint(), s[1]->endpoint(), s[0]->endpoint()}));
    peers::FakeGameServer m2(master({s[1]->endpoint(), s[2]->endpoint()}));
    ASSERT_TRUE(m1.start());
    ASSERT_TRUE(m2.start());
    // The page names q0 twice and q1, both inside markup and as bare text.
    http.setPage("/servers.html", {200, "<td>" + text(*q[0]) + "</td><td>" + text(*q[1]) + "</td> " + text(*q[0])});

    CQServerGroup& group = addGroup(doc, "Rebuilt");
    group.rebuildKinds = kindBit(kQuake) | kindBit(kQuakeWorld);
    group.masters = {{m1.endpoint().address, m1.port(), "one"}, {m2.endpoint().address, m2.port(), "two"}};
    // s2 again, and s3 by host name only, with address 0, left for the resolver.
    group.includeQuakeWorld = {{s[2]->endpoint().address, s[2]->port(), ""}, {0, s[3]->port(), "qw-three.test"}};
    group.urlsQuake = {http.url("/servers.html")};
    group.includeQuake = {{q[1]->endpoint().address, q[1]->port(), ""}, {q[2]->endpoint().address, q[2]->port(), ""}};
    group.addAddress(platform::ipv4(10, 9, 9, 9), 27500, false, kQuakeWorld);  // replaced by the rebuild
    start();
    // Set before rebuildGroup so that the rebuild uses it for qw-three.test.
    core->setNameResolver([](std::string_view name) -> std::optional<std::uint32_t> {
        if (name == "qw-three.test")
            return platform::ipv4(127, 0, 0, 1);
        return std::nullopt;
    });

    core->rebuildGroup(group);
    // The rebuild empties the group at once, before any source is read, and clears the list view
    // once.
    EXPECT_TRUE(group.servers.empty());
    EXPECT_EQ(groupNode().groupState, GroupState::Rebuilding);
    EXPECT_EQ(view.listClears, 1);
    EXPECT_TRUE(core->rebuilding(group));
    ASSERT_TRUE(runUntilIdle(*core));

    // Seven distinct keys from twelve listings: s0 to s3 as QuakeWorld and q0 to q2 as Quake.
    const std::set<Key> expected{keyOf(*s[0], kQuakeWorld), keyOf(*s[1], kQuakeWorld), keyOf(*s[2], kQuakeWorld),
                                 keyOf(*s[3], kQuakeWorld), keyOf(*q[0], kQuake),      keyOf(*q[1], kQuake),
                                 keyOf(*q[2], kQuake)};
    EXPECT_EQ(keysOf(group), expected);
    EXPECT_EQ(group.servers.size(), expected.size());                        // each once
    EXPECT_EQ(group.includeQuakeWorld[1].ip, platform::ipv4(127, 0, 0, 1));  // the resolved name is kept
    // The group was refreshed afterwards: every server answered.
    for (auto& server : group.servers)
        EXPECT_TRUE(server->responded) << server->addressLabel(true, false);
    // One tree node per server once the refresh has rebuilt the group's children.
    EXPECT_EQ(groupNode().children.size(), expected.size());
    EXPECT_EQ(groupNode().groupState, GroupState::Idle);
    EXPECT_FALSE(core->rebuilding(group));
    // No source failed, so no message was shown.
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(Rebuild, NoKindsEmptiesTheGroupAndRefreshesItEmpty)
{
    CQServerGroup& group = addGroup(doc, "Nothing");
    group.addAddress(platform::ipv4(10, 1, 1, 1), 26000, false, kQuake);
    group.addAddress(platform::ipv4(10, 1, 1, 2), 26000, false, kQuake);
    // A Quake web list, but rebuildKinds stays unset, so the check at the end finds no request for
    // it.
    group.urlsQuake = {http.url("/never-read")};
    start();
    core->rebuildGroup(group);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_TRUE(group.servers.empty());
    EXPECT_TRUE(groupNode().children.empty());
    EXPECT_EQ(groupNode().groupState, GroupState::Idle);
    EXPECT_TRUE(http.requestLines().empty());
}

TEST_F(Rebuild, StopInsideAWebReadEndsAtOnceAndSkipsTheRest)
{
    http.setPage("/stall", {200, "10.0.0.1 10.0.0.2", 0, 0, true});
    FakeFarm nq;
    nq.add(quakeServer("include"));
    CQServerGroup& group = addGroup(doc, "Stalled");
    group.addAddress(platform::ipv4(10, 1, 1, 1), 26000, false, kQuake);
    group.rebuildKinds = kindBit(kQuake);
    group.urlsQuake = {http.url("/stall")};
    group.includeQuake = {{nq.servers[0]->endpoint().address, nq.servers[0]->port(), ""}};
    start();
    core->rebuildGroup(group);
    // Waits until the server has seen the request, then 100 ms more, so that the stop lands while
    // the page is being read.
    ASSERT_TRUE(runUntil(
        *core, [&] { return !http.requestLines().empty(); }, 5s));
    std::this_thread::sleep_for(100ms);
    const auto stopped = std::chrono::steady_clock::now();
    // stopRebuild clears rebuildRunning before it returns. The thread itself must end within a
    // second, even though the read is still open.
    core->stopRebuild(group);
    EXPECT_FALSE(group.rebuildRunning);
    ASSERT_TRUE(runUntil(
        *core, [&] { return !core->rebuilding(group); }, 5s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 1s);
    // Neither the page nor the include entry; the server from before stays, as the
    // sources that were not read might have listed it.
    EXPECT_EQ(keysOf(group), (std::set<Key>{{platform::ipv4(10, 1, 1, 1), 26000, kQuake}}));
    EXPECT_TRUE(group.rebuildKeptServers);
    // Drains the events the stopped rebuild left, after which the group is idle again.
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(groupNode().groupState, GroupState::Idle);
}

TEST_F(Rebuild, MasterErrorHoldsTheRebuildUntilItHasBeenShown)
{
    // A master whose fixed reply the list reader rejects; the expected message below quotes its
    // text.
    auto bad = master({});
    bad.behaviour.fixedReply = peers::packetOf("\xFF\xFF\xFF\xFFn\nnot a master");
    peers::FakeGameServer m(bad);
    ASSERT_TRUE(m.start());
    FakeFarm qw;
    qw.add(quakeWorldServer("after the error"));
    CQServerGroup& group = addGroup(doc, "Masters");
    group.rebuildKinds = kindBit(kQuakeWorld);
    group.masters = {{m.endpoint().address, m.port(), "bad"}};
    group.includeQuakeWorld = {{qw.servers[0]->endpoint().address, qw.servers[0]->port(), ""}};
    start();
    core->rebuildGroup(group);

    // Handles every event except the MasterErrorEvent, which is held back unhandled.
    std::optional<RefreshEvent> error;
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!error && std::chrono::steady_clock::now() < end) {
        auto event = core->events().take(50ms);
        if (event && std::holds_alternative<MasterErrorEvent>(*event))
            error = std::move(event);
        else if (event)
            core->handle(*event);
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(std::get<MasterErrorEvent>(*error).text,
              "Error getting master server list from 127.0.0.1:" + std::to_string(m.port()) + ":\n\nnot a master");
    // Gives the rebuild thread time to go on if it were not waiting for this event.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(group.rebuildRunning);  // waiting for the box
    // Nothing new is queued: the include entry is not read while the error is unhandled.
    EXPECT_EQ(core->events().size(), 0u);

    // Handling the error shows its message and releases the rebuild thread.
    core->handle(*error);
    error.reset();
    ASSERT_TRUE(runUntilIdle(*core));
    ASSERT_EQ(view.messages.size(), 1u);
    // rfind at position 0 checks that the message starts with the given text.
    EXPECT_EQ(view.messages[0].rfind("QuakeWorld Master Error: Error getting master server list", 0), 0u);
    ASSERT_EQ(group.servers.size(), 1u);  // the rebuild went on with the include entry
    EXPECT_EQ(group.servers[0]->name, "after the error");
}

TEST_F(Rebuild, GroupLeavingTheTreeReleasesAWaitingRebuild)
{
    auto bad = master({});
    bad.behaviour.fixedReply = peers::packetOf("\xFF\xFF\xFF\xFFx\nno");
    peers::FakeGameServer m(bad);
    ASSERT_TRUE(m.start());
    CQServerGroup& group = addGroup(doc, "Leaving");
    group.rebuildKinds = kindBit(kQuakeWorld);
    group.masters = {{m.endpoint().address, m.port(), "bad"}};
    start();
    core->rebuildGroup(group);
    // Wait, without handling anything, until the error is queued and the thread waits.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (core->events().size() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_GT(core->events().size(), 0u);
    // Removing the group must release the waiting rebuild thread and drop the group's node.
    core->removeGroupFromTree(group);
    EXPECT_FALSE(core->rebuilding(group));
    EXPECT_TRUE(core->tree().root().children.empty());
    // The queued error now belongs to a group that has left the tree, so handling it shows
    // nothing.
    core->processEvents(50ms);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(Rebuild, StatusTextsFollowTheRebuild)
{
    // Slow enough that the texts are read while the rebuild still runs.
    http.setPage("/list", {200, "127.0.0.1:1 ... 127.0.0.1:2 ... 127.0.0.1:3", 4, 40});
    CQServerGroup& group = addGroup(doc, "Status");
    group.rebuildKinds = kindBit(kQuake);
    group.urlsQuake = {http.url("/list")};
    start(1);
    core->rebuildGroup(group);
    ASSERT_TRUE(runUntilIdle(*core));
    auto has = [&](const std::string& t) {
        return std::find(view.statuses.begin(), view.statuses.end(), t) != view.statuses.end();
    };
    // This status is shown while the page is read; once everything is idle, the last status is
    // Ready.
    EXPECT_TRUE(has("Reading URL..."));
    EXPECT_EQ(view.statuses.back(), "Ready");
    // These are the three addresses in the page; none of them needs to answer to be kept in the
    // group.
    EXPECT_EQ(group.servers.size(), 3u);
}

// A rebuild in which a source failed keeps the servers from before that it did not find
// again, beside what the other sources gave, and names the failed sources (the box of the
// window); when every source failed the status says so and nothing is refreshed. Only a
// rebuild whose every source answered replaces the list.
TEST_F(Rebuild, AFailedSourceKeepsTheServersItMightHaveListed)
{
    auto bad = master({});
    bad.behaviour.fixedReply = peers::packetOf("\xFF\xFF\xFF\xFFn\nnot a master");
    peers::FakeGameServer badMaster(bad);
    ASSERT_TRUE(badMaster.start());
    auto quiet = master({});
    quiet.behaviour.dropFirst = 1000;
    peers::FakeGameServer silentMaster(quiet);
    ASSERT_TRUE(silentMaster.start());
    peers::FakeGameServer emptyMaster(master({}));
    ASSERT_TRUE(emptyMaster.start());
    FakeFarm qw;
    qw.add(quakeWorldServer("listed"));
    // kept1 is both in the group from before and in the good master's list.
    const platform::Ipv4Endpoint kept1{platform::ipv4(10, 9, 9, 1), 27500};
    // The good master lists one server of the group from before and a new one.
    peers::FakeGameServer goodMaster(master({qw.servers[0]->endpoint(), kept1}));
    ASSERT_TRUE(goodMaster.start());
    http.setPage("/list", {200, text(*qw.servers[0])});
    http.setPage("/none", {200, "<p>no servers</p>"});
    http.setPage("/nocontent", {204, ""});
    peers::HttpPage moved{301, ""};  // a redirect without a Location
    http.setPage("/moved", moved);
    const std::string refused = "http://127.0.0.1:1/list";  // nothing listens on port 1

    const AddressEntry badEntry{badMaster.endpoint().address, badMaster.port(), "bad"};
    const AddressEntry silentEntry{silentMaster.endpoint().address, silentMaster.port(), "silent"};
    const AddressEntry goodEntry{goodMaster.endpoint().address, goodMaster.port(), "good"};
    const AddressEntry emptyEntry{emptyMaster.endpoint().address, emptyMaster.port(), "empty"};
    // Address 0 with a host name that the resolver set below never resolves.
    const AddressEntry unresolved{0, 26000, "nowhere.test"};
    const AddressEntry include{qw.servers[0]->endpoint().address, qw.servers[0]->port(), ""};
    // The listed server appears as QuakeWorld when a master gives it and as Quake when a Quake web
    // list or include gives it.
    const Key listedQw = keyOf(*qw.servers[0], kQuakeWorld), listedNq = keyOf(*qw.servers[0], kQuake);
    const Key before1{kept1.address, 27500, kQuakeWorld}, before2{platform::ipv4(10, 9, 9, 2), 27500, kQuakeWorld};
    struct Case {
        const char* what;
        std::vector<AddressEntry> masters;
        std::vector<std::string> urls;
        std::vector<AddressEntry> includes;
        std::size_t failures;
        std::set<Key> after;
    };
    // Take "a failed master and a good one": the good master gives listedQw and kept1, which is
    // before1, and before2 survives only because the bad master failed. In the last row every
    // source answered, so before2, which none of them listed, is dropped.
    const std::vector<Case> cases{
        {"a master that answers with an error", {badEntry}, {}, {}, 1, {before1, before2}},
        {"a refused web list", {}, {refused}, {}, 1, {before1, before2}},
        {"an include name that does not resolve", {}, {}, {unresolved}, 1, {before1, before2}},
        {"all three", {badEntry}, {refused}, {unresolved}, 3, {before1, before2}},
        {"a failed master and a good one", {badEntry, goodEntry}, {}, {}, 1, {listedQw, before1, before2}},
        {"a silent master and an include that answers", {silentEntry}, {}, {include}, 1, {listedNq, before1, before2}},
        {"a refused web list and a read one", {}, {refused, http.url("/list")}, {}, 1, {listedNq, before1, before2}},
        {"a list without an address and a read one",
         {},
         {http.url("/none"), http.url("/list")},
         {},
         1,
         {listedNq, before1, before2}},
        {"a master that lists no server", {emptyEntry}, {}, {}, 1, {before1, before2}},
        {"a master that lists no server and a good one",
         {emptyEntry, goodEntry},
         {},
         {},
         1,
         {listedQw, before1, before2}},
        {"a list that answers 204", {}, {http.url("/nocontent")}, {}, 1, {before1, before2}},
        {"a list that answers 301 without a Location", {}, {http.url("/moved")}, {}, 1, {before1, before2}},
        {"every source answered", {goodEntry}, {http.url("/list")}, {}, 0, {listedQw, before1, listedNq}},
    };
    // A fresh document, view and core per row, so no row sees another row's group or events.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentModel document;
        RecordingView seen;
        CQServerGroup& group = addGroup(document, "Sources");
        group.rebuildKinds = kindBit(kQuakeWorld);
        group.masters = c.masters;
        group.urlsQuake = c.urls;
        group.includeQuake = c.includes;
        // Web lists and includes here are Quake sources, so Quake must be among the kinds for them
        // to be read.
        if (!c.urls.empty() || !c.includes.empty())
            group.rebuildKinds |= kindBit(kQuake);
        group.addAddress(kept1.address, 27500, false, kQuakeWorld);
        group.addAddress(platform::ipv4(10, 9, 9, 2), 27500, false, kQuakeWorld);
        PellixDocCore rebuilder(document, fastSettings(3), seen);
        rebuilder.start();
        rebuilder.buildTree(false);
        // Resolves nothing, so any named entry fails.
        rebuilder.setNameResolver([](std::string_view) -> std::optional<std::uint32_t> { return std::nullopt; });
        rebuilder.rebuildGroup(group);
        EXPECT_TRUE(group.servers.empty());  // the list is empty while the rebuild runs
        ASSERT_TRUE(runUntilIdle(rebuilder));
        TreeNode& node = *rebuilder.tree().root().children.at(0);
        // c.failures counts failed sources, not lost servers; a master that lists nothing counts
        // too.
        EXPECT_EQ(group.rebuildFailures.size(), c.failures);
        EXPECT_EQ(group.rebuildKeptServers, c.failures > 0);
        EXPECT_EQ(keysOf(group), c.after);
        EXPECT_EQ(node.children.size(), c.after.size());
        ASSERT_FALSE(seen.statuses.empty());
        // The failed status appears only when some source failed and none answered; otherwise the
        // status ends on Ready.
        const bool nothingAnswered = c.failures > 0 && group.rebuildAnswered == 0;
        EXPECT_EQ(seen.statuses.back(), nothingAnswered ? kRebuildFailedStatus : "Ready");
        EXPECT_EQ(seen.failedRebuilds,
                  c.failures > 0 ? std::vector<std::string>{"Sources"} : std::vector<std::string>{});
        if (c.failures > 0) {
            // Every failure must appear in the box text as a line of its own.
            const std::string box = rebuildFailureText(group);
            for (const std::string& failure : group.rebuildFailures)
                EXPECT_NE(box.find("\n" + failure + "\n"), std::string::npos) << box;
        }
        EXPECT_EQ(node.groupState, GroupState::Idle);
    }
}

// Quake II masters and getservers masters fill the groups of their games; masters named
// by host are resolved on the rebuild thread (here by the injected resolver), and a name
// that gives no address is a failed source with its own message.
TEST_F(Rebuild, MastersOfEveryGameByAddressAndByName)
{
    FakeFarm nq, q2;
    nq.add(quakeServer("nq"));
    peers::FakeServerConfig q2config;
    q2config.game = peers::FakeGame::Quake2;
    q2config.hostName = "q2";
    q2.add(q2config);
    auto nqMasterConfig = master({nq.servers[0]->endpoint()});
    nqMasterConfig.game = peers::FakeGame::GetserversMaster;
    auto q2MasterConfig = master({q2.servers[0]->endpoint()});
    q2MasterConfig.game = peers::FakeGame::Quake2Master;
    peers::FakeGameServer nqMaster(nqMasterConfig), q2Master(q2MasterConfig);
    ASSERT_TRUE(nqMaster.start());
    ASSERT_TRUE(q2Master.start());

    CQServerGroup& group = addGroup(doc, "Every game");
    group.rebuildKinds = kindBit(kQuake) | kindBit(kQuakeWorld) | kindBit(kQuake2);
    // This Quake master is named by host only; the QuakeWorld master's name below resolves to
    // nothing.
    group.mastersQuake = {{0, nqMaster.port(), "", "nq-master.test"}};
    group.mastersQuake2 = {{q2Master.endpoint().address, q2Master.port(), ""}};
    group.masters = {{0, 27000, "gone", "gone.test"}};
    start();
    std::vector<std::string> asked;
    std::mutex askedLock;
    // Called from the rebuild thread, hence the lock around asked.
    core->setNameResolver([&](std::string_view name) -> std::optional<std::uint32_t> {
        std::lock_guard lock(askedLock);
        asked.emplace_back(name);
        if (name == "nq-master.test")
            return platform::ipv4(127, 0, 0, 1);
        return std::nullopt;
    });
    core->rebuildGroup(group);
    ASSERT_TRUE(runUntilIdle(*core));
    EXPECT_EQ(keysOf(group), (std::set<Key>{keyOf(*nq.servers[0], kQuake), keyOf(*q2.servers[0], kQuake2)}));
    for (auto& server : group.servers)
        EXPECT_TRUE(server->responded) << server->addressLabel(true, false);
    // Both names went through the resolver, the QuakeWorld master's first. The Quake II master has
    // an address and is not resolved.
    EXPECT_EQ(asked, (std::vector<std::string>{"gone.test", "nq-master.test"}));
    ASSERT_EQ(group.rebuildFailures.size(), 1u);
    // The unresolved master is the only failure; the Quake and Quake II masters both answered.
    EXPECT_EQ(group.rebuildFailures[0], std::string("master gone.test:27000: ") + kMasterNotResolved);
    ASSERT_EQ(view.messages.size(), 1u);
    // The failure also reaches the view as exactly one message, naming the host and port as typed.
    EXPECT_NE(view.messages[0].find("Error getting master server list from gone.test:27000:"), std::string::npos)
        << view.messages[0];
    // The names are stored as typed, not replaced by what they resolved to.
    EXPECT_EQ(group.mastersQuake[0].ip, 0u);
    EXPECT_EQ(group.mastersQuake[0].host, "nq-master.test");
}
