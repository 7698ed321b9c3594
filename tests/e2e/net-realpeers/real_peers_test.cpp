// pellix-cli and queryServer against real mvdsv and darkplaces servers on 127.0.0.1,
// with real players held on them, compared field by field with quakestat.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "browser/cli/output.h"
#include "browser/model/cq_server.h"
#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "browser/net/game_query.h"
#include "browser/net/oob_protocol.h"
#include "browser/net/control_protocol.h"
#include "browser/model/quake_text.h"
#include "tests/peers/realservers/game_data.h"
#include "tests/peers/realservers/real_server.h"

using namespace pellix;
using namespace peers;
using namespace std::chrono;

namespace {

// Decodes pairs of hex digits into bytes, as quakestat prints names and maps in hex: "4142" gives
// "AB". The loop needs two digits, so an odd trailing digit is dropped; a non-hex pair makes
// std::stoi throw.
std::string fromHex(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// stdout of pellix-cli with the given arguments.
std::string runCli(const std::string& args, int& exitCode)
{
    // Reads all of stdout until EOF before pclose, so the child never blocks on a full pipe.
    // exitCode is left untouched when popen fails, which is why callers start it at -1.
    std::string out;
    FILE* p = ::popen((std::string(PELLIX_CLI) + " " + args).c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = ::pclose(p);
    // A child ended by a signal reports -1 rather than a status.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Empty when the program is not found; each test checks for empty and skips.
std::string need(const std::string& program) { return findProgram(program); }

// Queries until the server reports the wanted number of players (they take a moment).
std::unique_ptr<CQServer> queryUntilPlayers(std::uint16_t port, int kind, int players)
{
    // Two attempts per query with a wait of 500 per attempt; the open is checked with EXPECT, so a
    // failure is recorded and the loop still runs.
    UdpEngine engine;
    engine.setAttempts(2);
    engine.setWait(500);
    EXPECT_TRUE(engine.open());
    // One server object is reused for every attempt, so the fields read last are the ones
    // returned.
    auto server = std::make_unique<CQServer>(platform::ipv4(127, 0, 0, 1), port, kind);
    // Up to 30 queries with 100 ms between them. The last result comes back even when the count
    // never matched, so callers must assert the player count themselves.
    for (int i = 0; i < 30; ++i) {
        if (queryServer(engine, *server, true, true) == 1 && server->players == players)
            break;
        std::this_thread::sleep_for(milliseconds(100));
    }
    return server;
}

// Saves a reply of the real server for the parsers' fuzz corpus when asked to.
void capture(const std::string& name, std::uint16_t port, const std::vector<std::uint8_t>& request)
{
    // Does nothing unless PELLIX_CAPTURE_DIR is set, and quietly gives up when the socket cannot
    // open or no reply comes.
    const char* dir = std::getenv("PELLIX_CAPTURE_DIR");
    if (!dir)
        return;
    UdpEngine engine;
    engine.setWait(500);
    if (!engine.open())
        return;
    Datagram reply;
    // Writes only reply.length bytes of the payload, as one file per name under the capture
    // folder.
    if (engine.transact({platform::ipv4(127, 0, 0, 1), port}, request.data(), request.size(), reply))
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(reply.payload.data()), reply.length);
}

}  // namespace

TEST(RealPeers, QuakeWorldOnMvdsvMatchesQuakestat)
{
    // The test needs mvdsv, quakestat and the ktx game module to be readable.
    const std::string mvdsv = need("mvdsv"), quakestat = need("quakestat");
    if (mvdsv.empty() || quakestat.empty() || ::access("/usr/lib/quakeworld/ktx/qwprogs.so", R_OK) != 0)
        GTEST_SKIP() << "mvdsv, ktx or quakestat is not installed";
    // Quake-charset bytes in the hostname test the conversion of server names.
    auto server = startMvdsv(mvdsv, "hostname \"MVDSV \xC1rena \x12\x13\"\nmaxclients 8\n");
    ASSERT_TRUE(server->error.empty()) << server->error;
    const platform::Ipv4Endpoint at{platform::ipv4(127, 0, 0, 1), server->port};

    // Three players: one plain, one without a skin, one with Quake-charset bytes.
    QuakeWorldClient a, b, c;
    std::string error;
    // The players connect before any query, so the status reply has them with the name, skin and
    // colours sent here.
    ASSERT_TRUE(a.connect(at, {{"name", "plain"}, {"skin", "base"}, {"topcolor", "4"}, {"bottomcolor", "11"}}, error))
        << error;
    ASSERT_TRUE(b.connect(at, {{"name", "noskin"}, {"topcolor", "1"}, {"bottomcolor", "2"}}, error)) << error;
    ASSERT_TRUE(c.connect(
        at, {{"name", "\x12\xC1\xE2x\x8D"}, {"skin", "base"}, {"topcolor", "13"}, {"bottomcolor", "12"}}, error))
        << error;
    // Waits for all three players to show up before quakestat's view is compared.
    auto ours = queryUntilPlayers(server->port, kQuakeWorld, 3);
    ASSERT_EQ(ours->players, 3) << server->log;
    capture("qw_status_mvdsv.bin", server->port, buildStatusRequest());

    // runQuakestat is given the "qws" type; its fields come back split into a server line, rules
    // and player rows.
    QstatView qs = runQuakestat(quakestat, "qws", "127.0.0.1:" + std::to_string(server->port), true);
    ASSERT_TRUE(qs.ok) << qs.raw;
    // Server line: type, address, name (hex), map (hex), max players, players, ...
    EXPECT_EQ(hexOf(ours->name), qs.serverLine[2]);
    EXPECT_EQ(hexOf(ours->map), qs.serverLine[3]);
    EXPECT_EQ(std::to_string(ours->maxPlayers), qs.serverLine[4]);
    EXPECT_EQ(std::to_string(ours->players), qs.serverLine[5]);
    // Rules: every info key but the three that became fields.
    // quakestat shows maxspectators beside the player counts, not among the rules.
    std::map<std::string, std::string> rules(ours->rules.begin(), ours->rules.end());
    // The other rules must match exactly, with no key missing or extra.
    rules.erase("maxspectators");
    EXPECT_EQ(rules, qs.rules);
    // Players: id, name (hex), frags, minutes, top, bottom, ping, skin.
    ASSERT_EQ(qs.players.size(), 3u) << qs.raw;
    // The index pairs players, so the test relies on both tools listing them in the server's
    // order. Minutes (q[3]) and ping (q[6]) are not compared, since they change between queries.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& q = qs.players[i];
        const CQPlayer& p = *ours->playerList[i];
        ASSERT_GE(q.size(), 8u);
        EXPECT_EQ(std::to_string(p.number), q[0]);
        EXPECT_EQ(hexOf(p.name), q[1]);
        EXPECT_EQ(std::to_string(p.frags), q[2]);
        EXPECT_EQ(std::to_string(p.topColor), q[4]);
        EXPECT_EQ(std::to_string(p.bottomColor), q[5]);
        EXPECT_EQ(p.skin, q[7]);
    }
    // The player who sent no skin gets an empty skin, and its colours stay as sent (1 and 2).
    EXPECT_EQ(ours->playerList[1]->skin, "");
    EXPECT_EQ(ours->playerList[1]->topColor, 1);
    EXPECT_EQ(ours->playerList[1]->bottomColor, 2);

    // The program prints the same, with names made readable.
    int code = -1;
    // The program is run as a separate process against the same server, in JSON mode.
    std::string json = runCli("query --json --game quakeworld 127.0.0.1:" + std::to_string(server->port), code);
    EXPECT_EQ(code, 0) << json;
    // The expected name is built from quakestat's bytes through the same conversion and JSON
    // quoting, so any difference between the program's parser and quakestat shows up here.
    EXPECT_NE(json.find("\"name\":" + cli::jsonString(quakeTextToUtf8(fromHex(qs.serverLine[2])))), std::string::npos)
        << json;
    // A substring search, so the key order map, players, maxPlayers is part of what is checked.
    EXPECT_NE(json.find("\"map\":\"start\",\"players\":3,\"maxPlayers\":" + qs.serverLine[4]), std::string::npos)
        << json;
    for (const auto& q : qs.players) {
        // number, name and frags must appear next to each other, and so must the colours and skin,
        // within each player object.
        std::string player = "\"number\":" + q[0] + ",\"name\":" + cli::jsonString(quakeTextToUtf8(fromHex(q[1]))) +
                             ",\"frags\":" + q[2];
        EXPECT_NE(json.find(player), std::string::npos) << player << "\n" << json;
        std::string colours = "\"topColor\":" + q[4] + ",\"bottomColor\":" + q[5] + ",\"skin\":\"" + q[7] + "\"";
        EXPECT_NE(json.find(colours), std::string::npos) << colours << "\n" << json;
    }
    std::string text = runCli("query --game quakeworld 127.0.0.1:" + std::to_string(server->port), code);
    EXPECT_EQ(code, 0);
    // Plain-text mode shows names as readable text and players as count/max.
    EXPECT_NE(text.find("name:    MVDSV Arena 01"), std::string::npos) << text;
    EXPECT_NE(text.find("players: 3/8"), std::string::npos) << text;
    // The third player's name, in its readable form.
    EXPECT_NE(text.find("0Abx>"), std::string::npos) << text;
}

TEST(RealPeers, QuakeWorldPrivateServerOnMvdsv)
{
    // Only mvdsv and ktx are needed here, because nothing is compared with quakestat.
    const std::string mvdsv = need("mvdsv");
    if (mvdsv.empty() || ::access("/usr/lib/quakeworld/ktx/qwprogs.so", R_OK) != 0)
        GTEST_SKIP() << "mvdsv or ktx is not installed";
    // A spectator password alone is enough for the server to report needpass.
    auto server = startMvdsv(mvdsv, "hostname \"locked\"\nspectator_password y\n");
    ASSERT_TRUE(server->error.empty()) << server->error;
    // Asking for 0 players returns after the first answered query.
    auto ours = queryUntilPlayers(server->port, kQuakeWorld, 0);
    // With needpass 2 the parsed name gets " (private)" added.
    EXPECT_EQ(ours->rules.value("needpass"), "2");
    EXPECT_EQ(ours->name, "locked (private)");
}

TEST(RealPeers, NetQuakeOnDarkplacesListsRulesAndPlayers)
{
    // The test needs darkplaces, fteqcc to build the game code, and quakestat.
    const std::string dp = need("darkplaces-server"), fteqcc = need("fteqcc"), quakestat = need("quakestat");
    if (dp.empty() || fteqcc.empty() || quakestat.empty())
        GTEST_SKIP() << "darkplaces-server, fteqcc or quakestat is not installed";
    auto server = startDarkplaces(
        dp, fteqcc, {"+hostname", "DP \xC1rena", "+maxplayers", "8", "+timelimit", "15", "+fraglimit", "30"});
    ASSERT_TRUE(server->error.empty()) << server->error;
    const platform::Ipv4Endpoint at{platform::ipv4(127, 0, 0, 1), server->port};
    NetQuakeClient a, b;
    std::string error;
    ASSERT_TRUE(a.connect(at, platform::ipv4(127, 0, 0, 2), "alpha", 4, 11, error)) << error;
    ASSERT_TRUE(b.connect(at, platform::ipv4(127, 0, 0, 3),
                          "\xC1\xE2"
                          "cd",
                          1, 2, error))
        << error;
    // kQuake selects the NetQuake query path for this port.
    auto ours = queryUntilPlayers(server->port, kQuake, 2);
    ASSERT_EQ(ours->players, 2) << server->log;
    // Names and colours arrive a moment after the connection.
    for (int i = 0; i < 20 && ours->playerList[1]->name != "\xC1\xE2"
                                                           "cd";
         ++i) {
        std::this_thread::sleep_for(milliseconds(100));
        ours = queryUntilPlayers(server->port, kQuake, 2);
    }
    // Server info, one rule and one player request are captured for the fuzz corpus.
    capture("nq_serverinfo_dp.bin", server->port, buildServerInfoRequest("QUAKE", 3));
    capture("nq_rule_dp.bin", server->port, buildRuleRequest("sv_areagrid_mingridsize"));
    capture("nq_player_dp.bin", server->port, buildPlayerRequest(1));

    EXPECT_EQ(ours->name, "DP \xC1rena");
    EXPECT_EQ(ours->map, "start");
    EXPECT_EQ(ours->maxPlayers, 8);
    // protocolVersion 3 is the value also sent in the server-info request above.
    EXPECT_EQ(ours->protocolVersion, 3);
    // Every rule the server sends, in its (alphabetical) order, long names included.
    EXPECT_GT(ours->rules.size(), 10u);
    EXPECT_EQ(ours->rules.value("timelimit"), "15");
    EXPECT_EQ(ours->rules.value("fraglimit"), "30");
    EXPECT_TRUE(ours->rules.contains("sv_areagrid_mingridsize"));
    // previous starts empty, and each name must be strictly greater than the one before. This
    // proves the rules are sorted with no duplicates.
    std::string previous;
    for (const auto& [name, value] : ours->rules) {
        EXPECT_LT(previous, name);
        previous = name;
    }
    ASSERT_EQ(ours->playerList.size(), 2u);
    EXPECT_EQ(ours->playerList[0]->name, "alpha");
    // Addresses are printed with three digits per octet.
    EXPECT_EQ(ours->playerList[0]->address, "127.000.000.002");
    EXPECT_EQ(ours->playerList[0]->topColor, 4);
    EXPECT_EQ(ours->playerList[0]->bottomColor, 11);
    EXPECT_EQ(ours->playerList[1]->address, "127.000.000.003");

    // quakestat's view (its rule listing cannot be asked for: it aborts on long rule names).
    QstatView qs = runQuakestat(quakestat, "qs", "127.0.0.1:" + std::to_string(server->port), false);
    ASSERT_TRUE(qs.ok) << qs.raw;
    // Server line: type, address, name (hex), address text, protocol, map, max, players, ...
    ASSERT_GE(qs.serverLine.size(), 8u) << qs.raw;
    EXPECT_EQ(hexOf(ours->name), qs.serverLine[2]);
    // quakestat's address text carries a port, which is cut off at the last ':' before comparing.
    EXPECT_EQ(ours->addressText, qs.serverLine[3].substr(0, qs.serverLine[3].rfind(':')));
    EXPECT_EQ(std::to_string(ours->protocolVersion), qs.serverLine[4]);
    EXPECT_EQ(ours->map, qs.serverLine[5]);
    EXPECT_EQ(std::to_string(ours->maxPlayers), qs.serverLine[6]);
    EXPECT_EQ(std::to_string(ours->players), qs.serverLine[7]);
    // Players: index, name (hex), address, frags, seconds, top, bottom.
    ASSERT_EQ(qs.players.size(), 2u) << qs.raw;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& q = qs.players[i];
        const CQPlayer& p = *ours->playerList[i];
        ASSERT_GE(q.size(), 7u) << qs.raw;
        EXPECT_EQ(std::to_string(p.number), q[0]);
        EXPECT_EQ(hexOf(p.name), q[1]);
        // quakestat's player address is parsed and then formatted padded, to match the program's
        // zero-filled form.
        std::uint32_t ip = 0;
        ASSERT_TRUE(platform::parseIpv4(q[2].substr(0, q[2].rfind(':')), ip)) << q[2];
        EXPECT_EQ(p.address, platform::formatIpv4(ip, true));
        // Seconds (q[4]) are skipped, since they change between queries.
        EXPECT_EQ(std::to_string(p.frags), q[3]);
        EXPECT_EQ(std::to_string(p.topColor), q[5]);
        EXPECT_EQ(std::to_string(p.bottomColor), q[6]);
    }

