// ostrand.exe installed into a game folder (whose name has a space and capitals) beside
// the stand-in engine, run as a child process with its per-user folders in the test's
// folder: screenshots and demos at start, a .dz opened with "demo|", and the desktop
// entry that opens demos with the launcher.
#include <gtest/gtest.h>

#include <FreeImage.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "launcher/core/settings.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "tests/e2e/common/launcher_fixture.h"
#include "tests/launcher/launching/desktop_exec.h"
#include "tests/launcher/launching/screenshot_files.h"
#include "tests/peers/engine/engine_record.h"

namespace ost {
namespace {

using namespace std::chrono_literals;

class LauncherMedia : public e2e::LauncherFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherFixture::SetUp());
        // /somewhere holds archives opened from outside the game folder, and /pack is where
        // MakeArchive writes the members it hands to dzip.
        for (const char* dir : {"/somewhere", "/pack"})
            ASSERT_EQ(platform::makeDir(root + dir), platform::kSuccess);
        ASSERT_NO_FATAL_FAILURE(InstallKit(game));
        // Each of these four must be a regular file in the installed game folder; the first one
        // missing stops SetUp before any engine or record is placed.
        for (const char* file :
             {"/ostrand.exe", "/ostrand/dzip.exe", "/ostrand/ostdata.bin", "/ostrand/stamps/ostrand.stmpak"})
            ASSERT_TRUE(platform::isRegularFile(game + file)) << file << " not installed";
        ASSERT_NO_FATAL_FAILURE(PlaceStandInEngines(game));
        PrepareGameFolder();
    }

    // A settings record that serves a join request at the local-address point, right
    // after screenshots, demos and the file types: a run that does the work of a start
    // and then ends, whatever the main window would do.
    void PrepareGameFolder()
    {
        // The makeDir results are not checked. The screenshot test writes its quake00.tga and the
        // like into id1 and expects the converted files in id1/jpgshots.
        for (const char* dir : {"/id1", "/id1/jpgshots"})
            platform::makeDir(game + dir);
        LauncherSettings settings = DefaultSettings();
        // Only ConnectType differs from the defaults.
        settings.ConnectType = 2;
        WriteSettings(game, EncodeSettings(settings));
    }

    // Starts ostrand.exe with these arguments; its pid.
    int Launch(const std::vector<std::string>& arguments) { return StartLauncher(game, arguments); }
    // Run waits for ostrand.exe to end and returns its exit code. RunAStart passes the single
    // argument "pellix|", a join request with nothing after the bar.
    int Run(const std::vector<std::string>& arguments) { return RunLauncher(game, arguments); }
    int RunAStart() { return Run({"pellix|"}); }

    static int WaitForExit(int pid, std::chrono::seconds timeout) { return e2e::ExitCodeWithin(pid, timeout); }

    // The installed dzip, run in folder; its exit code.
    int Dzip(const std::vector<std::string>& args, const std::string& folder)
    {
        // argv[0] is the dzip the install put into the game folder, so archives are built and
        // checked with that same installed copy.
        std::vector<std::string> argv = {game + "/ostrand/dzip.exe"};
        argv.insert(argv.end(), args.begin(), args.end());
        // Dzip's output goes to root/dzip.out, which failing assertions print. A run is allowed 30
        // seconds.
        return e2e::RunProgram(argv, {.workingFolder = folder, .stdoutPath = root + "/dzip.out"}, 30s);
    }
    // Each member is written into root/pack under its name, then dzip runs inside /pack with bare
    // names followed by "-o path". For example, {{"match.txt", "notes"}, {"first.dem", ...}} gives
    // "dzip match.txt first.dem -o path", in member order.
    void MakeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
    {
        std::vector<std::string> args;
        for (const auto& [name, bytes] : members) {
            Write(root + "/pack/" + name, bytes);
            args.push_back(name);
        }
        args.insert(args.end(), {"-o", path});
        ASSERT_EQ(Dzip(args, root + "/pack"), 0) << Read(root + "/dzip.out");
    }

    bool Exists(const std::string& path) const { return platform::exists(path); }
    std::string Log() const { return Read(game + "/ostrand/startup.log") + LauncherOutput(); }
    std::vector<testing::EngineRun> Runs(std::size_t count, std::chrono::milliseconds wait = 20s) const
    {
        return testing::WaitForRuns(engineRecord, count, wait);
    }
    // Returns the last line of playdem.cfg, the text after its final CR LF. For example,
    // "...\r\nplaydemo first.dem" gives "playdemo first.dem".
    static std::string PlayedDemo(const testing::EngineRun& run)
    {
        const auto* script = run.script("playdem.cfg");
        return script ? script->content.substr(script->content.rfind("\r\n") + 2) : "<no playdem.cfg>";
    }
    // A failed stat gives 0. A changed inode for the same path shows the archive was written anew
    // rather than left alone.
    static ino_t Inode(const std::string& path)
    {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    const std::string game = root + "/Quake Game";
};

