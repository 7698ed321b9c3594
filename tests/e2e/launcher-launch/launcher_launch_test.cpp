// ostrand.exe as the user and the server browser run it: installed into a game folder
// (whose name has a space and capitals) with the stand-in engine under the four engine
// names, started as a child process with its per-user folders in the test's folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>

#include "launcher/core/settings.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/e2e/common/launcher_fixture.h"
#include "tests/peers/engine/engine_record.h"

namespace ost {
namespace {

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

class LauncherLaunch : public e2e::LauncherFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherFixture::SetUp());
        ASSERT_EQ(platform::makeDir(root + "/Downloads"), platform::kSuccess);
        ASSERT_NO_FATAL_FAILURE(InstallKit(game));
        ASSERT_TRUE(platform::isRegularFile(game + "/ostrand.exe")) << "the install holds no ostrand.exe";
        ASSERT_NO_FATAL_FAILURE(PlaceStandInEngines(game));
        PrepareGameFolder();
    }

    // The install lays out the packs and dzip; with them and a settings record start-up
    // has no box to show (a box would hold the run).
    void PrepareGameFolder()
    {
        for (const char* file : {"/ostrand/ostdata.bin", "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
            ASSERT_GT(platform::fileSize(game + file).value_or(0), 500) << file << " not installed";
        platform::makeDir(game + "/id1");
        WriteSettings(game, EncodeSettings(DefaultSettings()));
    }

    // Runs ostrand.exe with one argument until it ends; a run that waits for a window
    // never ends and fails the test.
    int RunLauncher(const std::string& argument)
    {
        return LauncherFixture::RunLauncher(game, argument.empty() ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{argument});
    }

    // The run log and whatever the program printed.
    std::string Log() const { return Read(game + "/ostrand/startup.log") + LauncherOutput(); }
    std::string Same(const std::string& path) const { return platform::resolvePath(path); }

    const std::string game = root + "/Quake Game";
    const std::string lowerGame = LowerAscii(game);
};

TEST_F(LauncherLaunch, JoinRequestStartsTheEngineAndEnds)
{
    Write(game + "/id1/Pellix.cfg", "name \"Teh Play3r\"\r\nconnect 192.0.2.1:26000\r\n");
    EXPECT_EQ(RunLauncher("PELLIX | +EXEC PELLIX.CFG"), 0) << Log();

    const auto runs = testing::WaitForRuns(engineRecord);
    ASSERT_EQ(runs.size(), 1u) << Log();
    EXPECT_EQ(Same(runs[0].argv[0]), Same(game + "/glvarn.exe"));
    EXPECT_EQ(runs[0].arguments(), "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                                   "-zone 1024 +exec boost.cfg +exec Pellix.cfg");
    EXPECT_EQ(runs[0].cwd, game);
    const std::string golden = Read(std::string(OST_GOLDEN_DIR) + "/boost.cfg");
    EXPECT_EQ(Read(game + "/id1/boost.cfg"), golden);
    ASSERT_NE(runs[0].script("boost.cfg"), nullptr);
    EXPECT_EQ(runs[0].script("boost.cfg")->content, golden);
    // The script goes to the engine under the name it has on disk.
    ASSERT_NE(runs[0].script("Pellix.cfg"), nullptr);
    EXPECT_EQ(runs[0].script("Pellix.cfg")->content, "name \"Teh Play3r\"\r\nconnect 192.0.2.1:26000\r\n");

    const std::string log = Log();
    EXPECT_NE(log.find("\r\n\"" + lowerGame +
                       "/glvarn.exe\" -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                       "-zone 1024 +exec boost.cfg +exec Pellix.cfg\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Saving settings."), std::string::npos);
    EXPECT_EQ(log.find("Startup process complete ..."), std::string::npos);
    EXPECT_EQ(DecodeSettings(Read(game + "/ostrand/settings.rec")).Marker, 1);
}

TEST_F(LauncherLaunch, DemoFromElsewhereIsCopiedAndPlayedInAWindow)
{
    Write(game + "/id1/duel.dem", "the player's own recording");
    Write(root + "/Downloads/Duel.dem", "a downloaded recording");
    EXPECT_EQ(RunLauncher("demo|" + root + "/Downloads/Duel.dem"), 0) << Log();

    EXPECT_EQ(Read(game + "/id1/duel.dem"), "the player's own recording");
    EXPECT_EQ(Read(game + "/id1/duel1.dem"), "a downloaded recording");
    const auto runs = testing::WaitForRuns(engineRecord);
    ASSERT_EQ(runs.size(), 1u) << Log();
    EXPECT_EQ(Same(runs[0].argv[0]), Same(game + "/glvarn.exe"));
    EXPECT_EQ(runs[0].arguments(), "-game ostrand/demplay -width 640 -height 480 -bpp 16 -gamma .5 -window "
                                   "-nocdaudio -heapsize 32768 -zone 1024 +exec boost.cfg +exec playdem.cfg");
    ASSERT_NE(runs[0].script("playdem.cfg"), nullptr);
    EXPECT_EQ(Same(runs[0].script("playdem.cfg")->path), Same(game + "/ostrand/demplay/playdem.cfg"));
    EXPECT_TRUE(runs[0]
                    .script("playdem.cfg")
                    ->content.ends_with("\r\nscr_conspeed 99999999999999999\r\n"
                                        "playdemo duel1.dem"));
    EXPECT_NE(Read(game + "/id1/demos.txt").find("echo \"   2. duel1.dem\"\r\n"), std::string::npos);
}

TEST_F(LauncherLaunch, NormalStartSeedsTheBrowsersValues)
{
    platform::Registry store = platform::Registry::forCurrentUser();
    const std::string lines = "Software\\Ambrel\\Pellix\\Quake\\Command Lines";
    ASSERT_EQ(store.setString(lines, "L0", "q95.bat"), platform::kSuccess);
    ASSERT_EQ(store.setString(lines, "L1", "quake.exe -game ctf"), platform::kSuccess);

    EXPECT_EQ(RunLauncher(""), 0) << Log();

    const auto tree = store.snapshot();
    EXPECT_EQ(tree.getString("Software\\Ambrel\\Pellix\\Quake", "Directory"), lowerGame);
    EXPECT_EQ(tree.getString(lines, "L0"), "ostrand.exe pellix|");
    EXPECT_EQ(tree.getString(lines, "L1"), "quake.exe -game ctf");
    for (const char* key : {"Quake II", "QuakeWorld", "Hexen II"})
        EXPECT_EQ(tree.getString(std::string("Software\\Ambrel\\Pellix\\") + key, "Directory"), lowerGame) << key;
    struct stat st {};
    ASSERT_EQ(stat(store.storePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(testing::WaitForRuns(engineRecord, 1, std::chrono::milliseconds(300)).empty());
}

}  // namespace
}  // namespace ost
