// ostrand.exe installed with "cmake --install" (once, then copied) into an empty
// temporary game folder that also holds a valid settings.rec and four stand-in engines,
// run under the offscreen Qt platform with its runtime, configuration and temporary
// folders in the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "tests/e2e/common/launcher_fixture.h"
#include "ost_version.h"

namespace {

using namespace std::chrono_literals;

// Lowercases ASCII letters only. The log prints the game path lowercased in the "Setting Path" and
// "Required file" lines.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Splits on CR LF. Text after the last CR LF lands in rest, and a non-empty rest is a non-fatal
// failure, so the lines still come back.
std::vector<std::string> Lines(const std::string& text)
{
    std::string rest;
    const auto lines = ost::e2e::CrLfLines(text, &rest);
    EXPECT_EQ(rest, "") << "the log does not end in CR LF";
    return lines;
}

using ost::e2e::Finished;
using ost::e2e::WaitFor;

// Each test builds its own game folders under root and starts ostrand.exe in them. record is the
// byte image written as settings.rec, which later reads are compared against.
class LauncherStartup : public ost::e2e::LauncherFixture {
protected:
    // An empty game folder with the installed tool kit, a valid record and the engines.
    std::string InstallGame(const std::string& name, bool withSettings)
    {
        const std::string game = root + "/" + name;
        // The folder must be new and empty before the kit goes in.
        EXPECT_EQ(platform::makeDir(game), -1);
        EXPECT_TRUE(platform::listFolder(game, "*", platform::ListKind::Both).empty());
        InstallKit(game);
        for (const char* engine : ost::e2e::kEngineNames)
            EXPECT_EQ(platform::writeFile(game + "/" + engine, std::string(600 + std::string(engine).size(), 'E')), -1);
        // Without a record, the launcher treats the start as its first use.
        if (withSettings)
            WriteSettings(game, record);
        return game;
    }

    int Start(const std::string& game, const std::vector<std::string>& arguments = {})
    {
        return StartLauncher(game, arguments);
    }

    static std::string ValidRecord()
    {
        // Every byte starts from (i * 131 + 7) & 0xFF, for example i = 1 gives 138. Bytes not set
        // below therefore hold fixed non-zero values, which must survive a run unchanged.
        std::string bytes(1000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        bytes[0] = 0, bytes[1] = 0;    // Marker
        bytes[10] = 0, bytes[11] = 0;  // Renderer OpenGL
        bytes[24] = 0, bytes[25] = 0;  // ConnectType default
        // An update reply arrived this week (so no check is due) and announced nothing.
        const double now = platform::nowOle();
        // The same current time, as an 8-byte OLE date, goes into both adjoining fields.
        std::memcpy(&bytes[237], &now, 8), std::memcpy(&bytes[245], &now, 8);
        bytes[253] = 0, bytes[254] = 0;
        bytes[998] = static_cast<char>(200), bytes[999] = 0;
        return bytes;
    }

    // Built once per fixture, so every comparison in a test uses the same time stamp.
    const std::string record = ValidRecord();
};

TEST_F(LauncherStartup, FirstAndSecondRunInAnInstalledGameFolder)
{
    const std::string game = InstallGame("Quake Game", true);
    const std::string lower = Lower(game);
    ASSERT_TRUE(platform::isRegularFile(game + "/ostrand.exe")) << "the install holds no ostrand.exe";
    // Files the install must bring; without them the launcher stops at its missing-files box.
    for (const char* file : {"ostrand/ostdata.bin", "ostrand/dzip.exe", "ostrand/stamps/ostrand.stmpak"})
        ASSERT_TRUE(platform::isRegularFile(game + "/" + file)) << "the install holds no " << file;

    const Finished first = WaitFor(Start(game), 60s);
    ASSERT_TRUE(first.ended) << "ostrand.exe did not end; output:\n" << Read(root + "/ostrand.out");
    EXPECT_EQ(first.exitCode, 0);

    for (const char* folder : {"ostrand", "ostrand/stamps", "ostrand/stamps/dz", "id1", "id1/maps", "id1/dzdemos",
                               "id1/dzdemos/acquired", "id1/locs", "id1/jpgshots", "ostrand/sp", "ostrand/demplay"})
        EXPECT_TRUE(platform::isDirectory(game + "/" + folder)) << folder;

    const std::string firstLog = Read(game + "/ostrand/startup.log");
    const auto lines = Lines(firstLog);
    // 33 is a floor on the log's length so the fixed-position checks below stay inside it.
    ASSERT_GE(lines.size(), 33u) << firstLog;
    const std::string stars(60, '*');
    EXPECT_EQ(lines[0], stars);
    EXPECT_EQ(lines[1], std::string("Start up log: Varnel Launcher (") + ost::version::kText + ")");
    EXPECT_EQ(lines[2], stars);
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("Current time: [A-Z][a-z]+ [0-3][0-9], [0-9]{4} - "
                                                      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << lines[4];
    EXPECT_EQ(lines[5], "");
    // The command line keeps the folder's real case, while the setting path is lowercased and ends
    // with a slash.
    EXPECT_EQ(lines[6], "Commandline: " + game + "/ostrand");
    EXPECT_EQ(lines[7], "Setting Path: " + lower + "/");
    EXPECT_EQ(lines[8], "Application start.");
    EXPECT_EQ(lines[9], "Temporary file read/write test succeeded");
    EXPECT_EQ(lines[10], "Checking Dependencies 5");
    // The program loads Qt, FreeImage and libcurl: all five are found.
    for (int n = 1; n <= 5; ++n)
        EXPECT_TRUE(std::regex_match(
            lines[10 + n], std::regex("File Dependency " + std::to_string(n) + ": [0-9]{8}-[0-9A-F]{1,4}: [0-9]+")))
            << lines[10 + n];

    // The file check block has no fixed line number, so it is found by its heading and needs nine
    // more lines after it.
    const auto checking = std::find(lines.begin(), lines.end(), "Checking Files ...");
    ASSERT_NE(checking, lines.end());
    ASSERT_GE(lines.end() - checking, 10);
    // Builds the expected line from the size read from disk at that path.
    auto required = [&](const std::string& path) {
        return "Required file \"" + path + "\" found. [Filesize = " + std::to_string(*platform::fileSize(path)) + "]";
    };
    EXPECT_EQ(checking[1], required(lower + "/glvarn.exe"));
    EXPECT_EQ(checking[2], required(lower + "/wqvarn.exe"));
    EXPECT_EQ(checking[3], required(lower + "/glquake.exe"));
    EXPECT_EQ(checking[4], required(lower + "/winquake.exe"));
    // The image library's path is not known in advance. The regex captures it, then required
    // checks that the logged size matches the file.
    std::smatch imageLibrary;
    ASSERT_TRUE(std::regex_match(checking[5], imageLibrary,
                                 std::regex("Required file \"(/[^\"]*libfreeimage[^\"]*)\" "
                                            "found\\. \\[Filesize = [0-9]+\\]")))
        << checking[5];
    EXPECT_EQ(checking[5], required(imageLibrary[1]));
    EXPECT_EQ(checking[6], required(lower + "/ostrand/ostdata.bin"));
    EXPECT_EQ(checking[7], required(lower + "/ostrand/dzip.exe"));
    EXPECT_EQ(checking[8], required(lower + "/ostrand/stamps/ostrand.stmpak"));
    EXPECT_EQ(checking[9], "All required files found.");
    EXPECT_NE(std::find(checking, lines.end(), "Loading settings."), lines.end());
    const std::vector<std::string> closing = {"Saving settings.", stars, "Normal application termination", stars};
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), closing);

