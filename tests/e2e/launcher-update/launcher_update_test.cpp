// ostrand.exe installed with "cmake --install" (once, then copied) into an empty
// temporary game folder, its update address pointed at an HTTP server on 127.0.0.1 in
// this process, run under the offscreen Qt platform with its runtime, configuration and
// temporary folders in the test's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <thread>

#include "launcher/core/settings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "tests/e2e/common/launcher_fixture.h"
#include "tests/peers/engine/engine_record.h"
#include "tests/peers/http/local_http_server.h"

namespace {

using namespace std::chrono_literals;

long IndexOf(const std::vector<std::string>& lines, const std::string& line)
{
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
}

// Waits at most limit for a started child to end; one still running then is killed.
std::optional<int> WaitFor(int pid, std::chrono::milliseconds limit) { return ost::e2e::WaitFor(pid, limit).code(); }

class LauncherUpdate : public ost::e2e::LauncherFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherFixture::SetUp());
        ASSERT_TRUE(server.start());
        environment.set("OSTRAND_UPDATE_URL", server.url("/update.txt"));
        // The installed tool kit, stand-in engines and a record that never saw a reply.
        ASSERT_NO_FATAL_FAILURE(InstallKit(game));
        ASSERT_NO_FATAL_FAILURE(PlaceStandInEngines(game));
        WriteSettings(game, ost::EncodeSettings(DefaultSettings()));
    }

    void TearDown() override { server.stop(); }

    int Start(const std::vector<std::string>& arguments = {}) { return StartLauncher(game, arguments); }

    ost::LauncherSettings Record()
    {
        return ost::DecodeSettings(platform::readFile(game + "/ostrand/settings.rec").value_or(""));
    }
    std::vector<std::string> Log()
    {
        return ost::e2e::CrLfLines(platform::readFile(game + "/ostrand/startup.log").value_or(""));
    }
    std::string Output() { return platform::readFile(root + "/ostrand.out").value_or(""); }

    const std::string game = root + "/Quake";
    peers::LocalHttpServer server;
};

TEST_F(LauncherUpdate, CurrentVersionRecordedAndNotAskedAgainThatDay)
{
    ASSERT_TRUE(platform::isRegularFile(game + "/ostrand.exe")) << "the install holds no ostrand.exe";
    server.setPage("/update.txt", {200, "<html>[version]1.1.1[/version] [ip]203.0.113.7[/ip] [eof]True[/eof]</html>"});
    const double before = platform::nowOle();
    ASSERT_EQ(WaitFor(Start(), 60s), 0) << Output();
    const double after = platform::nowOle();

    EXPECT_EQ(server.requestLines(), std::vector<std::string>{"GET /update.txt HTTP/1.1"});
    const ost::LauncherSettings record = Record();
    EXPECT_GE(record.LastUpdateSuccess, before - 1.0 / 86400);  // stored to the second
    EXPECT_LE(record.LastUpdateSuccess, after + 1.0 / 86400);
    EXPECT_EQ(record.LastUpdateAttempt, record.LastUpdateSuccess);
    EXPECT_EQ(record.NewVersionAvailable, 0);

    const auto lines = Log();
    const long info = IndexOf(lines, "Checking system information ...");
    const long network = IndexOf(lines, "Checking network ...");
    ASSERT_GE(info, 0) << Output();
    EXPECT_GT(network, info);
    EXPECT_GT(IndexOf(lines, "Startup process complete ..."), network);
    EXPECT_EQ(lines[static_cast<std::size_t>(network) + 1], "Saving settings.");
    // The summary as the launcher's letters let it through: no network or process section,
    // and without a real display (offscreen) no video values.
    EXPECT_GT(IndexOf(lines, "> [Operating System/Environment]"), info);
    EXPECT_GT(IndexOf(lines, "> Current Mode In Pixels   "), info);
    EXPECT_GT(IndexOf(lines, "> Vertical Refresh         "), info);
    EXPECT_EQ(IndexOf(lines, "> [Network]"), -1);
    EXPECT_EQ(IndexOf(lines, "> [Processes]"), -1);
    EXPECT_LT(IndexOf(lines, "> [International]"), network);

    // A second start the same day keeps the record's dates and asks nobody.
    ASSERT_EQ(WaitFor(Start(), 60s), 0) << Output();
    EXPECT_EQ(server.requestLines().size(), 1u);
    const ost::LauncherSettings second = Record();
    EXPECT_EQ(second.LastUpdateSuccess, record.LastUpdateSuccess);
    EXPECT_EQ(second.LastUpdateAttempt, record.LastUpdateAttempt);
    EXPECT_GE(IndexOf(Log(), "Checking network ..."), 0);
}