    int code = -1;
    // Text mode with --game quake must list every rule and both players.
    std::string text = runCli("query --game quake 127.0.0.1:" + std::to_string(server->port), code);
    EXPECT_EQ(code, 0) << text;
    EXPECT_NE(text.find("sv_areagrid_mingridsize = "), std::string::npos) << text;
    EXPECT_NE(text.find("timelimit = 15"), std::string::npos);
    EXPECT_NE(text.find("alpha  127.000.000.002"), std::string::npos) << text;
    // The second player's name is expected in its readable form.
    EXPECT_NE(text.find("Abcd  127.000.000.003"), std::string::npos) << text;
    // Each rule appears on its own line with a four-space indent and " = ".
    for (const auto& [name, value] : ours->rules)
        EXPECT_NE(text.find("    " + name + " = "), std::string::npos) << name;
}

// ---------------------------------------------------------------------------------------
// Stock NetQuake servers: darkplaces with its flood protection on (a second server-info or
// player request from one address within 1 s is dropped) and quakespasm answering one
// request per 50 ms frame. Every rule and every player, query after query.

namespace {

struct StockServers {
    std::unique_ptr<RealServer> darkplaces, quakespasm;
    std::vector<std::unique_ptr<NetQuakeClient>> clients;
    std::string skip;
};

// Counts each match, restarting the search one byte after the last hit, so matches may overlap:
// "aa" in "aaa" counts 2. The count comes back as text so it compares directly with "3" and
// similar.
std::string countOf(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return std::to_string(n);
}

// Queries (a fresh server object each time, as separate runs would) until the server
// reports the wanted players; nullptr when it never did.
std::unique_ptr<CQServer> freshQuery(std::uint16_t port)
{
    // Makes a single query with a new engine and server, and returns nullptr if the socket fails
    // or queryServer does not return 1. Waiting for players is left to the callers' loops.
    UdpEngine engine;
    if (!engine.open())
        return nullptr;
    auto server = std::make_unique<CQServer>(platform::ipv4(127, 0, 0, 1), port, kQuake);
    if (queryServer(engine, *server, true, true) != 1)
        return nullptr;
    return server;
}

}  // namespace