// A file that is not a loadable JPEG stays invalid with a zero size.
struct Jpeg {
    bool valid = false;
    unsigned width = 0, height = 0;
};

// The file type is read from the content first, so a .jpg holding plain text, like "an earlier
// conversion", comes back invalid without a load. A loaded bitmap is unloaded once its size is
// taken.
Jpeg ReadJpeg(const std::string& path)
{
    if (FreeImage_GetFileType(path.c_str(), 0) != FIF_JPEG)
        return {};
    FIBITMAP* dib = FreeImage_Load(FIF_JPEG, path.c_str(), 0);
    if (!dib)
        return {};
    const Jpeg jpeg{true, FreeImage_GetWidth(dib), FreeImage_GetHeight(dib)};
    FreeImage_Unload(dib);
    return jpeg;
}

TEST_F(LauncherMedia, StartTurnsNumberedScreenshotsIntoTheNextFreeJpgs)
{
    const testing::Colour grey{128, 128, 128};
    Write(game + "/id1/quake00.tga", testing::TargaFile(64, 40, grey));
    Write(game + "/id1/quake01.pcx", testing::PcxFile(48, 36, grey));
    Write(game + "/id1/quake100.tga", testing::TargaFile(8, 8, grey));
    Write(game + "/id1/shot.tga", testing::TargaFile(8, 8, grey));
    Write(game + "/id1/jpgshots/quake000000.jpg", "an earlier conversion");

    EXPECT_EQ(RunAStart(), 0) << Log();

    const Jpeg first = ReadJpeg(game + "/id1/jpgshots/quake000001.jpg");
    EXPECT_TRUE(first.valid) << Log();
    EXPECT_EQ(first.width, 64u);
    EXPECT_EQ(first.height, 40u);
    const Jpeg second = ReadJpeg(game + "/id1/jpgshots/quake000002.jpg");
    EXPECT_TRUE(second.valid);
    EXPECT_EQ(second.width, 48u);
    EXPECT_EQ(second.height, 36u);
    EXPECT_EQ(Read(game + "/id1/jpgshots/quake000000.jpg"), "an earlier conversion");
    EXPECT_FALSE(Exists(game + "/id1/quake00.tga"));
    EXPECT_FALSE(Exists(game + "/id1/quake01.pcx"));
    EXPECT_TRUE(Exists(game + "/id1/quake100.tga"));
    EXPECT_TRUE(Exists(game + "/id1/shot.tga"));
    EXPECT_NE(Log().find("\r\nJPG: Process Complete\r\n"), std::string::npos);
    // The launcher's own stamp is written at every start.
    EXPECT_EQ(platform::fileSize(game + "/ostrand/stamps/ostrand.stmp"), 224);
}

