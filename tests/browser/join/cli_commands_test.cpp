// pellix-cli join and agent, run in process against a fake game server, the test agent
// and a store in a temporary XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "browser/cli/agent_command.h"
#include "browser/cli/cli.h"
#include "browser/cli/join_command.h"
#include "browser/model/server_prefs_store.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "tests/browser/cli/terminal_check.h"
#include "tests/browser/join/agent_fixture.h"
#include "tests/peers/gameservers/fake_game_server.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

using namespace std::chrono_literals;

// The exit code and everything the command wrote to each stream.
struct CliRun {
    int code;
    std::string out, err;
};

// Runs the CLI in process with string streams, so the tests can compare the output exactly.
CliRun run(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    int code = cli::run(args, out, err);
    return {code, out.str(), err.str()};
}

class AgentCommand : public test::AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // The store lives under the temporary folder, so the tests never touch the user's real
        // settings.
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        // The password comes only from this variable or a prompt; PasswordNeverFromTheCommandLine
        // shows that options for it are refused.
        setenv("PELLIX_AGENT_PASSWORD", "adminpw", 1);
    }
    void TearDown() override
    {
        // Both variables are removed so that later fixtures do not inherit them.
        unsetenv("PELLIX_AGENT_PASSWORD");
        unsetenv("XDG_CONFIG_HOME");
    }
    // Gives a short timeout and two retries, so the silent-agent case in ErrorsAreTheAgentsTexts
    // finishes quickly. The agent's own port is passed apart from the server address.
    CliRun agentRun(const std::string& what, const std::string& user = "admin")
    {
        return run({"agent", "--user", user, "--agent-port", std::to_string(agent.port()), "--timeout", "200",
                    "--retries", "2", "127.0.0.1:26000", what});
    }
    platform::testing::TempFolder folder;
};

TEST_F(AgentCommand, EveryReportOfTheAgent)
{
    CliRun status = agentRun("status");
    ASSERT_EQ(status.code, 0) << status.err;
    // Rights are shown as eight uppercase hex digits.
    EXPECT_NE(status.out.find("user admin  rights 0xFFFFFFFF"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("26000  running  auto start no"), std::string::npos) << status.out;

    CliRun console = agentRun("console");
    ASSERT_EQ(console.code, 0) << console.err;
    EXPECT_EQ(console.out, "]status\nmap: e1m1\nplayers: 3\nBob entered the game\nBob: hi\n\n");

    CliRun ports = agentRun("ports");
    ASSERT_EQ(ports.code, 0) << ports.err;
    // A stop time that is not set is shown as "not used".
    EXPECT_NE(ports.out.find("27500  stopped  auto start no  start at 06:00  stop at not used"), std::string::npos)
        << ports.out;

    CliRun users = agentRun("users");
    ASSERT_EQ(users.code, 0) << users.err;
    EXPECT_NE(users.out.find("bob  admin no  rights 0x00000204  ports 27500 27501\n"), std::string::npos) << users.out;
    EXPECT_NE(users.out.find("admin  admin yes"), std::string::npos);

    CliRun vitals = agentRun("vitals");
    ASSERT_EQ(vitals.code, 0) << vitals.err;
    // 131072 of 524288 KB available is 25%.
    EXPECT_NE(vitals.out.find("memory 524288 KB, available 131072 KB (25% available)"), std::string::npos);
    EXPECT_NE(vitals.out.find("cpu 1  Unknown"), std::string::npos);

    CliRun info = agentRun("sysinfo");
    ASSERT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.out.find("system Windows NT Server 5.0 build 2195"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("computer FRAGHOST"), std::string::npos);
    EXPECT_NE(info.out.find("mmx Yes"), std::string::npos);
    EXPECT_NE(info.out.find("version Model 10 Stepping 3"), std::string::npos);

    // Each run logged on and off again.
    EXPECT_TRUE(agent.loggedOnUser(loopback).empty());
    // Six runs, one logon each.
    EXPECT_EQ(agent.requestsOf(kCmdLogon), 6);
}

TEST_F(AgentCommand, LastFiveLinesOnly)
{
    // With --last, and without --timeout or --retries, only the console's closing line and the
    // empty line after it come out.
    CliRun console = run({"agent", "--user", "admin", "--agent-port", std::to_string(agent.port()), "--last",
                          "127.0.0.1:26000", "console"});
    ASSERT_EQ(console.code, 0) << console.err;
    EXPECT_EQ(console.out, "Bob: hi\n\n");
}

TEST_F(AgentCommand, ErrorsAreTheAgentsTexts)
{
    CliRun denied = agentRun("sysinfo", "bob");
    EXPECT_EQ(denied.code, 1);
    // Exit code 1 carries the agent's own error text, and a wrong password gives the same text as
    // a missing right.
    EXPECT_EQ(denied.err, "pellix-cli: Tolvane Error: Access denied.\n");  // bob's password is not adminpw

    // With bob's real password, logging on succeeds, so the failure on the next line comes from
    // his rights: they allow vitals but not sysinfo.
    setenv("PELLIX_AGENT_PASSWORD", "bobpw", 1);
    CliRun noRight = agentRun("sysinfo", "bob");
    EXPECT_EQ(noRight.code, 1);
    EXPECT_EQ(noRight.err, "pellix-cli: Tolvane Error: Access denied.\n");
    CliRun ok = agentRun("vitals", "bob");
    EXPECT_EQ(ok.code, 0) << ok.err;

    peers::AgentBehaviour silent;
    // The agent drops far more requests than two retries send, so the command reports that no
    // response came.
    silent.ignoreNext = 1000;
    agent.setBehaviour(silent);
    CliRun none = agentRun("status");
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err, "pellix-cli: Tolvane Error: No response.\n");
}

