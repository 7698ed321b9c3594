// pellix-cli's commands against the fake peers, run in process and as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "browser/cli/cli.h"
#include "browser/cli/output.h"
#include "tests/peers/gameservers/fake_game_server.h"
#include "tests/peers/http/local_http_server.h"

using namespace pellix;
using namespace peers;

namespace {

struct CliRun {
    int code;
    std::string out, err;
};

CliRun runCli(std::vector<std::string> args)
{
    std::ostringstream out, err;
    int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}

std::string local(const FakeGameServer& s) { return "127.0.0.1:" + std::to_string(s.port()); }

FakeServerConfig quakeWorldServer()
{
    FakeServerConfig c;
    c.game = FakeGame::QuakeWorld;
    c.hostName = "\xC1rena \"quoted\"";
    c.map = "dm6";
    c.rules = {{"*version", "MVDSV 0.35"}};
    FakePlayer p;
    p.name = "\x12\xE2ob";
    p.skin = "";
    p.top = 4;
    p.bottom = 11;
    p.frags = 17;
    p.userId = 3;
    c.players = {p};
    return c;
}

}  // namespace

TEST(Cli, QueryPrintsNameMapPlayersRulesAndPlayers)
{
    FakeGameServer s(quakeWorldServer());
    ASSERT_TRUE(s.start());
    CliRun r = runCli({"query", "--game", "quakeworld", local(s)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("name:    Arena \"quoted\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("map:     dm6"), std::string::npos);
    EXPECT_NE(r.out.find("players: 1/16"), std::string::npos);
    EXPECT_NE(r.out.find("*version = MVDSV 0.35"), std::string::npos);
    EXPECT_NE(r.out.find("4/11"), std::string::npos);
    EXPECT_NE(r.out.find("0bob"), std::string::npos);
}

TEST(Cli, QueryJsonEscapesAndTranslates)
{
    FakeGameServer s(quakeWorldServer());
    ASSERT_TRUE(s.start());
    CliRun r = runCli({"query", "--json", "--game", "qw", local(s)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.substr(0, 2), "[{");
    EXPECT_NE(r.out.find("\"name\":\"Arena \\\"quoted\\\"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"0bob\",\"frags\":17"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"skin\":\"\""), std::string::npos);
}

// A Quake player's address is the server's text too: anything but a dotted address is
// kept as sent, and must reach JSON and the terminal as UTF-8 like the names.
TEST(Cli, QuakePlayerAddressTextIsShownAsDisplayText)
{
    FakeServerConfig c;
    FakePlayer bot;
    bot.name = "bot";
    bot.address = "\x90lan\x91 \xE9:0";
    FakePlayer human;
    human.name = "human";
    human.address = "10.0.0.7:27001";
    c.players = {bot, human};
    FakeGameServer s(c);
    ASSERT_TRUE(s.start());
    CliRun r = runCli({"query", "--json", local(s)});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("\"address\":\"[lan] i\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"address\":\"010.000.000.007\""), std::string::npos) << r.out;
    r = runCli({"query", local(s)});
    EXPECT_NE(r.out.find("  [lan] i\n"), std::string::npos) << r.out;
}

TEST(Cli, SeveralServersAndOneSilent)
{
    FakeServerConfig q;
    q.hostName = "nq";
    FakeGameServer a(q);
    FakeServerConfig silent;
    silent.behaviour.dropFirst = 1000;
    FakeGameServer b(silent);
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    CliRun r = runCli({"query", "--timeout", "100", "--retries", "1", local(a), local(b)});
    EXPECT_EQ(r.code, cli::kExitNoResponse);
    EXPECT_NE(r.out.find("name:    nq"), std::string::npos);
    EXPECT_NE(r.err.find(local(b) + ": no response"), std::string::npos) << r.err;
}

struct UsageRow {
    std::vector<std::string> args;
    int code;
    const char* message;
};

class CliUsage : public testing::TestWithParam<UsageRow> {};

TEST_P(CliUsage, ClearErrors)
{
    CliRun r = runCli(GetParam().args);
    EXPECT_EQ(r.code, GetParam().code);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CliUsage,
    testing::Values(
        UsageRow{{}, 2, "no command given"}, UsageRow{{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        UsageRow{{"query"}, 2, "at least one HOST"}, UsageRow{{"query", "--game", "doom", "x"}, 2, "--game takes"},
        UsageRow{{"query", "--game"}, 2, "--game takes"}, UsageRow{{"query", "127.0.0.1:99999"}, 2, "bad port"},
        UsageRow{{"query", "127.0.0.1:"}, 2, "bad port"},
        UsageRow{{"query", "--timeout", "5", "127.0.0.1"}, 2, "--timeout takes"},
        UsageRow{{"query", "--bogus", "127.0.0.1"}, 2, "unknown option --bogus"},
        UsageRow{{"query", "no-such-host.invalid"}, 1, "cannot resolve 'no-such-host.invalid'"},
        UsageRow{{"master"}, 2, "exactly one"}, UsageRow{{"scan-url", "ftp://127.0.0.1/x"}, 2, "not an http URL"}));

TEST(Cli, MasterListsAddresses)
{
    FakeServerConfig c;
    c.game = FakeGame::Master;
    c.masterList = {{platform::ipv4(10, 0, 0, 9), 27500}, {platform::ipv4(10, 0, 0, 10), 27501}};
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    CliRun r = runCli({"master", local(m)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "10.0.0.9:27500\n10.0.0.10:27501\n");
    r = runCli({"master", "--json", local(m)});
    EXPECT_EQ(r.out, "[\"10.0.0.9:27500\",\"10.0.0.10:27501\"]\n");
}

TEST(Cli, SilentMasterExplains)
{
    FakeServerConfig c;
    c.game = FakeGame::Master;
    c.behaviour.dropFirst = 1000;
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    CliRun r = runCli({"master", "--timeout", "100", local(m)});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Error getting master server list from " + local(m) + ":\n\nNo response."), std::string::npos)
        << r.err;
}

TEST(Cli, ScanUrlPrintsWhatAPageYields)
{
    LocalHttpServer http;
    ASSERT_TRUE(http.start());
    http.setPage("/q2.txt", {200, "10.2.2.2\n10.2.2.3:27911\n"});
    CliRun r = runCli({"scan-url", "--game", "quake2", http.url("/q2.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "10.2.2.2:27910\n10.2.2.3:27911\n");
    r = runCli({"scan-url", http.url("/nothing-here")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("404"), std::string::npos) << r.err;
}

TEST(CliProgram, ExitCodesOfTheRealProgram)
{
    auto status = [](const std::string& args) {
        int s = std::system((std::string(PELLIX_CLI) + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status("query --nope"), 2);
    EXPECT_EQ(status("query --timeout 100 --retries 1 127.0.0.1:9"), 1);
}
