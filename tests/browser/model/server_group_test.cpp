// Servers, players and groups: addresses, labels, "no response", adding and sorting.
#include <gtest/gtest.h>

#include <set>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "browser/model/ipv4.h"
#include "browser/model/server_sort.h"
#include "platform/resolve.h"

#include <thread>

namespace pellix {
namespace {

const std::uint32_t kIp = ipFromOctets(10, 0, 0, 5);

TEST(CQServer, SetAddressFillsBothSocketAddressesAndTexts)
{
    // Until a reply arrives, the server has the name "Unknown" and the no-response ping.
    CQServer s(kIp, 27500, kQuakeWorld);
    EXPECT_EQ(s.addressKind, 2);
    EXPECT_EQ(s.address.family, 2);
    EXPECT_EQ(s.port(), 27500);
    // address.port is held in network byte order, while port() returns the host-order value.
    EXPECT_EQ(s.address.port, hostToNet16(27500));
    // The agent address keeps the server's ip with its own port, 27777.
    EXPECT_EQ(s.agentAddress.hostPort(), 27777);
    EXPECT_EQ(s.agentAddress.ip, kIp);
    EXPECT_EQ(s.addressText, "10.0.0.5");
    EXPECT_EQ(s.sortAddress, "010.000.000.005");
    EXPECT_EQ(s.name, "Unknown");
    EXPECT_EQ(s.ping, kNoResponsePing);

    // bit_cast exposes the stored bytes. Network order puts 10 first and 5 last whatever the
    // host's byte order.
    const auto bytes = std::bit_cast<std::array<std::uint8_t, 4>>(s.address.ip);
    EXPECT_EQ(bytes[0], 10);  // network order: first octet first in memory
    EXPECT_EQ(bytes[3], 5);

    // A default-constructed server has ip 0, port 26000 and kind kQuake.
    CQServer loaderDefault;
    EXPECT_EQ(loaderDefault.port(), 26000);
    EXPECT_EQ(loaderDefault.kind, kQuake);
    EXPECT_EQ(loaderDefault.addressText, "0.0.0.0");
}

struct NoResponseCase {
    const char* nameBefore;
    const char* nameAfter;
};

class MarkNoResponse : public testing::TestWithParam<NoResponseCase> {};

// markNoResponse clears the reply state, counts and player list. The name becomes "No Response"
// only when it is empty or exactly "Unknown", and the match is case-sensitive, so "unknown" is
// kept.
TEST_P(MarkNoResponse, KeepsANameReceivedEarlier)
{
    CQServer s(kIp, 26000, kQuake);
    s.name = GetParam().nameBefore;
    s.responded = true;
    s.refreshPending = true;
    s.players = 5;
    s.maxPlayers = 16;
    // One player is added so the test can see the list emptied.
    s.playerList.push_back(std::make_unique<CQPlayer>());
    s.markNoResponse();
    EXPECT_EQ(s.name, GetParam().nameAfter);
    EXPECT_FALSE(s.responded);
    EXPECT_FALSE(s.refreshPending);
    EXPECT_EQ(s.players, 0);
    EXPECT_EQ(s.maxPlayers, 0);
    EXPECT_TRUE(s.playerList.empty());
}

INSTANTIATE_TEST_SUITE_P(Names, MarkNoResponse,
                         testing::Values(NoResponseCase{"", "No Response"}, NoResponseCase{"Unknown", "No Response"},
                                         NoResponseCase{"Deathmatch Heaven", "Deathmatch Heaven"},
                                         NoResponseCase{"unknown", "unknown"}));

struct LabelCase {
    bool showAddresses, showPorts;
    const char* name;
    const char* label;
};

class TreeLabel : public testing::TestWithParam<LabelCase> {};

// treeLabel always uses the padded address. The port is shown only when addresses are shown, so
// showPorts alone changes nothing. " - name" is left off when the name is empty.
TEST_P(TreeLabel, FollowsTheTwoSettings)
{
    const auto& c = GetParam();
    CQServer s(ipFromOctets(192, 168, 1, 20), 26001, kQuake);
    s.name = c.name;
    EXPECT_EQ(s.treeLabel(c.showAddresses, c.showPorts), c.label);
}

INSTANTIATE_TEST_SUITE_P(Settings, TreeLabel,
                         testing::Values(LabelCase{false, false, "Fragfest", "Fragfest"},
                                         LabelCase{false, true, "Fragfest", "Fragfest"},
                                         LabelCase{true, false, "Fragfest", "192.168.001.020 - Fragfest"},
                                         LabelCase{true, true, "Fragfest", "192.168.001.020:26001 - Fragfest"},
                                         LabelCase{true, true, "", "192.168.001.020:26001"}));

TEST(CQServer, AddressLabelForms)
{
    CQServer s(ipFromOctets(1, 2, 3, 4), 27910, kQuake2);
    // The first flag adds ":port" and the second switches to the zero-padded form.
    EXPECT_EQ(s.addressLabel(false, false), "1.2.3.4");
    EXPECT_EQ(s.addressLabel(true, false), "1.2.3.4:27910");
    EXPECT_EQ(s.addressLabel(false, true), "001.002.003.004");
    EXPECT_EQ(s.addressLabel(true, true), "001.002.003.004:27910");
}

// Identity needs ip, port and kind to be equal, and a non-zero addressKind.
TEST(CQServer, SameServerNeedsAddressPortAndKind)
{
    CQServer a(kIp, 26000, kQuake);
    EXPECT_TRUE(a.sameServer(CQServer(kIp, 26000, kQuake)));
    EXPECT_FALSE(a.sameServer(CQServer(kIp, 26000, kHexen2)));
    EXPECT_FALSE(a.sameServer(CQServer(kIp, 26001, kQuake)));
    EXPECT_FALSE(a.sameServer(CQServer(kIp + 1, 26000, kQuake)));
    a.addressKind = 0;  // no address: never the same as anything
    EXPECT_FALSE(a.sameServer(CQServer(kIp, 26000, kQuake)));
}

TEST(CQServer, CopyQueryResultsLeavesRulesPlayersAndHostName)
{
    CQServer from(kIp, 27500, kQuakeWorld);
    from.ping = 42;
    from.responded = true;
    from.name = "Source";
    from.map = "dm6";
    from.players = 3;
    from.maxPlayers = 8;
    from.protocolVersion = 15;
    from.agentState = 2;
    from.rules.set("needpass", "1");
    from.hostName = "qw.example.org";
    CQServer to;
    // Reply data, kind and addresses are copied. The source's rules and hostName are not, so the
    // target keeps its own, which are empty here.
    to.copyQueryResults(from);
    EXPECT_EQ(to.ping, 42);
    EXPECT_TRUE(to.responded);
    EXPECT_EQ(to.kind, kQuakeWorld);
    EXPECT_EQ(to.address, from.address);
    EXPECT_EQ(to.agentAddress, from.agentAddress);
    EXPECT_EQ(to.name, "Source");
    EXPECT_EQ(to.map, "dm6");
    EXPECT_EQ(to.sortAddress, from.sortAddress);
    EXPECT_EQ(to.players, 3);
    EXPECT_EQ(to.maxPlayers, 8);
    EXPECT_EQ(to.protocolVersion, 15);
    EXPECT_EQ(to.agentState, 2);
    EXPECT_TRUE(to.rules.empty());
    EXPECT_TRUE(to.hostName.empty());
}

TEST(CQServerGroup, AddingTheSameServerTwiceChangesNothing)
{
    CQServerGroup g;
    // addAddress returns the new server, or nullptr when a sameServer match already exists.
    EXPECT_NE(g.addAddress(kIp, 26000, false, kQuake), nullptr);
    EXPECT_EQ(g.addAddress(kIp, 26000, false, kQuake), nullptr);
    ASSERT_EQ(g.servers.size(), 1u);
    // The same address and port with another game is another server.
    EXPECT_NE(g.addAddress(kIp, 26000, false, kHexen2), nullptr);
    EXPECT_EQ(g.servers.size(), 2u);
}

TEST(CQServerGroup, RememberAddsOneIncludeEntryWithTheHostName)
{
    CQServerGroup g;
    auto s = std::make_unique<CQServer>(kIp, 27500, kQuakeWorld);
    s->hostName = "qw.example.org";
    // Remembering adds an include entry named by the server's hostName, holding its port.
    ASSERT_NE(g.addServer(std::move(s), true), nullptr);
    // Repeating the add with remember set adds neither a second server nor a second entry.
    EXPECT_EQ(g.addAddress(kIp, 27500, true, kQuakeWorld), nullptr);  // duplicate server, entry exists
    ASSERT_EQ(g.includeQuakeWorld.size(), 1u);
    EXPECT_EQ(g.includeQuakeWorld[0].name, "qw.example.org");
    EXPECT_EQ(g.includeQuakeWorld[0].port, 27500);
    EXPECT_TRUE(g.includeQuake.empty());
    // An unknown kind has no include list; the server is still added.
    EXPECT_NE(g.addAddress(kIp, 1, true, 9), nullptr);
}

TEST(CQServerGroup, RemoveAndTake)
{
    CQServerGroup g;
    CQServer* a = g.addAddress(kIp, 1, false, kQuake);
    CQServer* b = g.addAddress(kIp, 2, false, kQuake);
    // The group gives up ownership. The returned pointer keeps a alive, so removing a afterwards
    // finds nothing and returns false.
    auto taken = g.takeServer(a);
    EXPECT_EQ(taken.get(), a);
    EXPECT_FALSE(g.removeServer(a));
    // removeServer returns true only when the pointer was in the group.
    EXPECT_TRUE(g.removeServer(b));
    EXPECT_TRUE(g.servers.empty());
}

TEST(CQServerGroup, ResolveAndAddUsesTheNameAndUpdatesTheEntry)
{
    CQServerGroup g;
    AddressEntry named{0, 26000, "quake.example.org"};
    auto resolver = [](std::string_view name) -> std::optional<std::uint32_t> {
        if (name == "quake.example.org")
            return ipFromOctets(10, 1, 2, 3);
        return std::nullopt;
    };
    // The entry's name is resolved, the address is written back into the entry, and the server is
    // added at that address.
    CQServer* s = g.resolveAndAdd(named, false, kQuake, resolver);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(named.ip, ipFromOctets(10, 1, 2, 3));
    EXPECT_EQ(s->addressText, "10.1.2.3");

    AddressEntry unknown{0, 26000, "nowhere.invalid"};
    // A failed lookup adds no server, and even with remember set it leaves no include entry.
    EXPECT_EQ(g.resolveAndAdd(unknown, true, kQuake, resolver), nullptr);
    EXPECT_TRUE(g.includeQuake.empty());

    AddressEntry numeric{ipFromOctets(10, 9, 9, 9), 26001, ""};
    // With an empty name the stored ip is used. The resolver would refuse "", so it is not what
    // decides this case.
    EXPECT_NE(g.resolveAndAdd(numeric, false, kQuake, resolver), nullptr);
}

TEST(PlatformResolve, LocalhostAndRefusals)
{
    EXPECT_EQ(platform::resolveIpv4("localhost"), ipFromOctets(127, 0, 0, 1));
    EXPECT_EQ(platform::resolveIpv4("10.20.30.40"), ipFromOctets(10, 20, 30, 40));
    EXPECT_EQ(platform::resolveIpv4(""), std::nullopt);
    // The view is 11 bytes, including the NUL and 'x'. It is refused rather than cut short at the
    // NUL.
    EXPECT_EQ(platform::resolveIpv4(std::string_view("localhost\0x", 11)), std::nullopt);
}

// --- Server order -----------------------------------------------------------------

std::unique_ptr<CQServer> answered(const char* name, int ping, std::uint8_t lastOctet = 1)
{
    // responded is set so these servers sort among the answered ones. lastOctet keeps their
    // addresses apart.
    auto s = std::make_unique<CQServer>(ipFromOctets(10, 0, 0, lastOctet), 26000, kQuake);
    s->name = name;
    s->ping = ping;
    s->responded = true;
    return s;
}

std::vector<std::string> namesOf(const CQServerGroup& g)
{
    std::vector<std::string> names;
    for (const auto& s : g.servers)
        names.push_back(s->name);
    return names;
}

// Answered servers come first. Among the unanswered, the pending one comes before the idle one,
// and reversing the direction changes neither rule.
TEST(ServerOrder, PendingUnansweredServersComeFirstAmongUnansweredWhateverTheDirection)
{
    for (int direction : {1, -1}) {
        CQServerGroup g;
        g.servers.push_back(answered("answered", 50));
        auto idle = std::make_unique<CQServer>(ipFromOctets(10, 0, 0, 2), 26000, kQuake);
        idle->name = "idle";
        auto pending = std::make_unique<CQServer>(ipFromOctets(10, 0, 0, 3), 26000, kQuake);
        pending->name = "pending";
        pending->refreshPending = true;
        g.servers.push_back(std::move(idle));
        g.servers.push_back(std::move(pending));
        // Column 3 is ping, as the ServerCompare cases below show.
        g.sortColumn = 3;
        g.sortDirection = direction;
        g.sortServers();
        EXPECT_EQ(namesOf(g), (std::vector<std::string>{"answered", "pending", "idle"})) << direction;
    }
}

// Rule values that are numbers compare numerically, so "9" comes before "10", where text order
// would put "10" first.
TEST(ServerOrder, RuleColumnComparesNumbersAsNumbersAndRanksPresenceFirst)
{
    for (int direction : {1, -1}) {
        CQServerGroup g;
        auto ten = answered("ten", 10, 1);
        ten->rules.set("fraglimit", "10");
        auto nine = answered("nine", 10, 2);
        nine->rules.set("fraglimit", "9");
        auto none = answered("none", 10, 3);
        g.servers.push_back(std::move(none));
        g.servers.push_back(std::move(ten));
        g.servers.push_back(std::move(nine));
        // Column 6 sorts by the rule named in sortRule.
        g.sortColumn = 6;
        g.sortRule = "fraglimit";
        g.sortDirection = direction;
        g.sortServers();
        if (direction == 1)
            EXPECT_EQ(namesOf(g), (std::vector<std::string>{"nine", "ten", "none"}));
        else  // the server without the rule stays last: presence ignores the direction
            EXPECT_EQ(namesOf(g), (std::vector<std::string>{"ten", "nine", "none"}));
    }
}

struct CompareCase {
    const char* what;
    int column;
    int direction;
    std::function<void(CQServer&, CQServer&)> setup;
    int expectedSign;  // of compare(a, b)
};

class ServerCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(ServerCompare, Sign)
{
    const auto& c = GetParam();
    CQServer a(ipFromOctets(10, 0, 0, 1), 26000, kQuake), b(ipFromOctets(10, 0, 0, 2), 26000, kQuake);
    a.responded = b.responded = true;
    c.setup(a, b);
    // The rule column compares the rule called "rule".
    const int r = compareServers(a, b, ServerSortSpec{c.column, c.direction, "rule"});
    // Only the sign of the result matters. (r > 0) - (r < 0) folds any value to -1, 0 or 1.
    EXPECT_EQ((r > 0) - (r < 0), c.expectedSign) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Columns, ServerCompare,
                         testing::Values(CompareCase{"name ignores case", 0, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.name = "alpha";
                                                         // Names compare without regard to case, so these are
                                                         // equal.
                                                         b.name = "ALPHA";
                                                     },
                                                     0},
                                         CompareCase{"name", 0, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.name = "beta";
                                                         b.name = "Alpha";
                                                     },
                                                     1},
                                         CompareCase{"name descending", 0, -1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.name = "beta";
                                                         b.name = "Alpha";
                                                     },
                                                     -1},
                                         CompareCase{"address", 1, 1, [](CQServer&, CQServer&) {}, -1},
                                         CompareCase{"map", 2, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.map = "E1M1";
                                                         // Map names also ignore case: 'e' after 'd' gives 1.
                                                         b.map = "dm3";
                                                     },
                                                     1},
                                         CompareCase{"players", 4, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.players = 10;
                                                         b.players = 9;
                                                     },
                                                     1},
                                         CompareCase{"max players", 5, -1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.maxPlayers = 8;
                                                         // The direction is descending, so 8 against 16 gives
                                                         // 1.
                                                         b.maxPlayers = 16;
                                                     },
                                                     1},
                                         CompareCase{"rule text", 6, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.rules.set("rule", "ctf");
                                                         // Rule text ignores case, and 'c' before 'f' gives
                                                         // -1.
                                                         b.rules.set("rule", "FFA");
                                                     },
                                                     -1},
                                         CompareCase{"rule only b has it", 6, -1,
                                                     [](CQServer&, CQServer& b) { b.rules.set("rule", "1"); }, 1},
                                         CompareCase{"rule digits vs text", 6, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.rules.set("rule", "10");
                                                         // Digits sort before text: -1.
                                                         b.rules.set("rule", "x");
                                                     },
                                                     -1},
                                         CompareCase{"address then name", 7, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         // With the same ip, column 7 falls back to the
                                                         // names, and "b" after "a" gives 1.
                                                         b.setAddress(a.ip(), 26000);
                                                         a.name = "b";
                                                         b.name = "a";
                                                     },
                                                     1},
                                         CompareCase{"ping", 3, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         a.ping = 20;
                                                         b.ping = 100;
                                                     },
                                                     -1},
                                         CompareCase{"ping unsigned", 3, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         // Pings compare as unsigned, so -1 becomes the
                                                         // largest value and sorts after 100.
                                                         a.ping = -1;
                                                         b.ping = 100;
                                                     },
                                                     1},
                                         CompareCase{"other column sorts by ping", 42, 1,
                                                     [](CQServer& a, CQServer& b) {
                                                         // An unknown column number sorts by ping.
                                                         a.ping = 5;
                                                         b.ping = 4;
                                                     },
                                                     1},
                                         CompareCase{"answered first", 3, -1,
                                                     [](CQServer& a, CQServer& b) {
                                                         // An unanswered server sorts after an answered one
                                                         // whatever the direction.
                                                         a.responded = false;
                                                         b.ping = 1;
                                                     },
                                                     1}));