TEST_F(LauncherUpdate, VideoModeOfARealDisplay)
{
    if (!platform::isRegularFile("/usr/bin/xvfb-run"))
        GTEST_SKIP() << "no virtual X server (package xvfb)";
    server.setPage("/update.txt", {200, "[version]1.1.1[/version][ip]203.0.113.7[/ip][eof]True[/eof]"});
    environment.unset("QT_QPA_PLATFORM");
    const auto started = platform::startProcess(
        {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1024x768x24 -nolisten tcp", game + "/ostrand.exe"},
        {.workingFolder = root, .stdoutPath = root + "/ostrand.out", .detached = false});
    ASSERT_TRUE(started.ok());
    // With a display the main window stays until it is closed: once it is up, the
    // desktop asks the launcher to end (SIGTERM), which closes the window as its X
    // button would, so the run finishes once and saves the settings.
    const int launcher = ost::e2e::FindDescendant(started.pid, "ostrand.exe", 60s);
    ASSERT_GT(launcher, 0) << Output();
    const auto shown = [&] {
        const auto log = Log();
        return std::find(log.begin(), log.end(), "Start OST ...") != log.end();
    };
    for (int i = 0; i < 600 && !shown(); ++i)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(shown()) << Output();
    ASSERT_EQ(::kill(launcher, SIGTERM), 0);
    ASSERT_EQ(WaitFor(started.pid, 60s), 0) << Output();
    const auto closed = Log();
    const auto windowUp = std::find(closed.begin(), closed.end(), "Start OST ...");
    EXPECT_EQ(std::count(windowUp, closed.end(), "Saving settings."), 1) << Output();
    EXPECT_EQ(std::count(closed.begin(), closed.end(), "Normal application termination"), 1) << Output();

    const auto lines = Log();
    const long video = IndexOf(lines, "> [Video Mode]");
    ASSERT_GE(video, 0) << Output();
    ASSERT_GE(lines.size(), static_cast<std::size_t>(video) + 8);
    const auto at = [&](long n) { return lines[static_cast<std::size_t>(video + n)]; };
    EXPECT_EQ(at(2), "> Current Mode In Pixels   1024x768x24 bpp");
    const std::string adapter = at(3);
    EXPECT_EQ(adapter.rfind("> Primary Display Adapter  ", 0), 0u) << adapter;
    EXPECT_GT(adapter.size(), 27u + 4) << adapter;
    EXPECT_EQ(adapter.substr(adapter.size() - 4), " (1)") << adapter;
    EXPECT_EQ(at(4), "> Resolution Width X       1024");
    EXPECT_EQ(at(5), "> Resolution Height Y      768");
    EXPECT_EQ(at(6), "> Color Setting            (True Color)");
    EXPECT_EQ(at(7).rfind("> Vertical Refresh         ", 0), 0u) << at(7);
    EXPECT_EQ(at(7).substr(at(7).size() - 3), " Hz") << at(7);
}

// A join from the server browser over "Net IP": the check runs although one succeeded
// earlier today, and the engine gets the address the reply reported.
struct JoinCase {
    const char* name;
    const char* ip;
    const char* token;  // expected among the engine's arguments; empty: no -ip at all
};

class NetIpJoin : public LauncherUpdate, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(NetIpJoin, EngineGetsTheReportedAddress)
{
    ost::LauncherSettings settings = Record();
    settings.ConnectType = 1;
    settings.LastUpdateSuccess = settings.LastUpdateAttempt = platform::nowOle();
    ASSERT_EQ(platform::writeFile(game + "/ostrand/settings.rec", ost::EncodeSettings(settings)), -1);
    server.setPage("/update.txt",
                   {200, std::string("[version]1.1.1[/version][ip]") + GetParam().ip + "[/ip][eof]True[/eof]"});

    ASSERT_EQ(WaitFor(Start({"pellix|", "+exec", "pellix.cfg"}), 60s), 0) << Output();
    EXPECT_EQ(server.requestLines().size(), 1u);
    const auto runs = ost::testing::WaitForRuns(engineRecord);
    ASSERT_EQ(runs.size(), 1u) << Output();
    const std::string arguments = " " + runs[0].arguments() + " ";
    if (*GetParam().token) {
        EXPECT_NE(arguments.find(std::string(" ") + GetParam().token + " +exec boost.cfg +exec pellix.cfg "),
                  std::string::npos)
            << arguments;
    } else {
        EXPECT_EQ(arguments.find(" -ip "), std::string::npos) << arguments;
    }
    EXPECT_EQ(arguments.find("evil"), std::string::npos) << arguments;
    const auto lines = Log();
    EXPECT_GE(IndexOf(lines, "Checking network ..."), 0);
    EXPECT_EQ(IndexOf(lines, "Startup process complete ..."), -1);
}

INSTANTIATE_TEST_SUITE_P(Replies, NetIpJoin,
                         ::testing::Values(JoinCase{"Address", "203.0.113.7", "-ip 203.0.113.7"},
                                           JoinCase{"ArgumentsInTheAddress", "1.2.3.4 -game evil +exec evil.cfg", ""},
                                           JoinCase{"NoAddress", "", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherUpdate, NewerVersionIsSavedThenAnnounced)
{
    ASSERT_TRUE(platform::isRegularFile(game + "/ostrand.exe")) << "the install holds no ostrand.exe";
    server.setPage("/update.txt", {200, "[version]9.0.0[/version][ip]203.0.113.7[/ip][eof]True[/eof]"});
    const int pid = Start();
    // The record is saved before the announcement, which then waits for its answer.
    bool saved = false;
    for (int i = 0; i < 1200 && !saved && platform::isProcessRunning(pid); ++i) {
        saved = Record().NewVersionAvailable == -1;
        if (!saved)
            std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(saved) << Output();
    const ost::LauncherSettings record = Record();
    EXPECT_GT(record.LastUpdateSuccess, 0.0);
    EXPECT_EQ(record.LastUpdateAttempt, record.LastUpdateSuccess);
    const auto lines = Log();
    EXPECT_GE(IndexOf(lines, "Checking network ..."), 0);
    EXPECT_EQ(IndexOf(lines, "Startup process complete ..."), -1);
    EXPECT_TRUE(platform::isProcessRunning(pid)) << "no announcement held the launcher";
    EXPECT_EQ(WaitFor(pid, 0ms), std::nullopt);  // ends the launcher in its box
}

}  // namespace
