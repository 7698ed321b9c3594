// pellix-cli's commands against the fake peers, run in process and as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "browser/cli/cli.h"
#include "browser/cli/output.h"
#include "browser/net/game_query.h"
#include "tests/browser/cli/json_check.h"
#include "tests/browser/cli/terminal_check.h"
#include "tests/fuzz/cli-text/text_fuzz_entry.h"
#include "ost_version.h"
#include "tests/peers/gameservers/fake_game_server.h"
#include "tests/peers/gameservers/fake_server_farm.h"
#include "tests/peers/http/local_http_server.h"

using namespace pellix;
using namespace peers;
using cli::jsonString;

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
        UsageRow{{"query", "::1"}, 2, "'::1': IPv6 addresses are not supported"},
        UsageRow{{"query", "[::1]:26000"}, 2, "'[::1]:26000': IPv6 addresses are not supported"},
        UsageRow{{"query", "--\x1B]0;x\x07"}, 2, "unknown option --\\x1B]0;x\\x07"},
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
    EXPECT_EQ(status("query --help"), 0);
    EXPECT_EQ(status("--version"), 0);
    EXPECT_EQ(status("query --nope"), 2);
    EXPECT_EQ(status("query --timeout 100 --retries 1 127.0.0.1:9"), 1);
}

// Hosts that cannot be asked are reported one by one; the others are still asked, and
// --json stays one document with an entry per host, in argument order.
TEST(Cli, EachHostFailsAloneAndJsonStaysOneDocument)
{
    FakeServerConfig c;
    c.hostName = "good";
    FakeGameServer good(c);
    ASSERT_TRUE(good.start());
    const std::vector<std::string> hosts{"256.1.1.1",   local(good),         "::1",
                                         "[::1]:26000", "bad\n\x1B[31mhost", "127.0.0.1:99999"};
    for (bool json : {true, false}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> args{"query", "--timeout", "100", "--retries", "1"};
        if (json)
            args.push_back("--json");
        args.insert(args.end(), hosts.begin(), hosts.end());
        CliRun r = runCli(args);
        EXPECT_EQ(r.code, cli::kExitUsage);  // the worst of the hosts: bad arguments
        for (const char* message :
             {"pellix-cli: cannot resolve '256.1.1.1'\n", "pellix-cli: '::1': IPv6 addresses are not supported\n",
              "pellix-cli: '[::1]:26000': IPv6 addresses are not supported\n",
              "pellix-cli: cannot resolve 'bad\\x0A\\x1B[31mhost'\n", "pellix-cli: bad port in '127.0.0.1:99999'\n"})
            EXPECT_NE(r.err.find(message), std::string::npos) << message << r.err;
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos);
        EXPECT_EQ(r.out.find('\x1B'), std::string::npos);
        if (json) {
            EXPECT_TRUE(jsoncheck::isOneJsonDocument(r.out)) << r.out;
            std::size_t entries = 0;
            for (std::size_t at = 0; (at = r.out.find("{\"address\":", at)) != std::string::npos; ++at)
                ++entries;
            EXPECT_EQ(entries, hosts.size());
            const std::size_t first = r.out.find("\"error\":\"cannot resolve '256.1.1.1'\"");
            const std::size_t answered = r.out.find("\"name\":\"good\"");
            const std::size_t ipv6 = r.out.find("\"error\":\"'::1': IPv6 addresses are not supported\"");
            EXPECT_NE(first, std::string::npos);
            EXPECT_NE(answered, std::string::npos);
            EXPECT_NE(ipv6, std::string::npos);
            EXPECT_LT(first, answered);
            EXPECT_LT(answered, ipv6);
        } else {
            EXPECT_NE(r.out.find("name:    good"), std::string::npos) << r.out;
        }
    }
}

