// The join's steps: command line, password check, the start of a real program, and the
// refusal while a "Launching Quake" window is on a real (virtual) X display.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "browser/join/game_command_line.h"
#include "browser/join/join_server.h"
#include "browser/model/cq_server.h"
#include "browser/model/server_prefs_store.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "platform/windows_x11.h"
#include "tests/browser/join/recording_join_sink.h"
#include "tests/browser/join/x11_test_window.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

using namespace std::chrono_literals;

// Each case puts a slash at the end of the folder, at the start of the name, at both or at
// neither. All four must give the same single-slash path, so a trailing or leading separator is
// never doubled.
TEST(JoinPath, OneSeparatorBetweenFolderAndName)
{
    EXPECT_EQ(JoinPath("/games/quake", "id1"), "/games/quake/id1");
    EXPECT_EQ(JoinPath("/games/quake/", "id1"), "/games/quake/id1");
    EXPECT_EQ(JoinPath("/games/quake", "/id1"), "/games/quake/id1");
    EXPECT_EQ(JoinPath("/games/quake/", "/id1"), "/games/quake/id1");
}

// One row of the command-line table. It holds the stored command lines, the game folder, the
// preferred game (empty for none), the index of the line to use and the exact string
// BuildGameCommandLine must return.
struct LineCase {
    const char* name;
    std::vector<std::string> lines;
    const char* folder;
    const char* game;
    int index;
    const char* expected;
};

class CommandLine : public testing::TestWithParam<LineCase> {};

// The settings and prefs are built fresh from the row and the whole line is compared. The order
// "-game X" before "+exec Pellix.cfg" is therefore part of what is checked.
TEST_P(CommandLine, IsBuiltFromFolderEntryAndPreferences)
{
    const LineCase& c = GetParam();
    GameSettings settings;
    settings.gameFolder = c.folder;
    settings.commandLines = c.lines;
    ServerPrefs prefs;
    prefs.game = c.game;
    EXPECT_EQ(BuildGameCommandLine(settings, prefs, c.index), c.expected);
}

// In every case the chosen line follows the folder and one slash. "-game X" is inserted only when
// the preference names a game. An index outside the list (5 with two lines, or -1) falls back to
// the first line. An empty list still gives the folder, a slash and the appended arguments. A line
// that already holds "+exec pellix.cfg" in any letter case gets no second one. Each instance is
// named by the row's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        LineCase{"seeded_quake",
                 {"ostrand.exe pellix|"},
                 "/games/quake",
                 "",
                 0,
                 "/games/quake/ostrand.exe pellix| +exec Pellix.cfg"},
        LineCase{"game_ctf",
                 {"ostrand.exe pellix|"},
                 "/games/quake",
                 "ctf",
                 0,
                 "/games/quake/ostrand.exe pellix| -game ctf +exec Pellix.cfg"},
        LineCase{"folder_with_separator",
                 {"ostrand.exe pellix|"},
                 "/games/quake/",
                 "",
                 0,
                 "/games/quake/ostrand.exe pellix| +exec Pellix.cfg"},
        LineCase{"index_past_the_end", {"first", "second"}, "/q", "", 5, "/q/first +exec Pellix.cfg"},
        LineCase{"negative_index", {"first", "second"}, "/q", "", -1, "/q/first +exec Pellix.cfg"},
        LineCase{"second_line", {"first", "second"}, "/q", "", 1, "/q/second +exec Pellix.cfg"},
        LineCase{"already_execs_lower", {"glvarn.exe +exec pellix.cfg"}, "/q", "", 0, "/q/glvarn.exe +exec pellix.cfg"},
        LineCase{"already_execs_mixed",
                 {"glvarn.exe +EXEC Pellix.CFG -x"},
                 "/q",
                 "",
                 0,
                 "/q/glvarn.exe +EXEC Pellix.CFG -x"},
        LineCase{"empty_list_with_game", {}, "/q", "ctf", 0, "/q/ -game ctf +exec Pellix.cfg"},
        LineCase{"empty_list", {}, "/q", "", 3, "/q/ +exec Pellix.cfg"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// One password case: the needpass rule value, whether the join is as observer, the stored player
// and observer passwords, and whether CheckPrivatePassword should let the join go on.
struct PasswordCase {
    const char* name;
    const char* needpass;  // nullptr: no rule
    bool observe;
    const char* player;
    const char* observer;
    bool accepted;
};

// The registry lives in a temporary folder and holds the server prefs that the check reads. The
// sink records any box the check shows.
class PrivatePassword : public testing::TestWithParam<PasswordCase> {
protected:
    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
    std::array<GameSettings, 4> games;
    test::RecordingJoinSink sink;
};

TEST_P(PrivatePassword, RefusesOnlyWhenTheNeededPasswordIsMissing)
{
    const PasswordCase& c = GetParam();
    const std::uint32_t ip = platform::ipv4(192, 168, 1, 9);
    CQServer server(ip, 27500, kQuakeWorld);
    if (c.needpass)
        server.rules.set("needpass", c.needpass);
    // The prefs are saved under the same address and port as the server, so the check finds the
    // passwords stored for this server.
    ASSERT_EQ(saveServerPrefs(registry, ip, 27500, ServerPrefs{"", "", c.player, c.observer}), platform::kSuccess);
    JoinContext ctx{registry, games, true, sink};
    // On refusal the check shows exactly one box with a fixed caption and text; on acceptance it
    // shows none.
    EXPECT_EQ(CheckPrivatePassword(ctx, server, c.observe), c.accepted);
    if (c.accepted) {
        EXPECT_TRUE(sink.boxes.empty());
    } else {
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].caption, "Pellix");
        EXPECT_EQ(sink.boxes[0].text,
                  "You have selected a private Quake server that requires a password.\n\nEdit this server's "
                  "properties and enter the private password.");
    }
}