TEST(RealPeers, StockDarkplacesWithBotsThreeQueriesInARow)
{
    // The darkplaces server runs with its default flood protection and three bots.
    const std::string dp = need("darkplaces-server"), fteqcc = need("fteqcc");
    if (dp.empty() || fteqcc.empty())
        GTEST_SKIP() << "darkplaces-server or fteqcc is not installed";
    auto server = startDarkplaces(dp, fteqcc, {"+set", "bots", "3", "+maxplayers", "8"});
    ASSERT_TRUE(server->error.empty()) << server->error;
    // The bots join in the first frames.
    std::unique_ptr<CQServer> first;
    // Up to 20 tries, 200 ms apart, until exactly three players are reported.
    for (int i = 0; i < 20 && (!first || first->players != 3); ++i) {
        std::this_thread::sleep_for(milliseconds(200));
        first = freshQuery(server->port);
    }
    ASSERT_TRUE(first && first->players == 3) << server->log;
    // The queries run back to back. Each must still be complete, with all rules and all players,
    // despite the 1 s drop window.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto ours = freshQuery(server->port);
        ASSERT_NE(ours, nullptr);
        EXPECT_TRUE(ours->complete);
        EXPECT_GT(ours->rules.size(), 10u);
        EXPECT_TRUE(ours->rules.contains("sv_areagrid_mingridsize"));
        ASSERT_EQ(ours->playerList.size(), 3u);
        EXPECT_EQ(ours->playerList[0]->name, "bot one");
        EXPECT_EQ(ours->playerList[2]->name, "bot three");
        // Bots report "botclient" instead of an IP address.
        EXPECT_EQ(ours->playerList[1]->address, "botclient");
    }
    // The program, three runs in a row: every player, every rule, exit status 0.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int code = -1;
        // The program is run without --game, so it must detect the game and finish each run
        // complete.
        std::string json = runCli("query --json 127.0.0.1:" + std::to_string(server->port), code);
        EXPECT_EQ(code, 0) << json;
        EXPECT_NE(json.find("\"complete\":true"), std::string::npos) << json;
        EXPECT_EQ(countOf(json, "\"address\":\"botclient\""), "3") << json;
        EXPECT_NE(json.find("\"sv_areagrid_mingridsize\":"), std::string::npos) << json;
    }
}

