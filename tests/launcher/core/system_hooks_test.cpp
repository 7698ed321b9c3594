// The system information and the update check in the real start-up sequence: a game
// folder in a temporary folder, the update address on a local HTTP server, and a join
// request from the server browser served at its connection type's point.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/core/sysinfo.h"
#include "launcher/core/system_hooks.h"
#include "launcher/core/update_check.h"
#include "platform/clock.h"
#include "platform/sysfacts.h"
#include "tests/launcher/core/core_fixture.h"
#include "tests/peers/http/local_http_server.h"

namespace ost {
namespace {

using testing::LogLines;

// Each test gets a fresh game folder under the fixture's temporary root, a local HTTP server that
// answers the update address, and hooks that record the engine command instead of starting a
// program.
class StartupWithUpdates : public testing::CoreFixture {
protected:
    // The base SetUp runs first so that root, context and dialogs exist before anything here uses
    // them.
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The system information and update state are process-wide, so they are reset here;
        // otherwise an address taken in an earlier test would show up in the join command.
        CurrentSystemInfo() = SystemInformation{};
        UpdateState() = UpdateCheckState{};
        // The variable is saved before the setenv below overwrites it for this test.
        SaveEnv(kUpdateAddressVariable);
        game = root + "/Quake";
        // The empty entry creates the game folder itself, and each parent is listed before its
        // child.
        for (const char* dir : {"", "/ostrand", "/ostrand/stamps"})
            platform::makeDir(game + dir);
        // Each of these files is written with the same non-empty content.
        Write(game + "/ostrand.exe", "program");
        for (const char* file : {"/glvarn.exe", "/wqvarn.exe", "/glquake.exe", "/winquake.exe", "/ostrand/ostdata.bin",
                                 "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
            Write(game + file, std::string(501, 'x'));

        // ASSERT ends SetUp at once if the server cannot listen, so no test talks to a dead port
        // by mistake.
        ASSERT_TRUE(server.start());
        // The reply is complete because it holds [eof]True[/eof], and the version it names is
        // above the launcher's own, so a run that asks the server ends up announcing news.
        server.setPage("/u", {200, "[eof]True[/eof][version]9.9.9[/version][ip]203.0.113.7[/ip]"});
        // The last argument 1 overwrites any value already set, so the start-up check always asks
        // this local server.
        setenv(kUpdateAddressVariable, server.url("/u").c_str(), 1);

        InstallSystemInfoAndUpdateCheck(context, [] { return DisplayFacts{800, 600, 16, 60, "Stand-in GL"}; });
        // What the engine would be started with: the line the builder makes from the
        // addresses start-up gathered.
        context.hooks.buildJoinCommand = [this](const std::vector<std::string>& browserArguments) {
            // The -ip argument is "[internet|local]", read at build time, so it shows whether the
            // update check ran first: before any reply it is "[|local]".
            ProgramCommand command{
                "glvarn.exe", {"-ip", "[" + InternetAddress() + "|" + context.state.system.localIpAddress + "]"}, {}};
            command.arguments.insert(command.arguments.end(), browserArguments.begin(), browserArguments.end());
            return command;
        };
        // Nothing is started: the text of each command is recorded, and 1234 is handed back as the
        // result of the start.
        context.hooks.startEngine = [this](const ProgramCommand& command) {
            started.push_back(command.text());
            return 1234;
        };
    }
    // The display-facts provider is emptied before the base teardown, so later tests do not keep
    // this fixture's provider.
    void TearDown() override
    {
        SetDisplayFactsProvider({});
        CoreFixture::TearDown();
    }

    // A valid record; the last complete reply came earlier today.
    void WriteRecord(std::int16_t connectType)
    {
        // Both dates are now, so by the schedule alone the check is not due again today.
        LauncherSettings s;
        s.FormatVersion = kSettingsFormatVersion;
        s.ConnectType = connectType;
        s.LastUpdateSuccess = s.LastUpdateAttempt = platform::nowOle();
        // A copy is kept so a test can move the dates and write the record again.
        record = s;
        Write(game + "/ostrand/settings.rec", EncodeSettings(s));
    }
    // The launcher runs as if started from the game folder's program, which is how it finds its
    // ostrand folder.
    int Run(const std::string& arguments) { return RunLauncherAs(context, game + "/ostrand.exe", arguments); }
    std::vector<std::string> Lines() { return LogLines(Read(game + "/ostrand/startup.log")); }
    // Returns the index of the first log line that matches exactly, or -1 if there is none; tests
    // compare these indexes to check the order of the steps.
    long At(const std::string& line)
    {
        const auto lines = Lines();
        const auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : it - lines.begin();
    }

    std::string game;
    peers::LocalHttpServer server;
    std::vector<std::string> started;
    LauncherSettings record;
};

// Connect type 1 with a browser join makes the check run although the record says it already
// succeeded today.
TEST_F(StartupWithUpdates, NetIpJoinAsksAgainAndGoesAfterTheCheck)
{
    WriteRecord(1);
    // The browser's text before "|" names the join, and the rest reaches the engine command as its
    // own arguments.
    EXPECT_EQ(Run("pellix|+exec pellix.cfg"), 0);

    EXPECT_EQ(server.requestLines().size(), 1u);  // though a reply came earlier today
    const std::string local = context.state.system.localIpAddress;
    // The internet address inside the brackets comes from the server's reply, which proves the
    // check finished before the engine command was built.
    EXPECT_EQ(started, std::vector<std::string>{"glvarn.exe -ip [203.0.113.7|" + local + "] +exec pellix.cfg"});
    const long info = At("Checking system information ..."), network = At("Checking network ...");
    EXPECT_GE(info, 0);
    EXPECT_GT(network, info);
    // A join ends the start before the line that a plain start writes at its end.
    EXPECT_EQ(At("Startup process complete ..."), -1);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"New Version Available!"});
    // The update box comes after both wait windows are gone, and all windows close before the
    // engine starts.
    const std::vector<std::string> events = {"waitUp Checking system info ...", "waitDown",
                                             "waitUp Checking for updates ...", "waitDown",
                                             "box New Version Available!",      "closeAllWindows"};
    EXPECT_EQ(dialogs.events, events);

