// The engine command line: settings and per-start values in, the exact line out; the
// game-folder preparation and the playback script; the start of a real (stand-in)
// engine and the failure box.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/core/fileops.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/engine_folders.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

using testing::GameFolderTest;

std::string Golden(const std::string& name)
{
    // A missing expected file becomes "<missing golden>", so the comparison fails with readable
    // text instead of matching an empty file.
    return platform::readFile(std::string(OST_GOLDEN_DIR) + "/" + name).value_or("<missing golden>");
}

TEST(ClassicNumberText, PrintsSinglesTheClassicWay)
{
    // Non-negative values get a leading space where the minus sign would go. There is no zero
    // before the point, and trailing zeros are dropped: 13/20 is 0.65 and prints " .65", 20/20
    // prints " 1", and -40/20 prints "-2".
    EXPECT_EQ(ClassicNumberText(0.0f), " 0");
    EXPECT_EQ(ClassicNumberText(10 / 20.0f), " .5");
    EXPECT_EQ(ClassicNumberText(20 / 20.0f), " 1");
    EXPECT_EQ(ClassicNumberText(13 / 20.0f), " .65");
    EXPECT_EQ(ClassicNumberText(1 / 20.0f), " .05");
    EXPECT_EQ(ClassicNumberText(3 / 20.0f), " .15");
    EXPECT_EQ(ClassicNumberText(25 / 20.0f), " 1.25");
    EXPECT_EQ(ClassicNumberText(-1 / 20.0f), "-.05");
    EXPECT_EQ(ClassicNumberText(-40 / 20.0f), "-2");
}

struct LineCase {
    const char* name;
    // Changes the fixture's default settings before the build; the two addresses below feed -ip
    // when ConnectType asks for one.
    std::function<void(LauncherSettings&)> settings;
    LaunchKind kind;
    const char* gameFolder;
    int skill;
    const char* map;
    const char* demo;
    const char* expected;  // "<g>" stands for the game folder
    const char* externalAddress = "";
    const char* localAddress = "";
};

// Leaves the fixture's settings as they are, for rows that test the defaults.
void Defaults(LauncherSettings&) {}