    std::string expected = record;
    // After a run, the only change to the record is byte 0, the Marker, which becomes 1.
    expected[0] = 1;  // Marker
    EXPECT_EQ(Read(game + "/ostrand/settings.rec"), expected);

    // Second run: the first log becomes the one prior log.
    const Finished second = WaitFor(Start(game), 60s);
    ASSERT_TRUE(second.ended);
    // The listing gives startup.log before startup.prior.log, and no third log appears.
    const auto logs = platform::listFolder(game + "/ostrand", "*.log", platform::ListKind::Files);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].name, "startup.log");
    EXPECT_EQ(logs[1].name, "startup.prior.log");
    EXPECT_EQ(Read(game + "/ostrand/startup.prior.log"), firstLog);
    const auto secondLines = Lines(Read(game + "/ostrand/startup.log"));
    ASSERT_GE(secondLines.size(), 10u);
    EXPECT_EQ(secondLines[0], stars);
    EXPECT_EQ(secondLines[7], "Previous startup.log detected.");
    EXPECT_EQ(secondLines[8], "Prior startup.log backed up.");
    EXPECT_EQ(Read(game + "/ostrand/settings.rec"), expected);
}

// A first launcher left waiting in a box makes a second start in another folder end within 5
// seconds with code 0. It writes no log, creates no id1 and leaves the record byte-identical, both
// with no arguments and with a join request.
TEST_F(LauncherStartup, SecondInstanceEndsAtOnce)
{
    // The first launcher has no settings yet and waits in its welcome box (or in the
    // missing-files box, should the install lack a required file).
    const std::string waiting = InstallGame("First", false);
    const std::string game = InstallGame("Second", true);
    ASSERT_TRUE(platform::isRegularFile(waiting + "/ostrand.exe")) << "the install holds no ostrand.exe";
    const int first = Start(waiting);
    bool inBox = false;
    // Polls every 50 ms, up to 600 times (about 30 seconds), and stops early if the first launcher
    // has already ended.
    for (int i = 0; i < 600 && !inBox && platform::isProcessRunning(first); ++i) {
        const std::string log = Read(waiting + "/ostrand/startup.log");
        inBox = log.find("Settings not found, first use assumed.") != std::string::npos ||
                log.find("Some required files are missing!") != std::string::npos;
        if (!inBox)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(inBox) << Read(waiting + "/ostrand/startup.log") << Read(root + "/ostrand.out");

    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"pellix|", "+exec", "pellix.cfg"}}) {
        const Finished second = WaitFor(Start(game, arguments), 20s);
        EXPECT_TRUE(second.ended);
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_LT(second.took, 5s);
        EXPECT_FALSE(platform::exists(game + "/ostrand/startup.log"));
        EXPECT_FALSE(platform::exists(game + "/id1"));
        EXPECT_EQ(Read(game + "/ostrand/settings.rec"), record);
    }
    // The first launcher must still be running, so the second one ended on its own and did not end
    // both.
    EXPECT_TRUE(platform::isProcessRunning(first));
    WaitFor(first, 0ms);  // ends the waiting launcher
}

}  // namespace