// Three starts are compared by inode. The second start, with nothing changed, must keep the
// archive. After the demo's modification time moves one second forward, the third start must write
// the archive again. Unpacking then confirms the archive holds the demo's bytes.
TEST_F(LauncherMedia, DemoIsPackedAtOneStartAndAgainOnlyAfterItWasTouched)
{
    const std::string demo = game + "/id1/duel.dem";
    const std::string archive = game + "/id1/dzdemos/duel.dz";
    Write(demo, "a recording of a duel");
    EXPECT_EQ(RunAStart(), 0) << Log();
    ASSERT_TRUE(platform::isRegularFile(archive)) << Log();
    EXPECT_EQ(platform::fileSize(game + "/ostrand/stamps/dz/duel.stmp"), 224);
    const ino_t packed = Inode(archive);

    EXPECT_EQ(RunAStart(), 0) << Log();
    EXPECT_EQ(Inode(archive), packed) << "packed again although nothing changed";

    platform::setModificationTime(demo, *platform::modificationTime(demo) + 1);
    EXPECT_EQ(RunAStart(), 0) << Log();
    EXPECT_NE(Inode(archive), packed) << "not packed again after the demo was touched";

    // The archive is unpacked into a separate folder so the id1 copy of duel.dem cannot be
    // mistaken for the unpacked one.
    ASSERT_EQ(platform::makeDir(root + "/unpacked"), platform::kSuccess);
    ASSERT_EQ(Dzip({"-x", archive}, root + "/unpacked"), 0) << Read(root + "/dzip.out");
    EXPECT_EQ(Read(root + "/unpacked/duel.dem"), "a recording of a duel");
}

// The archive, named demo[1].dz, is copied into dzdemos/acquired as demo.dz. Every member,
// including the non-demo match.txt, lands in id1. The demo played is first.dem, the first demo in
// member order.
TEST_F(LauncherMedia, ArchiveFromElsewhereIsAcquiredUnpackedAndPlayed)
{
    MakeArchive(root + "/somewhere/demo[1].dz",
                {{"match.txt", "notes"}, {"first.dem", "the first demo"}, {"second.dem", "the second demo"}});
    EXPECT_EQ(Run({"demo|" + root + "/somewhere/demo[1].dz"}), 0) << Log();

    EXPECT_EQ(Read(game + "/id1/dzdemos/acquired/demo.dz"), Read(root + "/somewhere/demo[1].dz"));
    EXPECT_EQ(Read(game + "/id1/first.dem"), "the first demo");
    EXPECT_EQ(Read(game + "/id1/second.dem"), "the second demo");
    EXPECT_EQ(Read(game + "/id1/match.txt"), "notes");
    const auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u) << Log();
    EXPECT_EQ(PlayedDemo(runs[0]), "playdemo first.dem");
    EXPECT_NE(runs[0].arguments().find("-game ostrand/demplay"), std::string::npos) << runs[0].arguments();
}

// A demo archive made by Dzip 3.2 (the format players share), opened from outside the
// game folder: its demo is unpacked into id1 and played. A demo of that name already
// in id1 with other content stays as it is; the archive's one is kept apart.
TEST_F(LauncherMedia, DzipArchiveFromElsewhereIsPlayed)
{
    // DZIP_FIXTURES is a folder path given at build time. It holds one.dz and the match.dem that
    // the archive is expected to unpack to.
    const std::string fixtures = DZIP_FIXTURES;
    ASSERT_EQ(platform::copyFile(fixtures + "/one.dz", root + "/somewhere/one.dz"), platform::kSuccess);
    EXPECT_EQ(Run({"demo|" + root + "/somewhere/one.dz"}), 0) << Log();
    EXPECT_EQ(Read(game + "/id1/match.dem"), Read(fixtures + "/match.dem"));
    auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u) << Log();
    EXPECT_EQ(PlayedDemo(runs[0]), "playdemo match.dem");
}

// Unlike the test above, id1 already has a match.dem. The unpacked one is named match1.dem, and
// that is the file handed to playdemo.
TEST_F(LauncherMedia, ArchivedDemoWhoseNameIsTakenIsKeptApart)
{
    const std::string fixtures = DZIP_FIXTURES;
    Write(game + "/id1/match.dem", "the player's own match");
    ASSERT_EQ(platform::copyFile(fixtures + "/one.dz", root + "/somewhere/one.dz"), platform::kSuccess);
    EXPECT_EQ(Run({"demo|" + root + "/somewhere/one.dz"}), 0) << Log();
    EXPECT_EQ(Read(game + "/id1/match.dem"), "the player's own match");
    EXPECT_EQ(Read(game + "/id1/match1.dem"), Read(fixtures + "/match.dem"));
    auto runs = Runs(1);
    ASSERT_EQ(runs.size(), 1u) << Log();
    EXPECT_EQ(PlayedDemo(runs[0]), "playdemo match1.dem");
}