TEST(ServerOrder, FewerThanTwoServersStayAsTheyAre)
{
    CQServerGroup g;
    // Sorting an empty group or a single server must leave it unchanged.
    g.sortServers();
    g.servers.push_back(answered("one", 5));
    g.sortServers();
    EXPECT_EQ(namesOf(g), std::vector<std::string>{"one"});
}

// --- Player order -----------------------------------------------------------------

TEST(PlayerOrder, ByEachColumnAndDirectionTiesKeepTheirOrder)
{
    struct P {
        const char* name;
        int frags, time, ping;
        const char* address;
    };
    const P players[] = {{"bob", 10, 300, 50, "010.000.000.002"},
                         {"Alice", 10, 120, 20, "010.000.000.001"},
                         {"carl", -3, 600, 80, "010.000.000.003"}};
    struct Case {
        int column, direction;
        std::vector<std::string> order;
    };
    // The players are inserted as bob, Alice, carl. Column 0 sorts by name ignoring case. Column 1
    // ascending gives carl (-3), then bob and Alice, who tie at 10 and keep their insertion order.
    // Descending keeps the tie the same way. Column 2 descending is time: 600, 300, 120. Column 3
    // is ping: 20, 50, 80. The unknown column 9 still gives Alice, bob, carl.
    const Case cases[] = {{0, 1, {"Alice", "bob", "carl"}},  {1, 1, {"carl", "bob", "Alice"}},
                          {1, -1, {"bob", "Alice", "carl"}}, {2, -1, {"carl", "bob", "Alice"}},
                          {3, 1, {"Alice", "bob", "carl"}},  {9, 1, {"Alice", "bob", "carl"}}};
    for (const auto& c : cases) {
        // Each case starts from a fresh server, so the ties begin in insertion order.
        CQServer s;
        for (const auto& p : players) {
            auto player = std::make_unique<CQPlayer>();
            player->name = p.name;
            player->frags = p.frags;
            player->connectTime = p.time;
            player->ping = p.ping;
            player->address = p.address;
            s.playerList.push_back(std::move(player));
        }
        s.playerSortColumn = c.column;
        s.playerSortDirection = c.direction;
        s.sortPlayers();
        std::vector<std::string> names;
        for (const auto& p : s.playerList)
            names.push_back(p->name);
        EXPECT_EQ(names, c.order) << "column " << c.column << " direction " << c.direction;
    }
}