// The first row is the default line: 640 by 480 at 16 bits, gamma .5, heap 32768, zone 1024.
// Renderer 1 switches to wqvarn.exe without display or gamma tokens. ConnectType 1 takes the
// external address, ConnectType 2 the local one. ConfigBoost 1 drops +exec boost.cfg. Single
// player never gets -iplog or -ip. Skill -1 is left out, but 0 is written. OpenGL demo playback is
// always 640 by 480 with -window. Renderer 2 gives an empty line.
const LineCase kLineCases[] = {
    {"MultiplayerDefaults", Defaults, LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 "
     "+exec boost.cfg"},
    {"MultiplayerSoftwareHasNoDisplayTokens", [](LauncherSettings& s) { s.Renderer = 1; }, LaunchKind::Multiplayer, "",
     -1, "", "", "<g>/wqvarn.exe -nocdaudio -iplog -heapsize 32768 -zone 1024 +exec boost.cfg"},
    {"EveryOptionTheOtherWay",
     [](LauncherSettings& s) {
         // Every option flips here: Resolution 4 gives 1280 by 960, ColorDepth 2 gives 32 bits,
         // and GammaStep 13 gives 13/20 = .65. DirectInput 1 adds -dinput, while CdAudio 1 and
         // IpLog 1 remove -nocdaudio and -iplog.
         s.Resolution = 4, s.ColorDepth = 2, s.GammaStep = 13, s.DirectInput = 1, s.CdAudio = 1, s.IpLog = 1;
         // Across the rows, Memory at its default, 1, 2 and 3 gives heaps of 32768, 65536, 131072
         // and 16384. ZoneAlloc at its default, 1, 2 and 3 gives zones of 1024, 2048, 4096 and
         // 8192.
         s.Memory = 2, s.ZoneAlloc = 3;
     },
     LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 1280 -height 960 -bpp 32 -gamma .65 -dinput -heapsize 131072 -zone 8192 "
     "+exec boost.cfg"},
    {"MiddleValues",
     [](LauncherSettings& s) { s.Resolution = 2, s.ColorDepth = 1, s.GammaStep = 20, s.Memory = 1, s.ZoneAlloc = 1; },
     LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 800 -height 600 -bpp 16 -gamma 1 -nocdaudio -iplog -heapsize 65536 -zone 2048 "
     "+exec boost.cfg"},
    {"OutOfRangeOptionsLeaveTheirTokensOut",
     [](LauncherSettings& s) { s.Resolution = 5, s.ColorDepth = 3, s.GammaStep = 0, s.Memory = 4, s.ZoneAlloc = -1; },
     LaunchKind::Multiplayer, "", -1, "", "", "<g>/glvarn.exe -gamma 0 -nocdaudio -iplog +exec boost.cfg"},
    {"ResolutionThreeAndSixteenMegabytes", [](LauncherSettings& s) { s.Resolution = 3, s.Memory = 3, s.ZoneAlloc = 2; },
     LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 1024 -height 768 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 16384 -zone 4096 "
     "+exec boost.cfg"},
    {"NetIpWithAnAddress", [](LauncherSettings& s) { s.ConnectType = 1; }, LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 "
     "-ip 203.0.113.7 +exec boost.cfg",
     "203.0.113.7", "192.168.1.5"},
    {"NetIpBeforeAnyUpdateReply", [](LauncherSettings& s) { s.ConnectType = 1; }, LaunchKind::Multiplayer, "", -1, "",
     "",
     "<g>/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 "
     "+exec boost.cfg",
     "", "192.168.1.5"},
    {"LocalIp", [](LauncherSettings& s) { s.ConnectType = 2; }, LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 "
     "-ip 192.168.1.5 +exec boost.cfg",
     "203.0.113.7", "192.168.1.5"},
    {"ZuvuvuDevadOff", [](LauncherSettings& s) { s.ConfigBoost = 1; }, LaunchKind::Multiplayer, "", -1, "", "",
     "<g>/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024"},
    {"SinglePlayerEpisodes", Defaults, LaunchKind::SinglePlayer, "", -1, "start", "",
     "<g>/glquake.exe -game ostrand/sp -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -heapsize 32768 "
     "-zone 1024 +exec boost.cfg +map start"},
    {"SinglePlayerNeverGetsIpTokens", [](LauncherSettings& s) { s.ConnectType = 1, s.Renderer = 1; },
     LaunchKind::SinglePlayer, "vessmoor", 3, "vessmoor", "",
     "<g>/winquake.exe -game vessmoor -nocdaudio -heapsize 32768 -zone 1024 +exec boost.cfg +skill 3 +map vessmoor",
     "203.0.113.7"},
    {"SkillZeroIsWritten", [](LauncherSettings& s) { s.ConfigBoost = 1; }, LaunchKind::SinglePlayer, "", 0, "cairnfell",
     "",
     "<g>/glquake.exe -game ostrand/sp -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -heapsize 32768 "
     "-zone 1024 +skill 0 +map cairnfell"},
    {"DemoWindowedAlwaysSmallAndInItsOwnFolder", [](LauncherSettings& s) { s.Resolution = 4, s.IpLog = 0; },
     LaunchKind::DemoWindowed, "halvorn", -1, "", "demo1.dem",
     "<g>/glvarn.exe -game ostrand/demplay -width 640 -height 480 -bpp 16 -gamma .5 -window -nocdaudio "
     "-heapsize 32768 -zone 1024 +exec boost.cfg +exec playdem.cfg"},
    {"DemoWindowedSoftware", [](LauncherSettings& s) { s.Renderer = 1, s.DirectInput = 1; }, LaunchKind::DemoWindowed,
     "", -1, "", "demo1.dem",
     "<g>/wqvarn.exe -game ostrand/demplay -window -startwindowed -dinput -nocdaudio -heapsize 32768 -zone 1024 "
     "+exec boost.cfg +exec playdem.cfg"},
    {"UnknownRendererGivesNoLine", [](LauncherSettings& s) { s.Renderer = 2; }, LaunchKind::Multiplayer, "", -1, "", "",
     ""},
};