TEST(RealPeers, StockQuakespasmWithPlayersThreeQueriesInARow)
{
    // The quakespasm server answers one request per frame.
    const std::string qs = need("quakespasm"), fteqcc = need("fteqcc");
    if (qs.empty() || fteqcc.empty())
        GTEST_SKIP() << "quakespasm or fteqcc is not installed";
    auto server = startQuakespasm(qs, fteqcc, {"+hostname", "spasm"});
    ASSERT_TRUE(server->error.empty()) << server->error;
    const platform::Ipv4Endpoint at{platform::ipv4(127, 0, 0, 1), server->port};
    NetQuakeClient a, b;
    std::string error;
    // Two clients from different loopback addresses give two player rows with distinct addresses.
    ASSERT_TRUE(a.connect(at, platform::ipv4(127, 0, 0, 2), "alpha", 4, 11, error)) << error;
    ASSERT_TRUE(b.connect(at, platform::ipv4(127, 0, 0, 3), "beta", 1, 2, error)) << error;
    std::unique_ptr<CQServer> first;
    // Up to 20 tries, 200 ms apart, until both players appear.
    for (int i = 0; i < 20 && (!first || first->players != 2); ++i) {
        std::this_thread::sleep_for(milliseconds(200));
        first = freshQuery(server->port);
    }
    ASSERT_TRUE(first && first->players == 2) << server->log;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto ours = freshQuery(server->port);
        ASSERT_NE(ours, nullptr);
        EXPECT_TRUE(ours->complete);
        EXPECT_EQ(ours->name, "spasm");
        // The threshold is lower than darkplaces' 10, so this checks for a rule list, not a
        // particular size.
        EXPECT_GT(ours->rules.size(), 5u);
        ASSERT_EQ(ours->playerList.size(), 2u);
        EXPECT_EQ(ours->playerList[0]->address, "127.000.000.002");
        EXPECT_EQ(ours->playerList[1]->address, "127.000.000.003");
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int code = -1;
        std::string json = runCli("query --json 127.0.0.1:" + std::to_string(server->port), code);
        EXPECT_EQ(code, 0) << json;
        EXPECT_NE(json.find("\"complete\":true"), std::string::npos) << json;
        EXPECT_EQ(countOf(json, "\"address\":\"127.000.000.00"), "2") << json;
    }
}