// An archive with a .bsp among its members is listed but nothing is unpacked and no engine starts.
// The launcher stays in a box, so the test launches it without waiting.
TEST_F(LauncherMedia, ArchiveHoldingAMapStartsNothing)
{
    MakeArchive(root + "/somewhere/maps.dz", {{"duel.dem", "a demo"}, {"dm7.bsp", "a map"}});
    const int pid = Launch({"demo|" + root + "/somewhere/maps.dz"});
    // The launcher lists the archive, then waits in its "End Session" box.
    const std::string listing = game + "/ostrand/demconvert.log";
    // Polls demconvert.log every 50 ms, up to 600 times (about 30 seconds), until the listing
    // names dm7.bsp.
    for (int i = 0; i < 600 && Read(listing).find("dm7.bsp") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(Read(listing).find("dm7.bsp"), std::string::npos) << Log();
    // A 1.5 second wait with no recorded run stands for "no engine started".
    EXPECT_TRUE(Runs(1, 1500ms).empty()) << "an engine was started";
    EXPECT_TRUE(platform::isProcessRunning(pid)) << "ended without its box: " << Log();
    EXPECT_FALSE(Exists(game + "/id1/duel.dem"));
    EXPECT_FALSE(Exists(game + "/id1/dm7.bsp"));
    // The box never closes on its own, so the launcher is killed and then reaped.
    kill(pid, SIGKILL);
    WaitForExit(pid, 10s);
}

// The first start writes the desktop entry under root/data/applications and the demo association
// into root/config/mimeapps.list. The entry's Exec line must parse to three arguments ending in
// the %f file placeholder.
TEST_F(LauncherMedia, DesktopEntryOpensADemoWithTheLauncher)
{
    EXPECT_EQ(RunAStart(), 0) << Log();
    EXPECT_NE(Log().find("\r\nSetting autoplay ...\r\n"), std::string::npos);
    const std::string entry = Read(root + "/data/applications/varnel-launcher.desktop");
    auto argv = testing::ExecArguments(testing::ExecLineOf(entry));
    ASSERT_EQ(argv.size(), 3u) << entry;
    ASSERT_EQ(argv[2], "%f");
    EXPECT_NE(Read(root + "/config/mimeapps.list").find("application/x-quake-demo=varnel-launcher.desktop;"),
              std::string::npos);

    // Open a demo the way the desktop would: the entry's command with the file.
    ASSERT_EQ(platform::makeDir(root + "/My Demos"), platform::kSuccess);
    Write(root + "/My Demos/Duel[2].dem", "a downloaded duel");
    // Substituting a path with a space, capitals and brackets for %f runs the launcher as the
    // desktop would.
    argv[2] = root + "/My Demos/Duel[2].dem";
    const auto started = platform::startProcess(
        argv, {.workingFolder = root, .stdoutPath = root + "/ostrand.out", .appendStdout = true, .detached = false});
    ASSERT_TRUE(started.ok()) << started.error;
    EXPECT_EQ(WaitForExit(started.pid, 60s), 0) << Log();

    // runs[0] comes from RunAStart and runs[1] from opening the demo. Duel[2].dem reaches id1 as
    // duel.dem.
    const auto runs = Runs(2);
    ASSERT_EQ(runs.size(), 2u) << Log();
    EXPECT_EQ(PlayedDemo(runs[1]), "playdemo duel.dem");
    EXPECT_EQ(Read(game + "/id1/duel.dem"), "a downloaded duel");
}

TEST_F(LauncherMedia, NoReclaimFileLeavesTheDesktopAlone)
{
    // The file's presence alone, even empty, makes a start skip the autoplay step.
    Write(game + "/ost-noreclaim.txt", "");
    EXPECT_EQ(RunAStart(), 0) << Log();
    EXPECT_EQ(Log().find("Setting autoplay ..."), std::string::npos);
    EXPECT_FALSE(Exists(root + "/data/applications/varnel-launcher.desktop"));
    EXPECT_FALSE(Exists(root + "/config/mimeapps.list"));
}

}  // namespace
}  // namespace ost