class CommandLine : public GameFolderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLine, IsBuiltExactly)
{
    const LineCase& c = GetParam();
    c.settings(settings);
    const std::string external = c.externalAddress;
    // The row's external address replaces the address source for this test. An empty one
    // reproduces the state before any update reply, where -ip is left out.
    SetExternalAddressSource([external] { return external; });
    context.state.system.localIpAddress = c.localAddress;

    std::string expected = c.expected;
    // The unknown-renderer row expects an empty line with no "<g>", so the replace is skipped when
    // find gives npos.
    if (const auto at = expected.find("<g>"); at != std::string::npos)
        expected.replace(at, 3, lowerGame);
    EXPECT_EQ(BuildEngineCommand(context, c.kind, c.gameFolder, c.skill, c.map, c.demo).text(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLine, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameFolderTest, BoostFileFollowsZuvuvuDevad)
{
    // With default settings, the multiplayer build writes boost.cfg equal to the golden file and
    // no spboost.cfg.
    BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "");
    EXPECT_EQ(Read(Id1Folder("boost.cfg")), Golden("boost.cfg"));
    EXPECT_FALSE(Exists(Id1Folder("spboost.cfg")));

    settings.ConfigBoost = 1;
    // boost.cfg is removed first, so its absence after the two builds shows that neither wrote it
    // with ConfigBoost 1.
    ASSERT_EQ(KillFileWithoutErrorIfNotExistTermOnFailureAbs(Id1Folder("boost.cfg")), kSuccess);
    BuildEngineCommand(context, LaunchKind::SinglePlayer, "", -1, "start", "");
    BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "");
    EXPECT_FALSE(Exists(Id1Folder("boost.cfg")));
    EXPECT_FALSE(Exists(Id1Folder("spboost.cfg")));
}

TEST_F(GameFolderTest, UnknownRendererStillWritesTheBoostFileButNothingElse)
{
    // Renderer 7 has no program, yet boost.cfg is still written. Nothing is copied into the
    // playback folder, and no script is written there.
    settings.Renderer = 7;
    Write(Id1Folder("config.cfg"), "bind x y");
    EXPECT_TRUE(BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "demo1.dem").empty());
    EXPECT_TRUE(Exists(Id1Folder("boost.cfg")));
    EXPECT_FALSE(Exists(DemoPlayFolder("config.cfg")));
    EXPECT_FALSE(Exists(DemoPlayFolder("playdem.cfg")));
}

TEST_F(GameFolderTest, PlaybackScriptIsWrittenByteForByte)
{
    BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "demo1.dem");
    EXPECT_EQ(Read(DemoPlayFolder("playdem.cfg")), Golden("playdem.cfg"));

    settings.Renderer = 1;
    // The software renderer and a demo path that reaches another folder through ".." give a
    // second, separate golden script.
    BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "../mymod/duel.dem");
    EXPECT_EQ(Read(DemoPlayFolder("playdem.cfg")), Golden("playdem_software.cfg"));
}

TEST_F(GameFolderTest, DemoPlaybackGetsThePlayersConfiguration)
{
    // The CR LF endings must survive, so the files are copied byte for byte.
    Write(Id1Folder("config.cfg"), "sensitivity 9\r\n");
    Write(Id1Folder("autoexec.cfg"), "bind k kill\r\n");
    BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "demo1.dem");
    EXPECT_EQ(Read(DemoPlayFolder("config.cfg")), "sensitivity 9\r\n");
    EXPECT_EQ(Read(DemoPlayFolder("autoexec.cfg")), "bind k kill\r\n");
    EXPECT_EQ(Read(DemoPlayFolder("boost.cfg")), Read(Id1Folder("boost.cfg")));
}

