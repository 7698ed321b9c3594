// queryServer against the fake servers of the four games on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "browser/model/cq_server.h"
#include "browser/net/game_query.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using namespace peers;
using namespace std::chrono;

namespace {

struct Query {
    FakeGameServer peer;
    UdpEngine engine;
    std::unique_ptr<CQServer> server;

    Query(FakeServerConfig config, int kind, int attempts = 2, int waitMs = 300) : peer(std::move(config))
    {
        EXPECT_TRUE(peer.start());
        engine.setAttempts(attempts);
        engine.setWait(waitMs);
        EXPECT_TRUE(engine.open());
        server = std::make_unique<CQServer>(peer.endpoint().address, peer.port(), kind);
    }
    int run(bool rules = true, bool players = true) { return queryServer(engine, *server, rules, players); }
    std::vector<std::string> playerNames()
    {
        std::lock_guard lock(server->lock);
        std::vector<std::string> names;
        for (const auto& p : server->playerList)
            names.push_back(p->name);
        return names;
    }
};

FakePlayer player(std::string name, int top, int bottom, int frags, std::string skin = "base")
{
    FakePlayer p;
    p.name = std::move(name);
    p.top = top;
    p.bottom = bottom;
    p.frags = frags;
    p.skin = std::move(skin);
    p.seconds = 240;
    p.ping = 33;
    p.userId = 10 + frags;
    return p;
}

FakeServerConfig netQuake(FakeGame game = FakeGame::Quake)
{
    FakeServerConfig c;
    c.game = game;
    c.hostName = "Fake \xC1rena";
    c.map = "e1m1";
    c.maxPlayers = 8;
    c.rules = {{"deathmatch", "1"}, {"sv_areagrid_mingridsize", "64"}, {"timelimit", "20"}};
    c.players = {player("one", 1, 2, 5), player("\x12two", 3, 4, 0), player("three", 13, 12, -1)};
    c.players[1].address = "10.1.2.3:50000";
    return c;
}

}  // namespace

class ControlGames : public testing::TestWithParam<std::pair<FakeGame, int>> {};

TEST_P(ControlGames, FullQuery)
{
    auto [game, kind] = GetParam();
    Query q(netQuake(game), kind);
    ASSERT_EQ(q.run(), 1);
    CQServer& s = *q.server;
    EXPECT_TRUE(s.responded);
    EXPECT_LT(s.ping, 300);
    EXPECT_EQ(s.name, "Fake \xC1rena");
    EXPECT_EQ(s.map, "e1m1");
    EXPECT_EQ(s.players, 3);
    EXPECT_EQ(s.maxPlayers, 8);
    EXPECT_EQ(s.protocolVersion, kind == kHexen2 ? 19 : 3);
    EXPECT_EQ(s.rules.size(), 3u);
    EXPECT_EQ(s.rules.value("sv_areagrid_mingridsize"), "64");
    ASSERT_EQ(q.playerNames(), (std::vector<std::string>{"one", "\x12two", "three"}));
    const CQPlayer& two = *s.playerList[1];
    EXPECT_EQ(two.number, 1);
    EXPECT_EQ(two.topColor, 3);
    EXPECT_EQ(two.bottomColor, 4);
    EXPECT_EQ(two.connectTime, 240);
    EXPECT_EQ(two.address, "010.001.002.003");
    // One server-info request, one rule request per rule plus the end, all players at once.
    EXPECT_EQ(q.peer.requestsOf(0x02), 1);
    EXPECT_EQ(q.peer.requestsOf(0x04), 4);
    EXPECT_EQ(q.peer.requestsOf(0x03), 3);
    auto first = q.peer.requests().front();
    EXPECT_EQ(std::string(first.begin() + 5, first.end() - 2), kind == kHexen2 ? "HEXENII" : "QUAKE");
}

INSTANTIATE_TEST_SUITE_P(Games, ControlGames,
                         testing::Values(std::make_pair(FakeGame::Quake, int(kQuake)),
                                         std::make_pair(FakeGame::Hexen2, int(kHexen2))));