TEST(RuleMap, InsertReplaceFindErase)
{
    RuleMap rules;
    rules.set("hostname", "a");
    rules.set("maxclients", "8");
    rules.set("hostname", "b");
    // operator[] inserts a missing name, while set replaces an existing value. That leaves three
    // entries.
    rules["timelimit"] = "20";
    EXPECT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules.value("hostname"), "b");
    EXPECT_EQ(rules.find("HOSTNAME"), nullptr);  // names are case-sensitive
    // A missing rule reads as an empty string.
    EXPECT_EQ(rules.value("missing"), "");
    // erase reports whether anything was removed.
    EXPECT_TRUE(rules.erase("maxclients"));
    EXPECT_FALSE(rules.erase("maxclients"));
    RuleMap other;
    other.set("timelimit", "20");
    other.set("hostname", "b");
    EXPECT_EQ(rules, other);  // order does not matter
}

TEST(ManualResetEvent, StaysSetUntilReset)
{
    ManualResetEvent e;
    // An unset event times out, and waitFor returns false.
    EXPECT_FALSE(e.waitFor(std::chrono::milliseconds(1)));
    // The thread may call set before or after wait begins. Either order ends the wait, because the
    // event stays set.
    std::thread t([&] { e.set(); });
    e.wait();
    t.join();
    EXPECT_TRUE(e.isSet());
    // Once set, the event lets a zero-length wait succeed at once.
    EXPECT_TRUE(e.waitFor(std::chrono::milliseconds(0)));
    e.reset();
    EXPECT_FALSE(e.isSet());
}

}  // namespace
}  // namespace pellix