TEST_F(GameFolderTest, DemoNamesThatWouldRunOtherConsoleCommandsAreRefused)
{
    // A semicolon, newline, double quote or carriage return would end or split the console line.
    // Each is refused, and no playdem.cfg is written, so the check comes before the script.
    for (const char* name : {"a;quit.dem", "a\nquit.dem", "a\"b.dem", "a\rb.dem"}) {
        const ProgramCommand command = BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", name);
        EXPECT_TRUE(command.empty()) << name;
        EXPECT_EQ(command.refusal, UnsafeNameText(name)) << name;
        EXPECT_FALSE(Exists(DemoPlayFolder("playdem.cfg"))) << name;
    }
    // Spaces, brackets and a ".." path are still accepted.
    EXPECT_FALSE(BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "../my mod/duel [1].dem").empty());
}

// The three single-player folders share the configuration saved last.
class SinglePlayerHandOver : public GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        // Together with LauncherFolder("sp"), these are the three folders the hand-over compares.
        platform::makeDir(GameFolder("halvorn"));
        platform::makeDir(GameFolder("vessmoor"));
    }
    // Puts a configuration set into folder, saved at day (an OLE date).
    void Configuration(const std::string& folder, const std::string& tag, double day)
    {
        Write(folder + "/config.cfg", "config of " + tag);
        Write(folder + "/autoexec.cfg", "autoexec of " + tag);
        Write(folder + "/boost.cfg", "boost of " + tag);
        // Only config.cfg gets the given time; the other files keep the time they were written.
        ASSERT_EQ(platform::setModificationTime(folder + "/config.cfg", day), platform::kSuccess);
    }
    std::string Sp() const { return LauncherFolder("sp"); }
};

TEST_F(SinglePlayerHandOver, NewestConfigurationMovesToTheChosenFolder)
{
    Configuration(Sp(), "sp", 40000.0);
    Configuration(GameFolder("vessmoor"), "vessmoor", 45000.0);
    // The empty folder choice sends single player to the sp folder. vessmoor's set is newest, so
    // its files are copied there, its own copies stay, and boost.cfg is then overwritten with
    // spboost.cfg's content.
    BuildEngineCommand(context, LaunchKind::SinglePlayer, "", -1, "start", "");
    EXPECT_EQ(Read(Sp() + "/config.cfg"), "config of vessmoor");
    EXPECT_EQ(Read(Sp() + "/autoexec.cfg"), "autoexec of vessmoor");
    // boost.cfg comes over too, and is then replaced by the single-player script.
    EXPECT_EQ(Read(Sp() + "/boost.cfg"), Read(Id1Folder("spboost.cfg")));
    EXPECT_EQ(Read(GameFolder("vessmoor") + "/config.cfg"), "config of vessmoor");
}

TEST_F(SinglePlayerHandOver, ChosenFolderHoldingTheNewestKeepsItsOwn)
{
    Configuration(Sp(), "sp", 40000.0);
    Configuration(GameFolder("halvorn"), "halvorn", 45000.0);
    // Nothing moves when the chosen folder already holds the newest set: even its boost.cfg stays,
    // and sp is left untouched.
    BuildEngineCommand(context, LaunchKind::SinglePlayer, "halvorn", -1, "halvorn", "");
    EXPECT_EQ(Read(GameFolder("halvorn") + "/config.cfg"), "config of halvorn");
    EXPECT_EQ(Read(GameFolder("halvorn") + "/boost.cfg"), "boost of halvorn");
    EXPECT_EQ(Read(Sp() + "/config.cfg"), "config of sp");
}

TEST_F(SinglePlayerHandOver, EqualTimesFavourTheEarlierFolder)
{
    Configuration(Sp(), "sp", 45000.0);
    Configuration(GameFolder("halvorn"), "halvorn", 45000.0);
    // sp and halvorn tie, and sp, being earlier, wins, so vessmoor receives sp's set.
    BuildEngineCommand(context, LaunchKind::SinglePlayer, "vessmoor", 2, "vessmoor", "");
    EXPECT_EQ(Read(GameFolder("vessmoor") + "/config.cfg"), "config of sp");
}