TEST(GameQuery, SilentServerIsNoResponseButAStopChangesNothing)
{
    FakeServerConfig c = netQuake();
    c.behaviour.dropFirst = 1000;
    Query q(c, kQuake, 2, 100);
    q.server->ping = 42;
    q.server->responded = true;
    EXPECT_EQ(q.run(), 0);
    EXPECT_FALSE(q.server->responded);
    EXPECT_EQ(q.server->ping, kNoResponsePing);

    q.server->ping = 42;
    q.server->responded = true;
    q.engine.stop();
    EXPECT_EQ(q.run(), -1);
    EXPECT_TRUE(q.server->responded);
    EXPECT_EQ(q.server->ping, 42);
}

// The agent pages copy a server's query results while a worker may be querying it; the
// thread sanitizer build checks that the two never touch the server's address unguarded.
TEST(GameQuery, QueryResultsCanBeCopiedWhileTheServerIsQueried)
{
    Query q(netQuake(), kQuake);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(q.run(), 1);
        done = true;
    });
    CQServer copy;
    while (!done) {
        copy.copyQueryResults(*q.server);
        std::this_thread::yield();
    }
    worker.join();
    copy.copyQueryResults(*q.server);
    EXPECT_EQ(copy.address, q.server->address);
    EXPECT_EQ(copy.name, "Fake \xC1rena");
}

// Answering only the second send, quickly: the reply may belong to the first send, so
// the server is asked again instead of being credited with that time.
TEST(GameQuery, QuickReplyToALaterSendIsNotTrusted)
{
    FakeServerConfig c = netQuake();
    c.players.clear();
    c.behaviour.dropFirst = 1;
    c.behaviour.delayMs = 60;
    Query q(c, kQuake, 2, 200);
    ASSERT_EQ(q.run(false, false), 1);
    // Sent, dropped; sent again, 60 ms reply refused; new exchange answered on its first send.
    EXPECT_EQ(q.peer.requestsOf(0x02), 3);
    EXPECT_GE(q.server->ping, 55);
}

// The server answered: a rule that never comes cuts the walk, but what came is kept, the
// players are still asked, and the answer is marked incomplete.
TEST(GameQuery, MissingRuleReplyKeepsTheAnswerMarkedIncomplete)
{
    FakeServerConfig c = netQuake();
    // The first rule comes; the reply to the request after it never does.
    c.behaviour.ignore = [](const Packet& r) { return r.size() > 5 && r[4] == 0x04; };
    Query q(c, kQuake, 2, 100);
    EXPECT_EQ(q.run(), 1);
    EXPECT_FALSE(q.server->complete);
    EXPECT_EQ(q.server->name, "Fake \xC1rena");
    EXPECT_EQ(q.server->map, "e1m1");
    EXPECT_EQ(q.server->players, 3);
    EXPECT_TRUE(q.server->responded);
    EXPECT_EQ(q.server->rules.value("deathmatch"), "1");
    EXPECT_EQ(q.peer.requestsOf(0x04), 1 + 2);  // the first, then the second twice
    EXPECT_EQ(q.playerNames(), (std::vector<std::string>{"one", "\x12two", "three"}));
    // The next whole answer is complete again.
    c.behaviour.ignore = nullptr;
    Query whole(c, kQuake, 2, 100);
    EXPECT_EQ(whole.run(), 1);
    EXPECT_TRUE(whole.server->complete);
}

TEST(GameQuery, EndlessRulesAreBounded)
{
    FakeServerConfig c = netQuake();
    c.players.clear();
    c.behaviour.endlessRules = true;
    Query q(c, kQuake);
    EXPECT_EQ(q.run(true, false), 1);
    EXPECT_EQ(q.peer.requestsOf(0x04), kMaxRuleExchanges);
    EXPECT_EQ(int(q.server->rules.size()), kMaxRuleExchanges);
}