// An agent whose texts carry terminal controls: user names, console lines with CR, the
// command line and the system facts all reach the terminal through the Quake text table.
peers::AgentConfig hostileAgentConfig()
{
    peers::AgentConfig c = test::standardAgentConfig();
    // A user name with an OSC title sequence, a BEL and a 0xFF byte.
    c.users.push_back({"\x1B]0;owned\x07\xFFmallory", "pw", 0x006, {26000}});
    // The console lines hold CR, CSI, BEL and the single-byte C1 CSI. The literal is split after
    // "\x9B" so that "31" is not read as more hex digits of that escape.
    c.console = {"]status\r\n", "over\rwritten\n", "\x1B[2Jclear\n", "bell\x07\n",
                 "\x9B"
                 "31mred\n"};
    c.ports[0].commandLine = "quake.exe \x1B]2;title\x07";
    c.systemText = "HOST\x1B[31m\nCPU\r\xFF";
    return c;
}

class HostileAgentCommand : public test::AgentFixture {
protected:
    // Hands the hostile configuration to the fixture in place of the standard one.
    HostileAgentCommand() : AgentFixture(hostileAgentConfig()) {}
    void SetUp() override
    {
        AgentFixture::SetUp();
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        setenv("PELLIX_AGENT_PASSWORD", "adminpw", 1);
    }
    void TearDown() override
    {
        unsetenv("PELLIX_AGENT_PASSWORD");
        unsetenv("XDG_CONFIG_HOME");
    }
    platform::testing::TempFolder folder;
};

TEST_F(HostileAgentCommand, AgentTextsReachTheTerminalTranslated)
{
    struct Row {
        const char* what;
        // In the expected texts, ESC and 0x9B become '9', BEL becomes a space and 0xFF becomes
        // '<'. A lone CR becomes a newline, and CR LF becomes a single newline.
        const char* shows;
    } rows[] = {
        {"users", "9]0;owned <mallory  admin no"},
        {"console", "]status\nover\nwritten\n9[2Jclear\nbell \n931mred\n"},
        {"status", "quake.exe 9]2;title "},
        {"sysinfo", "computer HOST9[31m\nprocessor CPU <\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CliRun r = run({"agent", "--user", "admin", "--agent-port", std::to_string(agent.port()), "--timeout", "200",
                        "127.0.0.1:26000", row.what});
        ASSERT_EQ(r.code, 0) << r.err;
        // problemIn returns an empty text when no terminal control is left in the stream.
        EXPECT_EQ(terminalcheck::problemIn(r.out), "") << r.out;
        EXPECT_EQ(terminalcheck::problemIn(r.err), "") << r.err;
        EXPECT_NE(r.out.find(row.shows), std::string::npos) << r.out;
    }
}