// Read together, the cases treat needpass as bits. 1 needs a player password only when joining, 2
// needs an observer password only when observing, and 3 needs both. So observing under 3 with only
// a player password is refused. "0" and a value that is not a number never refuse.
INSTANTIATE_TEST_SUITE_P(Cases, PrivatePassword,
                         testing::Values(PasswordCase{"no_rule", nullptr, false, "", "", true},
                                         PasswordCase{"zero", "0", true, "", "", true},
                                         PasswordCase{"not_a_number", "yes", false, "", "", true},
                                         PasswordCase{"players_need_one", "1", false, "", "", false},
                                         PasswordCase{"players_need_one_stored", "1", false, "pw", "", true},
                                         PasswordCase{"players_need_one_observe", "1", true, "", "", true},
                                         PasswordCase{"spectators_need_one_observe", "2", true, "", "", false},
                                         PasswordCase{"spectators_need_one_stored", "2", true, "", "pw", true},
                                         PasswordCase{"spectators_need_one_join", "2", false, "", "", true},
                                         PasswordCase{"both_join_with_player", "3", false, "pw", "", true},
                                         PasswordCase{"both_observe_with_player_only", "3", true, "pw", "", false}),
                         [](const testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// A game folder with a program that records its arguments and working folder.
class Launch : public testing::Test {
protected:
    // The game folder's name holds a blank, so the tests see how paths with blanks are split. The
    // script writes its working folder and each argument in brackets to a ".part" file, then
    // renames it. Because of the rename, waitForStart never reads a half-written started.txt.
    void SetUp() override
    {
        game = folder / "my game";
        ASSERT_EQ(platform::makeDir(game), platform::kSuccess);
        ASSERT_EQ(platform::makeDir(game + "/id1"), platform::kSuccess);
        ASSERT_EQ(
            platform::writeFile(game + "/ostrand.exe",
                                "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > started.txt.part\n"
                                "mv started.txt.part started.txt\n"),
            platform::kSuccess);
        ::chmod((game + "/ostrand.exe").c_str(), 0755);
        // The seeded line is relative, so the program is looked up in gameFolder.
        games[kQuake].gameFolder = game;
        games[kQuake].commandLines = {"ostrand.exe pellix|"};
    }

    // Polls up to 500 times at 10 ms, about 5 s, for started.txt. It returns an empty string when
    // the program never ran within that time.
    std::string waitForStart()
    {
        const std::string path = game + "/started.txt";
        for (int i = 0; i < 500 && !platform::exists(path); ++i)
            std::this_thread::sleep_for(10ms);
        return platform::readFile(path).value_or("");
    }

    platform::testing::TempFolder folder;
    std::string game;
    platform::Registry registry{folder / "registry"};
    std::array<GameSettings, 4> games;
    test::RecordingJoinSink sink;
};

// The first output line is the working folder, which shows the program runs inside the game
// folder. "pellix|" reaches it as one argument, and the "ctf" preference adds "-game ctf". The
// join also writes Pellix.cfg into the id1 subfolder.
TEST_F(Launch, JoinStartsTheCommandLineInTheGameFolder)
{
    // With DISPLAY unset the "Launching Quake" window check has no display to look at, so it
    // cannot refuse the start.
    unsetenv("DISPLAY");
    const std::uint32_t ip = platform::ipv4(10, 0, 0, 5);
    CQServer server(ip, 26000, kQuake);
    ASSERT_EQ(saveServerPrefs(registry, ip, 26000, ServerPrefs{"", "ctf", "", ""}), platform::kSuccess);
    JoinContext ctx{registry, games, false, sink};
    ASSERT_TRUE(JoinServer(ctx, server, false, 0));
    EXPECT_EQ(waitForStart(), game + "\n[pellix|]\n[-game]\n[ctf]\n[+exec]\n[Pellix.cfg]\n");
    EXPECT_TRUE(platform::exists(game + "/id1/Pellix.cfg"));
    EXPECT_TRUE(sink.boxes.empty());
}

// With the cancel flag already set, JoinServer returns false before writing the config or starting
// anything, and shows no box.
TEST_F(Launch, CancelledJoinWritesAndStartsNothing)
{
    unsetenv("DISPLAY");
    CQServer server(platform::ipv4(10, 0, 0, 5), 26000, kQuake);
    std::atomic<bool> cancelled{true};
    JoinContext ctx{registry, games, false, sink};
    ctx.cancelled = &cancelled;
    EXPECT_FALSE(JoinServer(ctx, server, false, 0));
    EXPECT_FALSE(platform::exists(game + "/id1/Pellix.cfg"));
    EXPECT_TRUE(sink.boxes.empty());
    // The pause gives a wrongly started program time to write started.txt before its absence is
    // checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(platform::exists(game + "/started.txt"));

    // The context is reused, so the second call differs from the first only in the flag.
    cancelled = false;  // the same join, not cancelled, goes through
    EXPECT_TRUE(JoinServer(ctx, server, false, 0));
    EXPECT_NE(waitForStart(), "");
}

// needpass 1 with no stored player password: the join is refused before the config is written or
// the program started.
TEST_F(Launch, RefusedJoinWritesAndStartsNothing)
{
    CQServer server(platform::ipv4(10, 0, 0, 5), 26000, kQuake);
    server.rules.set("needpass", "1");
    JoinContext ctx{registry, games, false, sink};
    EXPECT_FALSE(JoinServer(ctx, server, false, 0));
    EXPECT_FALSE(platform::exists(game + "/id1/Pellix.cfg"));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(platform::exists(game + "/started.txt"));
}

// A program that cannot be found leaves argv empty. LaunchGame then shows one "Launch Error" box
// with the full command line and the places searched: the game folder, PATH and /usr/games.
TEST_F(Launch, ProgramThatCannotStartIsReportedWithItsCommandLine)
{
    unsetenv("DISPLAY");
    games[kQuake].commandLines = {"missing.exe pellix|"};
    const GameCommand command = BuildGameCommand(games[kQuake], {}, 0);
    EXPECT_TRUE(command.argv.empty());
    EXPECT_FALSE(LaunchGame(sink, command, game));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Launch Error");
    EXPECT_EQ(sink.boxes[0].text, "Could not launch Quake with the following command line:\n\n" + game +
                                      "/missing.exe pellix| +exec Pellix.cfg\n\nThe program \"missing.exe\" was not "
                                      "found in " +
                                      game + ", on PATH or in /usr/games.");
}

// A program planted beside the game folder "my game" as "my": neither the join nor a
// line naming the folder's program unquoted ever runs it.
TEST_F(Launch, PlantedProgramBesideTheGameFolderIsNeverRun)
{
    unsetenv("DISPLAY");
    // The file sits where the first word of the unquoted path ("<folder>/my") would point, so
    // running it would leave a ".ran" file behind.
    const std::string planted = folder / "my";
    ASSERT_EQ(platform::writeFile(planted, "#!/bin/sh\ntouch \"$0.ran\"\n"), platform::kSuccess);
    ::chmod(planted.c_str(), 0755);

    // The seeded relative line: the game folder's own launcher starts.
    CQServer server(platform::ipv4(10, 0, 0, 5), 26000, kQuake);
    JoinContext ctx{registry, games, false, sink};
    ASSERT_TRUE(JoinServer(ctx, server, false, 0));
    EXPECT_EQ(waitForStart(), game + "\n[pellix|]\n[+exec]\n[Pellix.cfg]\n");

    // The full path typed unquoted is the words "/x/my" and "game/ostrand.exe": both
    // readings name a program, so the line is refused and neither runs.
    games[kQuake].commandLines = {game + "/ostrand.exe pellix|"};
    // Split on blanks, the unquoted path has a first word that names an existing program.
    // BuildGameCommand refuses the line and gives the problem text instead of argv.
    const GameCommand unquoted = BuildGameCommand(games[kQuake], {}, 0);
    EXPECT_TRUE(unquoted.argv.empty());
    EXPECT_EQ(unquoted.problem,
              "\"" + game +
                  "/ostrand.exe\" holds blanks: put the program's path in double quotes so that it is one word.");
    // LaunchGame with an empty argv starts nothing and reports the problem in one box.
    EXPECT_FALSE(LaunchGame(sink, unquoted, game));
    EXPECT_EQ(sink.boxes.size(), 1u);

    // Quoted, the same path is one word and names the launcher.
    games[kQuake].commandLines = {"\"" + game + "/ostrand.exe\" pellix|"};
    const GameCommand quoted = BuildGameCommand(games[kQuake], {}, 0);
    // The four words are the resolved launcher, "pellix|", "+exec" and "Pellix.cfg".
    ASSERT_EQ(quoted.argv.size(), 4u);
    EXPECT_EQ(quoted.argv[0], platform::resolvePath(game + "/ostrand.exe"));
    // Only built here, never launched; the pause lets any stray start of the planted program show
    // up as its ".ran" file.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(platform::exists(planted + ".ran"));
}

TEST_F(Launch, FirstWordIsFoundInTheGameFolderThenAlongPath)
{
    const std::string bin = folder / "bin";
    ASSERT_EQ(platform::makeDir(bin), platform::kSuccess);
    ASSERT_EQ(platform::writeFile(bin + "/quakespasm", "#!/bin/sh\n"), platform::kSuccess);
    ::chmod((bin + "/quakespasm").c_str(), 0755);
    ASSERT_EQ(platform::writeFile(game + "/notes.txt", "not a program"), platform::kSuccess);
    // PATH is replaced by the one bin folder so that the search along PATH has a known result. The
    // old value is put back at the end of the test.
    const char* path = std::getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", bin.c_str(), 1);
    EXPECT_EQ(FindCommandProgram(game, "quakespasm"), bin + "/quakespasm");
    // The game folder is searched first, and the match ignores letter case, so "OSTRAND.EXE" finds
    // ostrand.exe.
    EXPECT_EQ(FindCommandProgram(game, "ostrand.exe"), platform::resolvePath(game + "/ostrand.exe"));
    EXPECT_EQ(FindCommandProgram(game, "OSTRAND.EXE"), platform::resolvePath(game + "/ostrand.exe"));
    // notes.txt exists in the game folder but is not executable, so it is not found.
    EXPECT_EQ(FindCommandProgram(game, "notes.txt"), "");  // not executable
    // A relative name with a slash is resolved against the game folder, not looked up along PATH.
    // An absolute path comes back as it is.
    EXPECT_EQ(FindCommandProgram(game, "./ostrand.exe"), platform::resolvePath(game + "/./ostrand.exe"));
    EXPECT_EQ(FindCommandProgram(game, bin + "/quakespasm"), bin + "/quakespasm");
    EXPECT_EQ(FindCommandProgram(game, ""), "");

    games[kQuake].commandLines = {"quakespasm -window"};
    ServerPrefs prefs;
    prefs.game = "MY MOD";
    ASSERT_EQ(platform::makeDir(game + "/My Mod"), platform::kSuccess);
    // "MY MOD" matches the existing folder "My Mod" without regard to case, and the argument uses
    // the folder's real spelling. The fourth argument replaces the config file name after "+exec".
    const GameCommand command = BuildGameCommand(games[kQuake], prefs, 0, "pellix.CFG");
    EXPECT_EQ(command.argv,
              (std::vector<std::string>{bin + "/quakespasm", "-window", "-game", "My Mod", "+exec", "pellix.CFG"}));
    setenv("PATH", oldPath.c_str(), 1);
}

// Xvfb on a display number of its own choosing; DISPLAY points at it while it lives.
class VirtualDisplay {
public:
    // "-displayfd 1" makes Xvfb write the display number it picked, then a newline, to its stdout,
    // which goes to display.txt. The constructor polls up to 500 times at 10 ms for a complete
    // line, and the name becomes ":" plus that number. If Xvfb cannot start or never writes, name_
    // stays empty and the caller skips the test.
    VirtualDisplay(const std::string& folder)
    {
        platform::ProcessOptions options;
        options.stdoutPath = folder + "/display.txt";
        auto started = platform::startProcess({"Xvfb", "-displayfd", "1", "-nolisten", "tcp"}, options);
        if (!started.ok())
            return;
        pid_ = started.pid;
        for (int i = 0; i < 500; ++i) {
            auto text = platform::readFile(options.stdoutPath).value_or("");
            if (!text.empty() && text.back() == '\n') {
                name_ = ":" + text.substr(0, text.size() - 1);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    // Sends SIGTERM and waits up to 300 × 10 ms for the server to exit, so it is gone before the
    // next test runs.
    ~VirtualDisplay()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 300 && platform::isProcessRunning(pid_); ++i)
                std::this_thread::sleep_for(10ms);
        }
    }
    const std::string& name() const { return name_; }

private:
    // 0 means no process was started, so the destructor has nothing to stop.
    int pid_ = 0;
    std::string name_;
};

TEST_F(Launch, LaunchingQuakeWindowRefusesTheStart)
{
    VirtualDisplay xvfb(folder.path());
    if (xvfb.name().empty())
        GTEST_SKIP() << "Xvfb is not available";
    setenv("DISPLAY", xvfb.name().c_str(), 1);
    test::X11TestDisplay display(xvfb.name());
    ASSERT_TRUE(display.ok());
    // This title only begins with "Launching Quake". The check needs the exact title, so this
    // window must not refuse the start.
    display.createWindow("Launching Quake II");
    const GameCommand line = BuildGameCommand(games[kQuake], {}, 0);

    // A window whose title only starts with the text does not count.
    EXPECT_FALSE(platform::topLevelWindowExists("Launching Quake"));

    // The window id is kept so the window can be destroyed later in the test.
    const unsigned long launching = display.createWindow("Launching Quake");
    EXPECT_TRUE(platform::topLevelWindowExists("Launching Quake"));
    // While the exact title exists, LaunchGame refuses with one box and starts nothing.
    EXPECT_FALSE(LaunchGame(sink, line, game));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Launch Error");
    EXPECT_EQ(sink.boxes[0].text, "Quake already started.");
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(platform::exists(game + "/started.txt"));

    // Once the window is gone the same command starts normally.
    display.destroyWindow(launching);
    EXPECT_TRUE(LaunchGame(sink, line, game));
    EXPECT_EQ(waitForStart(), game + "\n[pellix|]\n[+exec]\n[Pellix.cfg]\n");
    // DISPLAY is unset because the display server stops when xvfb goes out of scope.
    unsetenv("DISPLAY");
}

TEST_F(Launch, NoDisplayMeansNoRefusal)
{
    // Neither an unreachable display nor an unset DISPLAY makes topLevelWindowExists fail. Both
    // report no window, so the start is never refused.
    setenv("DISPLAY", ":999", 1);  // nothing listens there
    EXPECT_FALSE(platform::topLevelWindowExists("Launching Quake"));
    unsetenv("DISPLAY");
    EXPECT_FALSE(platform::topLevelWindowExists("Launching Quake"));
    // The line already holds "+exec Pellix.cfg", so the output shows it once.
    games[kQuake].commandLines = {"ostrand.exe pellix| +exec Pellix.cfg"};
    EXPECT_TRUE(LaunchGame(sink, BuildGameCommand(games[kQuake], {}, 0), game));
    EXPECT_EQ(waitForStart(), game + "\n[pellix|]\n[+exec]\n[Pellix.cfg]\n");
}

}  // namespace
}  // namespace pellix
