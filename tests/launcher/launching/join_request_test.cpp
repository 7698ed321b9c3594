// The whole start-up sequence run in this process with game launching installed: a
// join request from the server browser at the point its connection type selects, and
// a normal start that seeds the browser's registry values.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/core/paths.h"
#include "launcher/launching/install.h"
#include "platform/registry.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

std::string Golden(const std::string& name)
{
    // A missing golden file reads as placeholder text, so the comparison fails visibly.
    return platform::readFile(std::string(OST_GOLDEN_DIR) + "/" + name).value_or("<missing golden>");
}

// The engine arguments expected from default settings; the -ip tests add an address before +exec
// boost.cfg.
const std::string kJoinArguments =
    "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 +exec boost.cfg";

class JoinRequest : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        InstallEngines();
        Write(game + "/ostrand.exe", "program");
        for (const char* file : {"/ostrand/ostdata.bin", "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
            Write(game + file, std::string(600, 'x'));
        // The join request execs this script; its content must reach the engine unchanged.
        Write(Id1Folder("pellix.cfg"), "connect 192.0.2.1:26000\r\n");

        // Installs the real hooks first, so that the lines below can replace or wrap them.
        InstallLaunching(context);
        auto& hooks = context.hooks;
        hooks.gatherSystemInfo = [this] {
            steps.push_back("system information");
            // Every hook appends to steps, so a test can check which start-up stages ran and in
            // what order.
            return SystemFacts{"Stand-in Adapter", "192.168.7.7"};
        };
        hooks.checkForUpdates = [this] {
            steps.push_back("update check");
            // The external address becomes available only inside the update check, so a join that
            // needs it has to wait for this step.
            SetExternalAddressSource([] { return std::string("203.0.113.9"); });
        };
        hooks.showMainWindow = [this] {
            steps.push_back("main window");
            // The exit goes through the fixture's exit hook, which records the code instead of
            // ending the process.
            FinishAndExit(context);
            return 0;
        };
        hooks.convertScreenshots = [this] { steps.push_back("screenshots"); };
        // Captured by value before the hook is replaced, so the wrapper calls the installed engine
        // start rather than itself.
        const auto start = hooks.startEngine;
        hooks.startEngine = [this, start](const ProgramCommand& command) {
            steps.push_back("engine");
            return start(command);
        };
    }

    void SaveSettingsWith(int connectType)
    {
        ResetSettingsToDefaults(settings);
        settings.ConnectType = static_cast<std::int16_t>(connectType);
        Write(LauncherFolder("settings.rec"), EncodeSettings(settings));
        // Clearing the in-memory settings forces the run to load them from the file just written.
        settings = LauncherSettings{};
    }
    int Run(const std::string& arguments) { return RunLauncherAs(context, game + "/ostrand.exe", arguments); }
    bool Seeded() const
    {
        // Seeding writes the game folder, as the launcher writes it, as the browser's Directory
        // value.
        return platform::Registry::forCurrentUser().getString("Software\\Ambrel\\Pellix\\Quake", "Directory") ==
               lowerGame;
    }
    LauncherSettings SavedSettings() const { return DecodeSettings(Read(LauncherFolder("settings.rec"))); }

    std::vector<std::string> steps;
};