TEST_F(AgentCommand, PasswordNeverFromTheCommandLine)
{
    // Both forms of the option end with exit code 2 and an error that names the variable.
    for (const char* option : {"--password", "--password=adminpw"}) {
        CliRun r = run({"agent", "--user", "admin", option, "adminpw", "127.0.0.1", "status"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("PELLIX_AGENT_PASSWORD"), std::string::npos);
    }
    // The refusal happens before any request reaches the agent.
    EXPECT_EQ(agent.requests().size(), 0u);
}

TEST_F(AgentCommand, PasswordFromThePromptWhenTheVariableIsUnset)
{
    unsetenv("PELLIX_AGENT_PASSWORD");
    std::string asked;
    std::ostringstream out, err;
    // With the variable unset, the function given as the fourth argument is asked for the
    // password, with a prompt that names the user.
    int code = cli::runAgent(
        {"agent", "--user", "viewer", "--agent-port", std::to_string(agent.port()), "127.0.0.1", "console"}, out, err,
        [&](const std::string& prompt) -> std::optional<std::string> {
            asked = prompt;
            return std::string("look");
        });
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_EQ(asked, "Password for viewer: ");
    EXPECT_NE(out.str().find("Bob: hi"), std::string::npos);

    std::ostringstream out2, err2;
    code = cli::runAgent(
        {"agent", "--user", "viewer", "--agent-port", std::to_string(agent.port()), "127.0.0.1", "console"}, out2, err2,
        [](const std::string&) { return std::optional<std::string>(); });
    EXPECT_EQ(code, 2);
}

TEST_F(AgentCommand, ExistingLogonOfThisAddressIsLeftAlone)
{
    // A logon that already exists for this address is used as it is and not logged off afterwards.
    agent.logOn(loopback, "admin");
    ASSERT_EQ(agentRun("vitals").code, 0);
    EXPECT_EQ(agent.loggedOnUser(loopback), "admin");
    EXPECT_EQ(agent.requestsOf(kCmdLogoff), 0);
}

// A game folder with a program that records how it was started, and a store that says
// where it is.
class JoinCommand : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
        unsetenv("DISPLAY");
        game = folder / "game";
        ASSERT_EQ(platform::makeDir(game), platform::kSuccess);
        ASSERT_EQ(platform::makeDir(game + "/id1"), platform::kSuccess);
        // The fake game writes each argument in brackets into started.part, then renames it, so
        // waitForStart never reads a half-written file.
        ASSERT_EQ(platform::writeFile(game + "/ostrand.exe",
                                      "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > started.part\n"
                                      "mv started.part started.txt\n"),
                  platform::kSuccess);
        ::chmod((game + "/ostrand.exe").c_str(), 0755);
        platform::Registry registry = platform::Registry::forCurrentUser();
        // The store points at the game folder and gives command line L0; the '|' reaches the
        // program as part of its argument.
        ASSERT_EQ(registry.setString("Software\\Ambrel\\Pellix\\Quake", "Directory", game), platform::kSuccess);
        ASSERT_EQ(registry.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L0", "ostrand.exe pellix|"),
                  platform::kSuccess);
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    std::unique_ptr<peers::FakeGameServer> server(const char* needpass)
    {
        peers::FakeServerConfig config;
        config.game = peers::FakeGame::Quake;
        // The needpass rule is set only when a value is given; a null value means the server sends
        // no such rule.
        if (needpass)
            config.rules = {{"needpass", needpass}};
        auto s = std::make_unique<peers::FakeGameServer>(config);
        EXPECT_TRUE(s->start());
        return s;
    }
    // Polls up to 500 times at 10 ms, about five seconds, and returns an empty text if the file
    // never appears.
    std::string waitForStart()
    {
        for (int i = 0; i < 500 && !platform::exists(game + "/started.txt"); ++i)
            std::this_thread::sleep_for(10ms);
        return platform::readFile(game + "/started.txt").value_or("");
    }

    platform::testing::TempFolder folder;
    std::string game;
};