namespace pellix {
namespace {

// Slots are distinct across slabs, released ones are used again before new ones, and a
// new slab is reserved only when every slot is taken.
TEST(PlayerPool, SlotsAreDistinctAndReusedBeforeANewSlab)
{
    // Counts are taken as differences from here, so players held elsewhere do not upset the
    // checks.
    const PlayerPoolStats before = playerPoolStats();
    const std::size_t perSlab = 1024;
    std::vector<std::unique_ptr<CQPlayer>> players;
    std::set<const CQPlayer*> seen;
    // With 1024 slots per slab, 2148 players span three slabs.
    const std::size_t count = 2 * perSlab + 100;
    for (std::size_t i = 0; i < count; ++i) {
        players.push_back(std::make_unique<CQPlayer>());
        // Each player holds its index, so two players sharing a slot would show up as a wrong
        // value.
        players.back()->frags = static_cast<int>(i);
        seen.insert(players.back().get());
    }
    EXPECT_EQ(seen.size(), count);
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(players[i]->frags, static_cast<int>(i));
    const PlayerPoolStats full = playerPoolStats();
    EXPECT_EQ(full.slotsInUse, before.slotsInUse + count);
    // The reserved memory must cover at least every slot in use.
    EXPECT_GE(full.reservedBytes, full.slotsInUse * full.slotBytes);
    std::set<const CQPlayer*> released;
    // Every other player is released: 1074 slots.
    for (std::size_t i = 0; i < count; i += 2) {
        released.insert(players[i].get());
        players[i].reset();
    }
    for (std::size_t i = 0; i < count; i += 2) {
        players[i] = std::make_unique<CQPlayer>();
        // Each new player must reuse a released address. The unchanged reservedBytes below shows
        // that no slab was added.
        EXPECT_TRUE(released.count(players[i].get()));
    }
    EXPECT_EQ(playerPoolStats().reservedBytes, full.reservedBytes);
}

#if defined(__SANITIZE_ADDRESS__)
// The pool runs under the address sanitizer too; a slot that is not handed out is
// poisoned, so a read of a deleted player is still reported.
TEST(PlayerPoolDeathTest, ReadOfADeletedPlayerIsReportedUnderTheAddressSanitizer)
{
    // The threadsafe style runs the death statement in a fresh process, so the test's state does
    // not leak into the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The volatile pointer and the volatile read keep the compiler from removing the read of the
    // deleted player.
    EXPECT_DEATH(
        {
            CQPlayer* volatile player = new CQPlayer;
            player->frags = 7;
            delete player;
            volatile int frags = player->frags;
            (void)frags;
        },
        "use-after-poison");
}
#endif

TEST(PlayerPool, SlotsComeBackFromEveryThread)
{
    // Four threads each make 3000 players and erase one at every third step. All of this happens
    // while other threads free slots too.
    const std::size_t before = playerPoolStats().slotsInUse;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::vector<std::unique_ptr<CQPlayer>> mine;
            for (int i = 0; i < 3000; ++i) {
                auto p = std::make_unique<CQPlayer>();
                p->name = std::string(20, static_cast<char>('a' + t));  // beyond the small-string buffer
                p->frags = i;
                mine.push_back(std::move(p));
                if (i % 3 == 0)
                    mine.erase(mine.begin() + static_cast<long>(mine.size() / 2));
            }
            for (int i = 0; i < static_cast<int>(mine.size()); ++i)
                EXPECT_EQ(mine[static_cast<std::size_t>(i)]->name[0], 'a' + t);
        });
    }
    for (auto& t : threads)
        t.join();
    // All slots from all threads must be back once the threads have ended.
    EXPECT_EQ(playerPoolStats().slotsInUse, before);
}

}  // namespace
}  // namespace pellix