    // The record on disk marks the news with -1, and it stores a new success time that is the same
    // as the attempt time.
    const LauncherSettings saved = DecodeSettings(Read(game + "/ostrand/settings.rec"));
    EXPECT_EQ(saved.NewVersionAvailable, -1);
    EXPECT_GE(saved.LastUpdateSuccess, record.LastUpdateSuccess);
    EXPECT_EQ(saved.LastUpdateAttempt, saved.LastUpdateSuccess);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Connect type 2 leaves the decision to the schedule, and a success earlier today means no
// request, so the internet half of -ip stays empty.
TEST_F(StartupWithUpdates, LocalIpJoinGoesBeforeTheCheck)
{
    WriteRecord(2);
    EXPECT_EQ(Run("pellix|+exec pellix.cfg"), 0);

    EXPECT_TRUE(server.requestLines().empty());
    EXPECT_EQ(At("Checking network ..."), -1);
    EXPECT_GE(At("Checking system information ..."), 0);
    const SystemInformation& info = CurrentSystemInfo();
    EXPECT_EQ(context.state.system.displayAdapter, "Stand-in GL (1)");
    // Only a real address is handed on; "(error)" stays a text of the summary.
    EXPECT_EQ(context.state.system.localIpAddress, platform::isDottedIpv4(info.localAddress) ? info.localAddress : "");
    EXPECT_EQ(started, std::vector<std::string>{"glvarn.exe -ip [|" + context.state.system.localIpAddress +
                                                "] +exec pellix.cfg"});
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A plain start logs "Checking network ..." even when no request is due, and it logs this after
// the system information and before the start completes.
TEST_F(StartupWithUpdates, PlainStartChecksOnScheduleBeforeTheWindow)
{
    WriteRecord(0);
    EXPECT_EQ(Run(""), 0);
    EXPECT_TRUE(server.requestLines().empty());  // checked earlier today
    const long network = At("Checking network ...");
    EXPECT_GT(network, At("Checking system information ..."));
    EXPECT_GT(At("Startup process complete ..."), network);
    EXPECT_TRUE(started.empty());

    // A week later the check is due again and its news is announced.
    ResetRunLog();
    // The start state is reset so that the second run starts from a clean state.
    context.state = StartupState{};
    // Date values count days, so subtracting 7 moves both times back a whole week, past a Saturday
    // week start, and the check becomes due.
    record.LastUpdateSuccess -= 7;
    record.LastUpdateAttempt -= 7;
    Write(game + "/ostrand/settings.rec", EncodeSettings(record));
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(server.requestLines().size(), 1u);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"New Version Available!"});
    // The complete reply of the second run fills in the internet address.
    EXPECT_EQ(InternetAddress(), "203.0.113.7");
}

}  // namespace
}  // namespace ost