TEST_F(JoinCommand, JoinsAsTheBrowserDoes)
{
    auto quake = server(nullptr);
    const std::string target = "127.0.0.1:" + std::to_string(quake->port());
    CliRun r = run({"join", target});
    ASSERT_EQ(r.code, 0) << r.err;
    // The command line printed is the stored one with "+exec Pellix.cfg" added after it.
    EXPECT_EQ(r.out, game + "/ostrand.exe pellix| +exec Pellix.cfg\n");
    EXPECT_EQ(waitForStart(), "[pellix|]\n[+exec]\n[Pellix.cfg]\n");
    auto script = platform::readFile(game + "/id1/Pellix.cfg").value_or("");
    // The script holds a port line and a connect line with the bare address.
    EXPECT_NE(script.find("\nport " + std::to_string(quake->port()) + "\n"), std::string::npos);
    EXPECT_NE(script.find("\nconnect 127.0.0.1\n"), std::string::npos);
}

TEST_F(JoinCommand, PrivateServerWithoutPasswordIsRefused)
{
    auto quake = server("1");
    CliRun r = run({"join", "127.0.0.1:" + std::to_string(quake->port())});
    // needpass 1 with no saved password stops the join with its own exit code, and no script is
    // written.
    EXPECT_EQ(r.code, cli::kExitJoinStopped);
    EXPECT_NE(r.err.find("You have selected a private Quake server that requires a password."), std::string::npos);
    EXPECT_FALSE(platform::exists(game + "/id1/Pellix.cfg"));
}

TEST_F(JoinCommand, ChosenCommandLineAndGamePreference)
{
    auto quake = server(nullptr);
    platform::Registry registry = platform::Registry::forCurrentUser();
    registry.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L1", "ostrand.exe pellix| -listen 4");
    ASSERT_EQ(saveServerPrefs(registry, quake->endpoint().address, quake->port(), ServerPrefs{"", "ctf", "", ""}),
              platform::kSuccess);
    CliRun r = run({"join", "--command-line", "1", "127.0.0.1:" + std::to_string(quake->port())});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(waitForStart(), "[pellix|]\n[-listen]\n[4]\n[-game]\n[ctf]\n[+exec]\n[Pellix.cfg]\n");
}

TEST_F(JoinCommand, SilentServerIsJoinedWithoutItsRules)
{
    // Even with no reply to the query, the join goes on and only a warning is printed.
    CliRun r = run({"join", "127.0.0.1:9"});  // discard port: nothing answers
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no response; joining without its rules"), std::string::npos);
    EXPECT_EQ(waitForStart(), "[pellix|]\n[+exec]\n[Pellix.cfg]\n");
}

TEST_F(JoinCommand, BadArguments)
{
    // Missing targets, unknown games, non-numeric command-line indexes and ports above 65535 all
    // end with exit code 2.
    EXPECT_EQ(run({"join"}).code, 2);
    EXPECT_EQ(run({"join", "--game", "doom", "127.0.0.1"}).code, 2);
    EXPECT_EQ(run({"join", "--command-line", "x", "127.0.0.1"}).code, 2);
    EXPECT_EQ(run({"join", "127.0.0.1:70000"}).code, 2);
    // IPv6 texts are named as such; what the arguments hold reaches the terminal escaped.
    for (std::string target : {"::1", "[::1]:26000"}) {
        CliRun r = run({"join", target});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find("'" + target + "': IPv6 addresses are not supported"), std::string::npos) << r.err;
    }
    // A name that cannot be resolved gives exit code 1, not 2, and its control bytes are printed
    // as \xNN escapes.
    CliRun r = run({"join", "bad\n\x1B]0;x\x07host"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot resolve 'bad\\x0A\\x1B]0;x\\x07host'"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pellix