namespace pellix {
namespace {

// A refresh worker rewrites a server the way the query code does (texts, rules and
// players under the lock, scalars without) while the interface sorts and saves.
TEST(Concurrency, SortAndSaveWhileARefreshWrites)
{
    DocumentModel doc;
    doc.groups.push_back(std::make_unique<CQServerGroup>());
    CQServerGroup& g = *doc.groups[0];
    for (std::uint8_t i = 1; i <= 8; ++i)
        g.addAddress(ipFromOctets(10, 0, 0, i), 26000, false, kQuake);
    // Sorting reorders the owning pointers, not the servers, so busy stays valid for the whole
    // test.
    CQServer* busy = g.servers[3].get();
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int n = 0; !stop; ++n) {
            // Ping, responded and the player count change without the lock. Names, map, rules and
            // the player list change only while holding busy->lock.
            busy->ping = n % 500;
            busy->responded = n % 2 == 0;
            {
                std::lock_guard guard(busy->lock);
                busy->name = "refresh " + std::to_string(n);
                busy->map = n % 2 ? "dm4" : "e1m1";
                busy->rules.clear();
                busy->rules.set("fraglimit", std::to_string(n % 50));
                busy->playerList.clear();
                busy->playerList.push_back(std::make_unique<CQPlayer>());
            }
            busy->players = 1;
            // Every 100th pass also marks the server as unanswered, outside the lock.
            if (n % 100 == 0)
                busy->markNoResponse();
        }
    });
    for (int round = 0; round < 200; ++round) {
        // round % 8 cycles through columns 0 to 7, and column 6 sorts by the fraglimit rule.
        g.sortColumn = round % 8;
        g.sortRule = "fraglimit";
        g.sortServers();
        if (round % 20 == 0) {
            // Every 20th round, the saved document must load back without error.
            EXPECT_TRUE(loadDocument(saveDocument(doc)).ok);
        }
        // The label always holds the address, so it is never empty whatever the name is.
        EXPECT_FALSE(busy->treeLabel(true, true).empty());
    }
    // The worker is stopped and joined before the server count is checked. Sorting must not add or
    // drop servers.
    stop = true;
    worker.join();
    EXPECT_EQ(g.servers.size(), 8u);
}

}  // namespace
}  // namespace pellix