// Connection type 0 starts the engine immediately: none of the other start-up stages run, and the
// browser is not seeded.
TEST_F(JoinRequest, DefaultConnectionJoinsBeforeAnyConversion)
{
    SaveSettingsWith(0);
    // The request is in upper case with spaces around the bar; the engine receives it lowercased
    // and appended after +exec boost.cfg.
    EXPECT_EQ(Run("PELLIX | +EXEC PELLIX.CFG"), 0);

    EXPECT_EQ(steps, std::vector<std::string>{"engine"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(Seeded());
    // The streamed title is evaluated only on failure, when the list is non-empty.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().title;

    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Both sides are resolved, so that different spellings of the same path still compare equal.
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/glvarn.exe"));
    EXPECT_EQ(runs[0].arguments(), kJoinArguments + " +exec pellix.cfg");
    EXPECT_EQ(runs[0].cwd, game);
    EXPECT_EQ(runs[0].script("boost.cfg")->content, Golden("boost.cfg"));
    EXPECT_EQ(runs[0].script("pellix.cfg")->content, "connect 192.0.2.1:26000\r\n");
    // boost.cfg is written into id1, and the engine saw the same content.
    EXPECT_EQ(Read(Id1Folder("boost.cfg")), Golden("boost.cfg"));

    const std::string log = LogText();
    EXPECT_NE(log.find("\r\n" + lowerGame +
                       "/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                       "-zone 1024 +exec boost.cfg +exec pellix.cfg\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(SavedSettings().Marker, 1);
}

// Type 2 waits for the system information and passes its local address with -ip.
TEST_F(JoinRequest, LocalIpJoinsAfterTheSystemInformation)
{
    SaveSettingsWith(2);
    Run("pellix|+exec pellix.cfg");
    EXPECT_EQ(steps, (std::vector<std::string>{"screenshots", "system information", "engine"}));
    EXPECT_TRUE(Seeded());
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments(), "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                                   "-zone 1024 -ip 192.168.7.7 +exec boost.cfg +exec pellix.cfg");
}

// Type 1 waits for the update check, which sets the external address; the extra request words
// follow boost.cfg in their own order.
TEST_F(JoinRequest, NetIpJoinsAfterTheUpdateCheck)
{
    SaveSettingsWith(1);
    Run("pellix| -game ctf +exec pellix.cfg");
    EXPECT_EQ(steps, (std::vector<std::string>{"screenshots", "system information", "update check", "engine"}));
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments(), "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                                   "-zone 1024 -ip 203.0.113.9 +exec boost.cfg -game ctf +exec pellix.cfg");
}

// Type 3 is not recognised: start-up runs through to the main window, and within 300 ms no engine
// run is recorded.
TEST_F(JoinRequest, UnknownConnectionTypeDropsTheRequest)
{
    SaveSettingsWith(3);
    Run("pellix|+exec pellix.cfg");
    EXPECT_EQ(steps, (std::vector<std::string>{"screenshots", "system information", "update check", "main window"}));
    EXPECT_TRUE(testing::WaitForRuns(recordPath, 1, std::chrono::milliseconds(300)).empty());
}

// A normal start replaces the L0 command line with the launcher's join entry and keeps L1. It
// seeds Directory under four browser keys and lists dm3.bsp in maps.txt.
TEST_F(JoinRequest, NormalStartSeedsTheBrowserAndWritesTheLists)
{
    SaveSettingsWith(0);
    const std::string lines = "Software\\Ambrel\\Pellix\\Quake\\Command Lines";
    ASSERT_EQ(platform::Registry::forCurrentUser().setString(lines, "L0", "typed by the user"), platform::kSuccess);
    ASSERT_EQ(platform::Registry::forCurrentUser().setString(lines, "L1", "q95.bat"), platform::kSuccess);
    Write(MapsFolder("dm3.bsp"), "map");

    Run("connect|192.0.2.1");
    EXPECT_EQ(steps, (std::vector<std::string>{"screenshots", "system information", "update check", "main window"}));
    const auto tree = platform::Registry::forCurrentUser().snapshot();
    EXPECT_EQ(tree.getString(lines, "L0"), "ostrand.exe pellix|");
    EXPECT_EQ(tree.getString(lines, "L1"), "q95.bat");
    for (const char* key : {"Quake", "Quake II", "QuakeWorld", "Hexen II"})
        EXPECT_EQ(tree.getString(std::string("Software\\Ambrel\\Pellix\\") + key, "Directory"), lowerGame) << key;
    EXPECT_NE(Read(Id1Folder("maps.txt")).find("echo \"   1. dm3.bsp\""), std::string::npos);
    EXPECT_TRUE(Exists(Id1Folder("demos.txt")));
}

TEST_F(JoinRequest, DemoWordPlaysTheDemo)
{
    SaveSettingsWith(0);
    Write(Id1Folder("duel.dem"), "demo");
    // The demo path is given in upper case under the game folder; the script plays it lowercased,
    // by name alone.
    Run("DEMO|" + game + "/ID1/DUEL.DEM");
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].script("playdem.cfg")->content.ends_with("\r\nplaydemo duel.dem"));
    // A demo request starts the engine with none of the other start-up stages.
    EXPECT_EQ(steps, std::vector<std::string>{"engine"});
    EXPECT_EQ(exitCodes.front(), 0);
}

}  // namespace
}  // namespace ost