// A group of both, refreshed by the program as a document refresh: every player of each.
TEST(RealPeers, RefreshOfAGroupOfStockServersShowsEveryPlayer)
{
    // darkplaces with three bots and quakespasm with two connected clients make one group.
    const std::string dp = need("darkplaces-server"), qs = need("quakespasm"), fteqcc = need("fteqcc");
    if (dp.empty() || qs.empty() || fteqcc.empty())
        GTEST_SKIP() << "darkplaces-server, quakespasm or fteqcc is not installed";
    auto darkplaces = startDarkplaces(dp, fteqcc, {"+set", "bots", "3", "+maxplayers", "8"});
    ASSERT_TRUE(darkplaces->error.empty()) << darkplaces->error;
    auto spasm = startQuakespasm(qs, fteqcc, {});
    ASSERT_TRUE(spasm->error.empty()) << spasm->error;
    NetQuakeClient a, b;
    std::string error;
    const platform::Ipv4Endpoint at{platform::ipv4(127, 0, 0, 1), spasm->port};
    ASSERT_TRUE(a.connect(at, platform::ipv4(127, 0, 0, 2), "alpha", 4, 11, error)) << error;
    ASSERT_TRUE(b.connect(at, platform::ipv4(127, 0, 0, 3), "beta", 1, 2, error)) << error;
    // Each server must report at least two players before the refresh. darkplaces counts its three
    // bots, and quakespasm counts the two clients.
    for (std::uint16_t port : {darkplaces->port, spasm->port}) {
        std::unique_ptr<CQServer> s;
        for (int i = 0; i < 20 && (!s || s->players < 2); ++i) {
            std::this_thread::sleep_for(milliseconds(200));
            s = freshQuery(port);
        }
        ASSERT_TRUE(s && s->players >= 2);
    }
    TempFolder folder;
    const std::string path = folder.path() + "/stock.plx";
    {
        // The document is scoped so it is saved and released before the program reads the file.
        DocumentModel doc;
        auto group = std::make_unique<CQServerGroup>();
        group->name = "Stock";
        group->addAddress(platform::ipv4(127, 0, 0, 1), darkplaces->port, true, kQuake);
        group->addAddress(platform::ipv4(127, 0, 0, 1), spasm->port, true, kQuake);
        doc.groups.push_back(std::move(group));
        // saveDocumentFile is asserted to return -1 when the save works.
        ASSERT_EQ(saveDocumentFile(path, doc), -1);
    }
    // Two refreshes in a row, so the second meets both servers' rate limits right after the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int code = -1;
        std::string json = runCli("refresh " + path + " --json", code);
        EXPECT_EQ(code, 0) << json;
        // Both servers complete, three bot rows from darkplaces, and two address rows from
        // quakespasm.
        EXPECT_EQ(countOf(json, "\"complete\":true"), "2") << json;
        EXPECT_EQ(countOf(json, "\"address\":\"botclient\""), "3") << json;
        EXPECT_EQ(countOf(json, "\"address\":\"127.000.000.00"), "2") << json;
    }
}