// A player that never answers is asked again once the flood window since the server's
// last answer has passed; when the query's time is up the others are kept and the
// answer is marked incomplete.
TEST(GameQuery, MissingPlayerIsAskedAgainAfterTheFloodWindow)
{
    FakeServerConfig c = netQuake();
    c.behaviour.silentPlayers = {1};
    Query q(c, kQuake, 3, 100);
    const auto start = steady_clock::now();
    EXPECT_EQ(q.run(), 1);
    EXPECT_GE(steady_clock::now() - start, milliseconds(kFloodWindowMs));
    EXPECT_FALSE(q.server->complete);
    // Players 0 and 2 once, player 1 at once and again after the window.
    EXPECT_EQ(q.peer.requestsOf(0x03), 3 + 1);
    // The player whose record never came is not a blank player of the list.
    EXPECT_EQ(q.playerNames(), (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(q.server->players, 3);  // the count is the server's own
}

// A server that drops a second server-info or player request from one address within its
// flood window (as stock darkplaces does): every player comes, query after query, each
// walk close to the window's own limit (one second per player after the first request).
TEST(GameQuery, FloodWindowServerGivesEveryPlayerQueryAfterQuery)
{
    FakeServerConfig c = netQuake();
    c.behaviour.floodWindowMs = 1000;
    Query q(c, kQuake, 2, 1500);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A fresh server object each time (as separate runs of the program): nothing is
        // known of the window the last walk left open.
        auto server = std::make_unique<CQServer>(q.peer.endpoint().address, q.peer.port(), kQuake);
        const auto start = steady_clock::now();
        ASSERT_EQ(queryServer(q.engine, *server, true, true), 1);
        const auto took = steady_clock::now() - start;
        EXPECT_TRUE(server->complete);
        EXPECT_EQ(server->rules.size(), 3u);
        ASSERT_EQ(server->playerList.size(), 3u);
        EXPECT_EQ(server->playerList[2]->name, "three");
        // Three players: three windows; a walk that starts inside the last one's window
        // waits one send's wait and one window more.
        EXPECT_LT(took, milliseconds(round == 0 ? 3 * 1100 + 300 : 3 * 1100 + 1500 + 1100 + 300));
    }
    // The same server object: the walk knows the window is open and waits it out instead
    // of being dropped.
    ASSERT_EQ(q.run(), 1);
    const int droppedBefore = q.peer.floodDropped();
    const auto start = steady_clock::now();
    ASSERT_EQ(q.run(), 1);
    EXPECT_LT(steady_clock::now() - start, milliseconds(4 * 1100 + 300));
    EXPECT_TRUE(q.server->complete);
    EXPECT_EQ(q.playerNames().size(), 3u);
    // Once the window is known, no request is sent inside it.
    EXPECT_EQ(q.peer.floodDropped(), droppedBefore);
}

// A stop during the player step leaves no blank players behind either.
TEST(GameQuery, StopDuringThePlayerStepLeavesNoBlankPlayers)
{
    FakeServerConfig c = netQuake();
    c.behaviour.silentPlayers = {0, 2};
    Query q(c, kQuake, 3, 2000);
    std::thread stopper([&] {
        // Bounded wait until the player requests have gone out, then stop.
        for (int i = 0; i < 200 && q.peer.requestsOf(0x03) < 3; ++i)
            std::this_thread::sleep_for(milliseconds(5));
        std::this_thread::sleep_for(milliseconds(50));
        q.engine.stop();
    });
    EXPECT_EQ(q.run(), -1);
    stopper.join();
    EXPECT_EQ(q.playerNames(), (std::vector<std::string>{"\x12two"}));
}

TEST(GameQuery, DuplicatedAndLateRepliesDoNotConfuseThePlayerStep)
{
    FakeServerConfig c = netQuake();
    c.behaviour.duplicate = true;
    Query q(c, kQuake);
    ASSERT_EQ(q.run(), 1);
    EXPECT_EQ(q.playerNames(), (std::vector<std::string>{"one", "\x12two", "three"}));
    EXPECT_EQ(q.server->rules.size(), 3u);
}

TEST(GameQuery, PlayerListShrinksAndGrowsToTheCount)
{
    FakeServerConfig c = netQuake();
    Query q(c, kQuake);
    {
        std::lock_guard lock(q.server->lock);
        for (int i = 0; i < 7; ++i)
            q.server->playerList.push_back(std::make_unique<CQPlayer>());
    }
    ASSERT_EQ(q.run(), 1);
    EXPECT_EQ(q.server->playerList.size(), 3u);
}

TEST(GameQuery, WrongKindRepliesAreNeverParsed)
{
    FakeServerConfig c = netQuake();
    c.players.clear();
    c.behaviour.fixedReply = FakeGameServer::ruleReply("x", "y");  // a rule reply to everything
    Query q(c, kQuake, 2, 100);
    const auto start = steady_clock::now();
    EXPECT_EQ(q.run(), 0);
    EXPECT_EQ(q.server->name, "Unknown");
    EXPECT_FALSE(q.server->responded);
    // Asked once per attempt, each send waiting out its wait: wrong replies use up no sends.
    EXPECT_EQ(q.peer.requestsOf(0x02), 2);
    EXPECT_GE(steady_clock::now() - start, milliseconds(190));
}

// Servers that send something else first, then their reply: the reply is taken.
TEST(GameQuery, JunkFirstNeverMakesAnAnsweringServerLookDead)
{
    struct Case {
        FakeGame game;
        int kind;
        int junkFirstMs;
    };
    for (const Case& k : {Case{FakeGame::Quake, kQuake, 50}, Case{FakeGame::Quake, kQuake, 0},
                          Case{FakeGame::QuakeWorld, kQuakeWorld, 50}, Case{FakeGame::Quake2, kQuake2, 50},
                          Case{FakeGame::Hexen2, kHexen2, 50}}) {
        SCOPED_TRACE(k.kind * 1000 + k.junkFirstMs);
        FakeServerConfig c = netQuake(k.game);
        c.behaviour.junkFirstMs = k.junkFirstMs;
        Query q(c, k.kind, 2, 400);
        EXPECT_EQ(q.run(), 1);
        EXPECT_TRUE(q.server->responded);
        EXPECT_EQ(q.server->name, "Fake \xC1rena");
        EXPECT_EQ(q.playerNames().size(), 3u);
        if (k.game == FakeGame::Quake || k.game == FakeGame::Hexen2) {
            EXPECT_EQ(q.server->rules.size(), 3u);
            // Every request was sent once: the junk ahead of each reply cost no send.
            EXPECT_EQ(q.peer.requestsOf(0x02), 1);
            EXPECT_EQ(q.peer.requestsOf(0x04), 4);
        } else {
            EXPECT_EQ(q.peer.totalRequests(), 1);
        }
    }
}

// A server that drips out its rules, each reply just inside the wait, for ever: the
// query ends within its budget with the rules that came.
TEST(GameQuery, DripFeedingServerEndsWithinTheBudgetWithWhatItSent)
{
    FakeServerConfig c = netQuake();
    c.behaviour.endlessRules = true;
    c.behaviour.dripMs = 150;
    Query q(c, kQuake, 1, 200);
    const auto start = steady_clock::now();
    EXPECT_EQ(q.run(), 1);
    const auto took = steady_clock::now() - start;
    EXPECT_LT(took, milliseconds(kQueryBudgetFactor * 1 * 200 + 300));
    EXPECT_TRUE(q.server->responded);
    EXPECT_TRUE(q.engine.deadlineReached());
    const std::size_t rules = q.server->rules.size();
    EXPECT_GE(rules, 2u);
    EXPECT_LE(rules, 6u);
    // The players were not reached: none of them is shown as a blank player.
    EXPECT_TRUE(q.playerNames().empty());
    EXPECT_EQ(q.server->players, 3);
}

TEST(GameQuery, MalformedAndOversizedServerInfo)
{
    for (Packet bad : {Packet{0x80, 0x00, 0x00, 0x05, 0x83}, Packet(3000, 0x83),
                       Packet{0x80, 0x00, 0xFF, 0xFF, 0x83, 'a', 0, 'b'}}) {
        FakeServerConfig c = netQuake();
        c.players.clear();
        c.behaviour.fixedReply = bad;
        Query q(c, kQuake, 1, 100);
        // Whatever the bytes, the query ends and reads nothing outside them.
        int got = q.run(false, true);
        EXPECT_GE(got, 0);
    }
}

TEST(QuakeWorldQuery, StatusWithRulesPlayersAndPrivateFlag)
{
    FakeServerConfig c;
    c.game = FakeGame::QuakeWorld;
    c.hostName = "QW \xC1";
    c.map = "dm4";
    c.maxPlayers = 16;
    c.rules = {{"needpass", "2"}, {"*version", "MVDSV 0.35"}};
    c.players = {player("a", 1, 2, 3), player("noskin", 4, 5, 6, "")};
    Query q(c, kQuakeWorld);
    {
        std::lock_guard lock(q.server->lock);
        for (int i = 0; i < 5; ++i)
            q.server->playerList.push_back(std::make_unique<CQPlayer>());
    }
    ASSERT_EQ(q.run(), 1);
    CQServer& s = *q.server;
    EXPECT_EQ(s.name, "QW \xC1 (private)");
    EXPECT_EQ(s.map, "dm4");
    EXPECT_EQ(s.maxPlayers, 16);
    EXPECT_EQ(s.players, 2);
    EXPECT_EQ(s.rules.value("*version"), "MVDSV 0.35");
    EXPECT_FALSE(s.rules.contains("hostname"));
    ASSERT_EQ(s.playerList.size(), 2u);
    EXPECT_EQ(s.playerList[1]->skin, "");
    EXPECT_EQ(s.playerList[1]->topColor, 4);
    EXPECT_EQ(s.playerList[1]->bottomColor, 5);
    EXPECT_EQ(s.playerList[1]->connectTime, 240);
    EXPECT_EQ(s.playerList[1]->ping, 33);
    EXPECT_EQ(s.playerList[1]->number, 16);
}

TEST(QuakeWorldQuery, NeedpassZeroIsPublic)
{
    FakeServerConfig c;
    c.game = FakeGame::QuakeWorld;
    c.hostName = "open";
    c.rules = {{"needpass", "0"}};
    Query q(c, kQuakeWorld);
    ASSERT_EQ(q.run(), 1);
    EXPECT_EQ(q.server->name, "open");
}

// Every refresh names a private server afresh; a reply without "hostname" keeps the
// name of the last one, which must not gain a second " (private)" each time.
TEST(QuakeWorldQuery, PrivateMarkIsNotStackedByRefreshes)
{
    FakeServerConfig c;
    c.game = FakeGame::QuakeWorld;
    c.hostName = "locked";
    c.rules = {{"needpass", "1"}};
    Query q(c, kQuakeWorld);
    for (int refresh = 0; refresh < 3; ++refresh)
        ASSERT_EQ(q.run(), 1);
    EXPECT_EQ(q.server->name, "locked (private)");

    FakeServerConfig nameless;
    nameless.game = FakeGame::QuakeWorld;
    nameless.behaviour.override = [](const Packet&) {
        return std::optional<Packet>(packetOf("\xFF\xFF\xFF\xFFn\\needpass\\1\\map\\dm2\n"));
    };
    Query q2(nameless, kQuakeWorld);
    q2.server->name = "remembered";
    for (int refresh = 0; refresh < 3; ++refresh)
        ASSERT_EQ(q2.run(), 1);
    EXPECT_EQ(q2.server->map, "dm2");
    EXPECT_EQ(q2.server->name, "remembered (private)");
}

TEST(Quake2Query, StatusWithMapName)
{
    FakeServerConfig c;
    c.game = FakeGame::Quake2;
    c.hostName = "q2 host";
    c.map = "q2dm8";
    c.players = {player("grunt", 0, 0, 9)};
    Query q(c, kQuake2);
    ASSERT_EQ(q.run(), 1);
    EXPECT_EQ(q.server->map, "q2dm8");
    EXPECT_EQ(q.server->rules.value("hostname"), "q2 host");
    EXPECT_EQ(q.peer.requestsOf('i'), 0);
    ASSERT_EQ(q.server->playerList.size(), 1u);
    EXPECT_EQ(q.server->playerList[0]->frags, 9);
    EXPECT_EQ(q.server->playerList[0]->ping, 33);
    EXPECT_EQ(q.server->playerList[0]->skin, "");
}

TEST(Quake2Query, StatusWithoutMapAsksForInfo)
{
    // A server of the final protocol answers "info 34"; an older one says "wrong version"
    // to it and answers "info 26".
    for (int protocol : {34, 26}) {
        SCOPED_TRACE(protocol);
        FakeServerConfig c;
        c.game = FakeGame::Quake2;
        c.hostName = "a host";
        c.map = "base3";
        c.quake2MapInStatus = false;
        c.quake2Protocol = protocol;
        Query q(c, kQuake2);
        ASSERT_EQ(q.run(), 1);
        EXPECT_EQ(q.peer.requestsOf('i'), protocol == 34 ? 1 : 2);
        EXPECT_EQ(q.server->map, "base3");
        const Packet first = q.peer.requests().at(1);
        EXPECT_EQ(std::string(first.begin() + 4, first.begin() + 11), "info 34");
    }
}