TEST(Cli, JsonStringsAreValidWhateverTheBytes)
{
    for (std::string bytes : {std::string("plain"), std::string("\xFF\xFEx"), std::string("\xC2\x9B[31m"),
                              std::string("\x7F\x1B"), std::string("\xE2\x82"), std::string("caf\xC3\xA9")}) {
        const std::string literal = cli::jsonString(bytes);
        EXPECT_TRUE(jsoncheck::isOneJsonDocument(literal)) << literal;
        EXPECT_EQ(literal.find('\x1B'), std::string::npos);
        EXPECT_EQ(literal.find("\xC2\x9B"), std::string::npos);
    }
    EXPECT_EQ(cli::jsonString("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
    EXPECT_EQ(cli::terminalText("a\tb\x1B[2J\xC2\x9B"
                                "c\n"),
              "a\\x09b\\x1B[2J\\x9Bc\\x0A");
    EXPECT_EQ(cli::terminalText("two\nlines\r", true), "two\nlines\\x0D");
}

// Overlong forms could spell a control character (E0 80 9B is ESC), surrogates and code
// points past U+10FFFF are no characters: each byte is shown as a number.
TEST(Cli, OverlongAndSurrogateFormsAreNotTakenAsUtf8)
{
    const std::vector<std::pair<std::string, std::string>> rows{
        {"\xE0\x80\x9B", "\\xE0\\x80\\x9B"},
        {"\xC0\x9B", "\\xC0\\x9B"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF0\x80\x80\x9B", "\\xF0\\x80\\x80\\x9B"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"\xE0\xA0\x80", "\xE0\xA0\x80"},  // U+0800, the first three-byte character
    };
    for (const auto& [bytes, shown] : rows) {
        EXPECT_EQ(cli::terminalText(bytes), shown);
        EXPECT_EQ(terminalcheck::problemIn(cli::terminalText(bytes, true)), "");
        EXPECT_TRUE(jsoncheck::isOneJsonDocument(cli::jsonString(bytes)));
    }
    // The input the fuzzer found: an overlong control character among Quake text.
    const std::string found("namJ\rmJ\xCA\n\xFF\x9B\xC2\x9B\xE0\x80\n\xFF\x9B\xC2\x9B\xE0\x80\x82\xAE%cc\xE2"
                            "f\xC3\x82\"");
    for (bool keepLines : {false, true})
        for (const std::string& text : {cli::peerText(found, keepLines), cli::terminalText(found, keepLines)})
            EXPECT_EQ(terminalcheck::problemIn(text), "") << text;
}

// Hostile bytes as a server, master, web list or agent may send them: what the terminal
// gets is UTF-8 without a control character or a direction mark, and JSON stays valid.
TEST(Cli, HostileBytesReachNeitherTerminalNorJsonRaw)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::string peerLine;   // peerText, one line
        std::string peerLines;  // peerText, lines kept
        std::string terminal;   // terminalText of the bytes as they are
    };
    const std::vector<Row> rows{
        {"screen clear", "\x1B[2J", "9[2J", "9[2J", "\\x1B[2J"},
        {"title change", "\x1B]0;owned\x07", "9]0;owned ", "9]0;owned ", "\\x1B]0;owned\\x07"},
        {"bell and raw 0xFF", "\x07\xFF", " <", " <", "\\x07\\xFF"},
        {"raw C1 CSI",
         "\x9B"
         "31m",
         "931m", "931m", "\\x9B31m"},
        {"C1 CSI as UTF-8",
         "\xC2\x9B"
         "31m",
         "B931m", "B931m", "\\x9B31m"},
        {"carriage return over the line", "ok\rbad", "ok bad", "ok\nbad", "ok\\x0Dbad"},
        {"CR LF line ends", "a\r\nb\r\n", "a  b  ", "a\nb\n", "a\\x0D\\x0Ab\\x0D\\x0A"},
        {"right-to-left override", "x\xE2\x80\xAEtxt.exe", "xb(.txt.exe", "xb(.txt.exe", "x\\u{202E}txt.exe"},
        {"zero byte and DEL", std::string("a\0b\x7F", 4), "a b ", "a b ", "a\\x00b\\x7F"},
        {"cut UTF-8 sequence", "\xE2\x82", "b)", "b)", "\\xE2\\x82"},
        {"plain Quake text",
         "\xC1rena \x90"
         "1\x91",
         "Arena [1]", "Arena [1]", "\\xC1rena \\x901\\x91"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(cli::peerText(row.bytes), row.peerLine);
        EXPECT_EQ(cli::peerText(row.bytes, true), row.peerLines);
        EXPECT_EQ(cli::terminalText(row.bytes), row.terminal);
        for (const std::string& shown : {cli::peerText(row.bytes), cli::peerText(row.bytes, true),
                                         cli::terminalText(row.bytes), cli::terminalText(row.bytes, true)})
            EXPECT_EQ(terminalcheck::problemIn(shown), "") << shown;
        const std::string literal = cli::peerJson(row.bytes);
        EXPECT_TRUE(jsoncheck::isOneJsonDocument(literal)) << literal;
        EXPECT_EQ(terminalcheck::problemIn(literal), "") << literal;
        fuzz::fuzzCliTextInput(reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size());
    }
    const std::string seed = fuzz::cliTextSeed();
    fuzz::fuzzCliTextInput(reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size());
    EXPECT_EQ(cli::terminalText("caf\xC3\xA9 \xF0\x9F\x98\x80"), "caf\xC3\xA9 \xF0\x9F\x98\x80");  // text stays
}

// A master that answers with an error text full of terminal controls: the message says
// what came, escaped, in text and in --json runs alike.
TEST(Cli, MasterErrorReplyIsEscaped)
{
    FakeServerConfig c;
    c.game = FakeGame::Master;
    c.behaviour.fixedReply = packetOf("\xFF\xFF\xFF\xFFn\n\x1B]0;owned\x07\x1B[2J\xFF\x9B\rgone");
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    for (bool json : {false, true}) {
        std::vector<std::string> args{"master", "--timeout", "200", local(m)};
        if (json)
            args.insert(args.begin() + 1, "--json");
        CliRun r = runCli(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(terminalcheck::problemIn(r.err), "") << r.err;
        EXPECT_NE(r.err.find("Error getting master server list from " + local(m) + ":\n\n"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("9]0;owned 9[2J<9\ngone"), std::string::npos) << r.err;
    }
}

// A server that drips out its rules for ever ends with what it sent within the query's
// budget; the answer is printed, marked incomplete, and the exit status stays 0.
TEST(Cli, DripFeedingServerEndsWithinItsBudget)
{
    FakeServerConfig c;
    c.hostName = "drip";
    c.rules = {{"a", "1"}};
    c.behaviour.endlessRules = true;
    c.behaviour.dripMs = 400;
    FakeGameServer s(c);
    ASSERT_TRUE(s.start());
    const auto start = std::chrono::steady_clock::now();
    CliRun r = runCli({"query", "--retries", "1", "--timeout", "500", local(s)});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kQueryBudgetFactor * 500 + 600));
    EXPECT_EQ(r.code, cli::kExitOk);
    EXPECT_NE(r.out.find("name:    drip"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("rules:"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  incomplete: not every rule and player came"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(local(s) + ": answer incomplete (cut short by the query's time)"), std::string::npos) << r.err;
}

// Players whose records never came are not printed as blank players; the server answered,
// so it is shown with what came, marked incomplete ("complete": false), exit status 0.
TEST(Cli, PlayersThatNeverAnsweredAreNotShown)
{
    FakeServerConfig c;
    FakePlayer p;
    p.name = "here";
    c.players = {p, p};
    c.players[1].name = "silent";
    c.behaviour.silentPlayers = {1};
    FakeGameServer s(c);
    ASSERT_TRUE(s.start());
    CliRun r = runCli({"query", "--json", "--timeout", "100", "--retries", "1", local(s)});
    EXPECT_EQ(r.code, cli::kExitOk);
    EXPECT_TRUE(jsoncheck::isOneJsonDocument(r.out)) << r.out;
    EXPECT_EQ(r.out.find("\"name\":\"\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"responded\":true"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"complete\":false"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"name\":\"here\""), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("silent"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(local(s) + ": answer incomplete"), std::string::npos) << r.err;
    // A whole answer says so too.
    c.behaviour.silentPlayers.clear();
    FakeGameServer whole(c);
    ASSERT_TRUE(whole.start());
    r = runCli({"query", "--json", local(whole)});
    EXPECT_EQ(r.code, cli::kExitOk);
    EXPECT_NE(r.out.find("\"complete\":true"), std::string::npos) << r.out;
}

// Masters of the three kinds, named by address or by host name ("localhost" only), their
// lists read whole.
TEST(Cli, MastersOfEveryKindAndByName)
{
    struct Case {
        FakeGame game;
        std::vector<std::string> options;
    };
    for (const Case& k : {Case{FakeGame::Master, {}}, Case{FakeGame::Quake2Master, {"--game", "quake2"}},
                          Case{FakeGame::GetserversMaster, {"--game", "quake"}}}) {
        SCOPED_TRACE(int(k.game));
        FakeServerConfig c;
        c.game = k.game;
        c.masterList = {{platform::ipv4(10, 0, 0, 9), 27500},
                        {platform::ipv4(10, 0, 0, 10), 27501},
                        {platform::ipv4(10, 0, 0, 11), 27502}};
        c.masterRecordsPerDatagram = 2;  // two datagrams
        FakeGameServer m(c);
        ASSERT_TRUE(m.start());
        std::vector<std::string> args = {"master"};
        args.insert(args.end(), k.options.begin(), k.options.end());
        args.push_back("localhost:" + std::to_string(m.port()));
        CliRun r = runCli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "10.0.0.9:27500\n10.0.0.10:27501\n10.0.0.11:27502\n");
    }
    // A master of the wrong kind answers nothing the program takes.
    FakeServerConfig c;
    c.game = FakeGame::Quake2Master;
    FakeGameServer q2(c);
    ASSERT_TRUE(q2.start());
    CliRun r = runCli({"master", "--timeout", "100", local(q2)});
    EXPECT_EQ(r.code, cli::kExitNoResponse);
    // Text that is no master address never reaches the resolver.
    r = runCli({"master", "bad name!:27000"});
    EXPECT_EQ(r.code, cli::kExitUsage);
    EXPECT_NE(r.err.find("is not a master address"), std::string::npos) << r.err;
}

TEST(Cli, CommandHelpAndVersion)
{
    for (std::string command : {"query", "master", "scan-url", "refresh", "rebuild", "join", "agent"}) {
        SCOPED_TRACE(command);
        CliRun r = runCli({command, "--help"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out.rfind("usage: pellix-cli " + command + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.out.find("pellix-cli master", 1), command == "master" ? 7u : std::string::npos) << r.out;
        EXPECT_TRUE(r.err.empty()) << r.err;
    }
    EXPECT_NE(runCli({"query", "--help"}).out.find("GAME is quake"), std::string::npos);
    CliRun r = runCli({"--version"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, std::string("pellix-cli ") + ost::version::kText + "\n");
}

// Hosts that answer late, never or twice come out in the order of the arguments, with
// one worker or with many.
TEST(Cli, ParallelQueryKeepsTheOrderOfTheArguments)
{
    auto config = [](const std::string& name, int delayMs, bool duplicate, int dropFirst) {
        FakeServerConfig c;
        c.hostName = name;
        c.behaviour.delayMs = delayMs;
        c.behaviour.duplicate = duplicate;
        c.behaviour.dropFirst = dropFirst;
        return c;
    };
    FakeGameServer late(config("late", 250, false, 0)), never(config("never", 0, false, 1000000)),
        twice(config("twice", 0, true, 0)), quick(config("quick", 0, false, 0)), later(config("later", 120, false, 0));
    for (FakeGameServer* s : {&late, &never, &twice, &quick, &later})
        ASSERT_TRUE(s->start());
    for (const char* threads : {"1", "3", "20"}) {
        SCOPED_TRACE(threads);
        CliRun r = runCli({"query", "--json", "--timeout", "400", "--retries", "1", "--threads", threads, local(late),
                           local(never), local(twice), local(quick), local(later)});
        EXPECT_EQ(r.code, cli::kExitNoResponse);
        EXPECT_TRUE(jsoncheck::isOneJsonDocument(r.out)) << r.out;
        std::vector<std::size_t> at{r.out.find("\"name\":\"late\""),
                                    r.out.find(jsonString(local(never)) + ",\"game\":\"quake\",\"responded\":false"),
                                    r.out.find("\"name\":\"twice\""), r.out.find("\"name\":\"quick\""),
                                    r.out.find("\"name\":\"later\"")};
        for (std::size_t i = 0; i < at.size(); ++i) {
            EXPECT_NE(at[i], std::string::npos) << i << r.out;
            if (i) {
                EXPECT_LT(at[i - 1], at[i]) << i << r.out;
            }
        }
        EXPECT_NE(r.err.find(local(never) + ": no response"), std::string::npos) << r.err;
    }
}

// 100 hosts of which half never answer: with 20 workers the query ends within attempts x
// wait x ceil(100 / 20), plus a margin, and every answering host is in the document.
TEST(Cli, HundredHostsHalfSilentEndWithinTheirBound)
{
    FarmConfig farm;
    farm.game = FakeGame::QuakeWorld;
    farm.count = 50;
    FakeServerFarm answering(farm);
    ASSERT_TRUE(answering.start());
    std::vector<platform::UdpSocket> silent(50);
    std::vector<std::string> args{"query", "--game", "quakeworld", "--json", "--timeout", "200", "--retries", "2"};
    const auto endpoints = answering.endpoints();
    for (std::size_t i = 0; i < silent.size(); ++i) {
        ASSERT_TRUE(silent[i].open({platform::ipv4(127, 0, 0, 1), 0}));
        args.push_back("127.0.0.1:" + std::to_string(endpoints[i].port));
        args.push_back("127.0.0.1:" + std::to_string(silent[i].localEndpoint().port));
    }
    const auto start = std::chrono::steady_clock::now();
    CliRun r = runCli(args);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2 * 200 * 5 + 1500));
    EXPECT_EQ(r.code, cli::kExitNoResponse);
    EXPECT_TRUE(jsoncheck::isOneJsonDocument(r.out));
    std::size_t answered = 0, silentOnes = 0;
    for (std::size_t at = 0; (at = r.out.find("\"responded\":true", at)) != std::string::npos; ++at)
        ++answered;
    for (std::size_t at = 0; (at = r.out.find("\"responded\":false", at)) != std::string::npos; ++at)
        ++silentOnes;
    EXPECT_EQ(answered, 50u);
    EXPECT_EQ(silentOnes, 50u);
}