TEST_F(SinglePlayerHandOver, NothingToHandOverWithoutAnyConfiguration)
{
    Write(Sp() + "/boost.cfg", "old boost");
    // With no config.cfg anywhere, spboost.cfg is still written to id1, but sp's old boost.cfg is
    // kept. The replacement happens only as part of a hand-over.
    BuildEngineCommand(context, LaunchKind::SinglePlayer, "", -1, "start", "");
    EXPECT_TRUE(Exists(Id1Folder("spboost.cfg")));
    EXPECT_EQ(Read(Sp() + "/boost.cfg"), "old boost");
    EXPECT_FALSE(Exists(Sp() + "/config.cfg"));
}

// The start itself: a real child process in the game folder.
class EngineStart : public GameFolderTest {
protected:
    // The space in the name means the start must keep the game folder's path whole.
    std::string GameFolderName() const override { return "My Quake"; }
};

TEST_F(EngineStart, RunsTheEngineWithItsArgumentsFromTheGameFolder)
{
    InstallEngines();
    // StartRunLog records each engine run with its argv, working folder and the scripts it found.
    StartRunLog();
    Write(Id1Folder("pellix.cfg"), "connect 127.0.0.1");
    const ProgramCommand command =
        BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", {"+exec", "pellix.cfg"});
    // Leaving the game folder first makes the later check prove that StartEngine itself changes
    // into it.
    platform::changeDirectory("/");

    const int pid = StartEngine(command, dialogs);
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.eventsProcessed, 1);
    // The command text is logged on its own line, between CR LF pairs.
    EXPECT_NE(LogText().find("\r\n" + command.text() + "\r\n"), std::string::npos);
    EXPECT_EQ(platform::resolvePath(platform::currentDirectory()), platform::resolvePath(game));

    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/glvarn.exe"));
    EXPECT_EQ(runs[0].arguments(),
              "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 +exec boost.cfg "
              "+exec pellix.cfg");
    EXPECT_EQ(runs[0].cwd, game);
    // script() gives the named script's content as the engine saw it when it ran.
    ASSERT_NE(runs[0].script("boost.cfg"), nullptr);
    EXPECT_EQ(runs[0].script("boost.cfg")->content, Golden("boost.cfg"));
    ASSERT_NE(runs[0].script("pellix.cfg"), nullptr);
    EXPECT_EQ(runs[0].script("pellix.cfg")->content, "connect 127.0.0.1");
}

TEST_F(EngineStart, MissingEngineShowsTheStartFailureBox)
{
    // InstallEngines is not called here, so glvarn.exe is missing.
    const int pid = StartEngine(BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", ""), dialogs);
    EXPECT_EQ(pid, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Quake Could Not Be Started");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Error starting up Quake!  Check and ensure that Quake is located in your Quake folder.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
}

TEST_F(EngineStart, ArgumentsAfterAnEmptyLineAreNeverStartedAsAProgram)
{
    InstallEngines();
    settings.Renderer = 2;
    Write(root + "/tmp/marker", "");
    // A join request's arguments behind the empty line of an unknown renderer.
    const ProgramCommand command =
        BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", {"rm", root + "/tmp/marker"});
    EXPECT_TRUE(command.empty());
    EXPECT_EQ(StartEngine(command, dialogs), 0);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Quake Could Not Be Started"});
    EXPECT_TRUE(Exists(root + "/tmp/marker"));
}

TEST_F(EngineStart, EmptyLineFromAnUnknownRendererFailsTheSameWay)
{
    InstallEngines();
    // Renderer 3 also has no program and fails with the same box.
    settings.Renderer = 3;
    EXPECT_EQ(StartEngine(BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", ""), dialogs), 0);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Quake Could Not Be Started"});
}

}  // namespace
}  // namespace ost
