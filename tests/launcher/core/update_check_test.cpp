// The update check: its schedule, the reply and the version comparison as tables, and
// whole checks against an HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "launcher/core/folders.h"
#include "launcher/core/sysinfo.h"
#include "launcher/core/update_check.h"
#include "platform/clock.h"
#include "tests/launcher/core/core_fixture.h"
#include "ost_version.h"
#include "tests/peers/http/local_http_server.h"

namespace ost {
namespace {

using testing::LogLines;

// Hours default to noon, so adding or subtracting whole days never crosses midnight by accident.
double Ole(int year, int month, int day, int hour = 12, int minute = 0)
{
    return platform::oleFromParts({year, month, day, hour, minute, 0});
}

TEST(UpdateSchedule, WeeksBeginOnSaturday)
{
    // Day 0 of the calendar and 1 June 2024 both fall on a Saturday.
    EXPECT_EQ(platform::partsFromOle(0.0).weekday, 7);
    // Weekday numbers run up to 7, and here 7 is Saturday.
    EXPECT_EQ(platform::partsFromOle(Ole(2024, 6, 1)).weekday, 7);
}

// One schedule row: the stored success and attempt times, the current time, and whether a check is
// due.
struct ScheduleCase {
    const char* name;
    double lastSuccess;
    double lastAttempt;
    double now;
    bool due;
};

class UpdateScheduleTable : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(UpdateScheduleTable, Due)
{
    const auto& c = GetParam();
    EXPECT_EQ(UpdateCheckDue(c.lastSuccess, c.lastAttempt, c.now), c.due);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A check is due when the last success falls in an earlier week that starts on a Saturday, or is
// no real date (0, a bare time of day, NaN, far future). A failed attempt earlier today blocks it,
// unless there has never been a success. For example, a success on Saturday at 00:00 is not yet
// due on Friday at 23:59, but is due on the next Saturday at 00:01.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateScheduleTable,
    ::testing::Values(
        ScheduleCase{"FirstRun", 0.0, 0.0, Ole(2024, 6, 5), true},
        ScheduleCase{"OnlyATimeOfDay", 0.75, 0.0, Ole(2024, 6, 5), true},
        ScheduleCase{"FridayThenSaturday", Ole(2024, 5, 31, 23, 59), 0.0, Ole(2024, 6, 1, 0, 1), true},
        ScheduleCase{"SaturdayThenSameDay", Ole(2024, 6, 1, 0, 1), 0.0, Ole(2024, 6, 1, 23, 59), false},
        ScheduleCase{"SaturdayThenSunday", Ole(2024, 6, 1), 0.0, Ole(2024, 6, 2), false},
        ScheduleCase{"SaturdayThenWednesday", Ole(2024, 6, 1), 0.0, Ole(2024, 6, 5), false},
        ScheduleCase{"SaturdayThenFriday", Ole(2024, 6, 1, 0, 0), 0.0, Ole(2024, 6, 7, 23, 59), false},
        ScheduleCase{"SaturdayThenNextSaturday", Ole(2024, 6, 1), 0.0, Ole(2024, 6, 8, 0, 1), true},
        ScheduleCase{"FailedAttemptEarlierToday", Ole(2024, 5, 20), Ole(2024, 6, 5, 8), Ole(2024, 6, 5, 20), false},
        ScheduleCase{"FailedAttemptYesterday", Ole(2024, 5, 20), Ole(2024, 6, 4, 8), Ole(2024, 6, 5, 20), true},
        ScheduleCase{"AttemptTodayButFirstRun", 0.0, Ole(2024, 6, 5, 8), Ole(2024, 6, 5, 20), true},
        ScheduleCase{"LongAgo", Ole(2006, 8, 2), Ole(2006, 8, 2), Ole(2024, 6, 5), true},
        // A damaged record holds values no date can have; they must neither crash nor block.
        ScheduleCase{"DamagedRecord", -5.091729678659277e+170, -5.9382616550395505e+286, Ole(2024, 6, 5), true},
        ScheduleCase{"NotANumber", kNaN, kNaN, Ole(2024, 6, 5), true},
        ScheduleCase{"FarFuture", 1e300, 0.0, Ole(2024, 6, 5), true}),
    [](const auto& info) { return std::string(info.param.name); });

struct VersionCase {
    const char* text;
    bool newer;
};

class NewerVersion : public ::testing::TestWithParam<VersionCase> {};

// Every row is compared with a current version of 1.1.1.
TEST_P(NewerVersion, AgainstOneOneOne)
{
    EXPECT_EQ(IsNewerVersion(GetParam().text, VersionNumbers{1, 1, 1}), GetParam().newer) << GetParam().text;
}

// Major, minor and revision are compared in that order, and all three are needed ("1.1" is not
// newer). Spaces are ignored, while a suffix, a negative number, letters or an empty field all
// give "not newer".
INSTANTIATE_TEST_SUITE_P(
    Table, NewerVersion,
    ::testing::Values(VersionCase{"1.1.2", true}, VersionCase{"1.1", false}, VersionCase{"1.0.9", false},
                      VersionCase{"1.1.1", false}, VersionCase{"1.2.0", true}, VersionCase{"2.0.0", true},
                      VersionCase{"0.9.9", false}, VersionCase{"1.0.99", false}, VersionCase{"1.1.10", true},
                      VersionCase{"1.1.1-beta", false}, VersionCase{"1.1.2 ", true}, VersionCase{" 1. 1. 2", true},
                      VersionCase{"1.1.1.5", true},  // the revision reads 1.5, which rounds to 2
                      VersionCase{"1.1.1.4", false},
                      VersionCase{"99999.0.0", true},  // beyond 16 bits: kept at the largest value
                      VersionCase{"-1.5.5", false}, VersionCase{"a.b.c", false}, VersionCase{"", false},
                      VersionCase{"..", false}, VersionCase{"1..2", false}));

// The program's own version written as three numbers must match version::kText, so the
// one-argument IsNewerVersion is false for it and true for the next major version.
TEST(UpdateVersion, OwnVersionIsTheProgramsVersionText)
{
    const VersionNumbers own = OwnVersion();
    const std::string text =
        std::to_string(own.major) + "." + std::to_string(own.minor) + "." + std::to_string(own.revision);
    EXPECT_EQ(text, version::kText);
    EXPECT_EQ(VersionText(), std::string(kDisplayName) + " (" + text + ")");
    EXPECT_FALSE(IsNewerVersion(text));
    EXPECT_TRUE(IsNewerVersion(std::to_string(own.major + 1) + ".0.0"));
}

// One reply row: the body that is served, and the completeness, version and address expected from
// it.
struct ReplyCase {
    const char* name;
    const char* body;
    bool complete;
    const char* version;
    const char* address;
};

class UpdateReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(UpdateReplyTable, Parse)
{
    const auto& c = GetParam();
    const UpdateReply reply = ParseUpdateReply(c.body);
    EXPECT_EQ(reply.complete, c.complete);
    EXPECT_EQ(reply.version, c.version);
    EXPECT_EQ(reply.address, c.address);
}

// A reply counts only with exactly "[eof]True[/eof]" in lower-case tags, in any position. An
// incomplete reply reports neither version nor address. An address that is not a bare address
// gives "", even in a complete reply, and the values are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateReplyTable,
    ::testing::Values(
        ReplyCase{"Complete", "<html>[version]1.2.0[/version] [ip]203.0.113.7[/ip] [eof]True[/eof]</html>", true,
                  "1.2.0", "203.0.113.7"},
        ReplyCase{"ValuesNotTrimmed", "[eof]True[/eof][version] 1.2.0 [/version][ip]203.0.113.7[/ip]", true, " 1.2.0 ",
                  "203.0.113.7"},
        ReplyCase{"NoEnd", "[version]1.2.0[/version][ip]203.0.113.7[/ip]", false, "", ""},
        ReplyCase{"CutShort", "[version]1.2.0[/version][ip]203.0.113.7[/ip][eof]Tr", false, "", ""},
        ReplyCase{"UpperCaseTags", "[VERSION]1.2.0[/VERSION][IP]203.0.113.7[/IP][EOF]True[/EOF]", false, "", ""},
        ReplyCase{"LowerCaseTrue", "[eof]true[/eof][version]1.2.0[/version]", false, "", ""},
        ReplyCase{"PaddedTrue", "[eof] True[/eof][version]1.2.0[/version]", false, "", ""},
        ReplyCase{"NoVersionNoAddress", "[eof]True[/eof]", true, "", ""},
        ReplyCase{"ArgumentsInTheAddress", "[eof]True[/eof][version]1.2.0[/version][ip]1.2.3.4 +exec x.cfg[/ip]", true,
                  "1.2.0", ""},
        ReplyCase{"NameForAnAddress", "[eof]True[/eof][ip]-game evil[/ip]", true, "", ""},
        ReplyCase{"Empty", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The variable is process-wide, so the test saves it first and puts it back or removes it at the
// end.
TEST(UpdateAddressTest, BuiltInAndChosen)
{
    const char* saved = std::getenv(kUpdateAddressVariable);
    // The text is copied because the pointer from getenv may no longer be valid after the setenv
    // and unsetenv calls below.
    const std::string keep = saved ? saved : "";
    unsetenv(kUpdateAddressVariable);
    const std::string builtIn = UpdateAddress();
    EXPECT_EQ(builtIn, "https://update.dunmere.example/varnel/launcher-update.txt");
    // Scrambling twice gives back the original, and scrambling once changes the text.
    EXPECT_EQ(ScrambleText(ScrambleText(builtIn)), builtIn);
    EXPECT_NE(ScrambleText(builtIn), builtIn);

    setenv(kUpdateAddressVariable, "http://127.0.0.1:8080/update.txt", 1);
    EXPECT_EQ(UpdateAddress(), "http://127.0.0.1:8080/update.txt");
    // Only web addresses are taken; anything else leaves the built-in one.
    for (const char* other : {"file:///etc/passwd", "", "ftp://127.0.0.1/x"}) {
        setenv(kUpdateAddressVariable, other, 1);
        EXPECT_EQ(UpdateAddress(), builtIn) << other;
    }
    if (saved)
        setenv(kUpdateAddressVariable, keep.c_str(), 1);
    else
        unsetenv(kUpdateAddressVariable);
}

// A whole check against the local server, in a temporary game folder with a run log.
class UpdateCheck : public testing::CoreFixture {
protected:
    // The update state and system information are process-wide and are reset before each test. The
    // game folder is registered so that the settings and run-log paths point into the temporary
    // root.
    void SetUp() override
    {
        CoreFixture::SetUp();
        CurrentSystemInfo() = SystemInformation{};
        UpdateState() = UpdateCheckState{};
        const std::string game = root + "/game";
        platform::makeDir(game);
        platform::makeDir(game + "/ostrand");
        SetGameFolder(game);
        RegisterProject(dialogs, game, game + "/ostrand", true, "SV");
        ASSERT_TRUE(server.start());
        environment.address = server.url("/update.txt");
        // The clock reads the member each time it is called, so a test can do now += 1 to move to
        // the next day between checks.
        environment.now = [this] { return now; };
        // A five-second total limit keeps a failing server from holding a test for long.
        environment.limits.totalTimeoutMs = 5000;
        settings.FormatVersion = kSettingsFormatVersion;
    }
    void Serve(const std::string& body) { server.setPage("/update.txt", {200, body}); }
    std::size_t Requests() const { return server.requestLines().size(); }
    LauncherSettings Saved() { return DecodeSettings(Read(SettingsFilePath())); }
    std::vector<std::string> Log() { return LogLines(Read(RunLogPath())); }
    bool Logged(const std::string& line)
    {
        const auto lines = Log();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    peers::LocalHttpServer server;
    UpdateCheckEnvironment environment;
    double now = Ole(2024, 6, 5, 9, 30);  // a Wednesday
    // A complete reply whose version is newer than the launcher's own.
    const std::string newer = "[version]9.0.0[/version][ip]203.0.113.7[/ip][eof]True[/eof]";
    const std::string announcement = "There is a new and improved version of the Varnel Launcher available at Dunmere.";
};

// A complete, newer reply updates both dates to now, sets the news flag to -1, writes the record,
// takes the address and shows an OK/Cancel box after the wait window is gone.
TEST_F(UpdateCheck, NewerVersionIsRecordedSavedAndAnnounced)
{
    Serve(newer);
    CheckForUpdates(context, environment);

    // Exactly one GET for the configured path means the check asked once and did not retry.
    ASSERT_EQ(server.requestLines(), std::vector<std::string>{"GET /update.txt HTTP/1.1"});
    const LauncherSettings& s = settings;
    EXPECT_EQ(s.LastUpdateAttempt, now);
    EXPECT_EQ(s.LastUpdateSuccess, now);
    EXPECT_EQ(s.NewVersionAvailable, -1);
    EXPECT_EQ(Saved(), s);
    EXPECT_EQ(InternetAddress(), "203.0.113.7");
    EXPECT_TRUE(UpdateState().addressKnown);
    EXPECT_EQ(UpdateState().reportedVersion, "9.0.0");

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "New Version Available!");
    EXPECT_EQ(dialogs.boxes[0].text, announcement);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    const std::vector<std::string> events = {"waitUp Checking for updates ...", "waitDown",
                                             "box New Version Available!"};
    EXPECT_EQ(dialogs.events, events);

    // The record is saved before the box and again after it.
    const auto lines = Log();
    // Exactly two save lines follow the network line, and nothing else.
    const auto checking = std::find(lines.begin(), lines.end(), "Checking network ...");
    ASSERT_NE(checking, lines.end());
    EXPECT_EQ(std::vector<std::string>(checking + 1, lines.end()),
              (std::vector<std::string>{"Saving settings.", "Saving settings."}));
}

// A reply with the program's own version sets the flag back from -1 to 0, shows no box, and still
// takes the reply's address.
TEST_F(UpdateCheck, SameVersionClearsAnEarlierNewsAndShowsNothing)
{
    settings.NewVersionAvailable = -1;
    const VersionNumbers own = OwnVersion();
    Serve("[eof]True[/eof][version]" + std::to_string(own.major) + "." + std::to_string(own.minor) + "." +
          std::to_string(own.revision) + "[/version][ip]198.51.100.2[/ip]");
    CheckForUpdates(context, environment);
    EXPECT_EQ(settings.NewVersionAvailable, 0);
    EXPECT_EQ(settings.LastUpdateSuccess, now);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(Saved(), settings);
    EXPECT_EQ(InternetAddress(), "198.51.100.2");
}

// Replies that do not count: only the attempt is recorded, and news from an earlier
// reply is still announced.
class IncompleteReply : public UpdateCheck, public ::testing::WithParamInterface<const char*> {};

// The earlier success date and the -1 flag stand for news from an earlier week that is still
// remembered.
TEST_P(IncompleteReply, OnlyTheAttemptIsRecorded)
{
    const double earlier = Ole(2024, 5, 20);
    settings.LastUpdateSuccess = earlier;
    settings.NewVersionAvailable = -1;
    Serve(GetParam());
    CheckForUpdates(context, environment);

    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(settings.LastUpdateAttempt, now);
    EXPECT_EQ(settings.LastUpdateSuccess, earlier);
    EXPECT_EQ(Saved(), settings);
    // An incomplete reply never sets an address.
    EXPECT_EQ(InternetAddress(), "");
    EXPECT_FALSE(UpdateState().addressKnown);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"New Version Available!"});
    EXPECT_TRUE(Logged("Checking network ..."));

    // A second start the same day does not ask again; the stored news is kept but not shown.
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    // The next day it does.
    now += 1;
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 2u);
}

// Parameters: no end tag, upper-case tags, a reply cut off, an HTML error page, an empty body.
INSTANTIATE_TEST_SUITE_P(Replies, IncompleteReply,
                         ::testing::Values("[version]9.0.0[/version][ip]203.0.113.7[/ip]",
                                           "[VERSION]9.0.0[/VERSION][IP]203.0.113.7[/IP][EOF]True[/EOF]",
                                           "[version]9.0.0[/version][ip]203.0.113.7[/ip][eof]Tru",
                                           "<html><body>Service temporarily unavailable</body></html>", ""));

// Status 500 makes even a complete body count as incomplete.
TEST_F(UpdateCheck, ServerErrorAndDeadServerAreIncomplete)
{
    server.setPage("/update.txt", {500, newer});
    CheckForUpdates(context, environment);
    EXPECT_EQ(settings.LastUpdateAttempt, now);
    EXPECT_EQ(settings.LastUpdateSuccess, 0.0);

    // Nobody listens on the port any more.
    server.stop();
    // A failed attempt earlier today would block the second check, so the clock moves on a day.
    now += 1;
    CheckForUpdates(context, environment);
    EXPECT_EQ(settings.LastUpdateAttempt, now);
    EXPECT_EQ(settings.LastUpdateSuccess, 0.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UpdateCheck, StalledServerGivesUpAndKeepsTheWindowsAlive)
{
    peers::HttpPage stalled;
    stalled.stall = true;
    server.setPage("/update.txt", stalled);
    // The 400 ms limit ends the wait quickly.
    environment.limits.totalTimeoutMs = 400;
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(settings.LastUpdateAttempt, now);
    EXPECT_EQ(settings.LastUpdateSuccess, 0.0);
    // Events were processed during the wait, which shows the windows were kept responsive while it
    // lasted.
    EXPECT_GT(dialogs.eventsProcessed, 0);
}

// With the limits a start uses, a server that stalls after its headers or trickles its
// reply a byte at a time (20 s of it) holds the check for ten seconds at most.
TEST_F(UpdateCheck, StalledOrTricklingServerEndsWithinTenSecondsWithTheDefaultLimits)
{
    // Each case pairs a label for failure output with the page the server sends.
    struct Case {
        const char* name;
        peers::HttpPage page;
    };
    peers::HttpPage stalled;
    stalled.stall = true;
    // The body is padded to 200 bytes, and at one byte per 100 ms it would take 20 s to send in
    // full.
    peers::HttpPage trickling{200, newer + std::string(200 - newer.size(), ' ')};
    trickling.pieceBytes = 1;
    trickling.pauseMs = 100;
    // Default-constructed limits are the limits a real start uses, in place of the fixture's five
    // seconds.
    environment.limits = HttpTextLimits{};
    for (const Case& c : {Case{"stalled", stalled}, Case{"trickling", trickling}}) {
        server.setPage("/update.txt", c.page);
        // Every pass follows a failed attempt, so the clock moves a day to make the check due
        // again.
        now += 1;
        const auto start = std::chrono::steady_clock::now();
        CheckForUpdates(context, environment);
        const auto took = std::chrono::steady_clock::now() - start;
        // The bound of 11.5 s leaves room above the ten-second limit for timing on a loaded
        // machine.
        EXPECT_LT(took, std::chrono::milliseconds(11500)) << c.name;
        EXPECT_EQ(settings.LastUpdateAttempt, now) << c.name;
        EXPECT_EQ(settings.LastUpdateSuccess, 0.0) << c.name;
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(UpdateCheck, OversizedReplyIsIncomplete)
{
    // The test expects a body that starts with a complete reply but carries 100000 more spaces to
    // count as incomplete.
    server.setPage("/update.txt", {200, newer + std::string(100000, ' ')});
    CheckForUpdates(context, environment);
    EXPECT_EQ(settings.LastUpdateSuccess, 0.0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The address field carries extra arguments, so it is rejected. The address known before is
// cleared to "", and the reply still counts as a success.
TEST_F(UpdateCheck, HostileAddressIsNotTaken)
{
    CurrentSystemInfo().internetAddress = "198.51.100.2";
    Serve("[eof]True[/eof][version]1.0.0[/version][ip]1.2.3.4 -game ../../x +exec evil.cfg[/ip]");
    CheckForUpdates(context, environment);
    EXPECT_EQ(settings.LastUpdateSuccess, now);
    EXPECT_EQ(InternetAddress(), "");
}

// A success on this week's Saturday means no request, no windows and no settings file, but the
// network line is still the last line in the log.
TEST_F(UpdateCheck, NotDueMeansNoRequestAndNoSave)
{
    settings.LastUpdateSuccess = Ole(2024, 6, 1, 10);  // this week's Saturday
    settings.NewVersionAvailable = -1;
    Serve(newer);
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(dialogs.events.empty());
    EXPECT_FALSE(platform::exists(SettingsFilePath()));
    EXPECT_EQ(Log().back(), "Checking network ...");
}

// A join forces a request only with connect type 1 and a browser join command. Type 2, or another
// command such as "connect|x", follows the schedule, and a success earlier today then blocks it.
TEST_F(UpdateCheck, JoinOverNetIpAlwaysAsks)
{
    settings.LastUpdateSuccess = Ole(2024, 6, 5, 8);  // earlier today
    settings.LastUpdateAttempt = Ole(2024, 6, 5, 8);
    Serve(newer);
    context.state.command = SplitCommandText("pellix|+exec pellix.cfg");

    settings.ConnectType = 2;  // local IP: the schedule decides
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 0u);

    settings.ConnectType = 1;
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(InternetAddress(), "203.0.113.7");

    context.state.command = SplitCommandText("connect|x");
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 1u);
}

// Fetching only the address changes no date or flag, writes no file and shows no box; it returns
// false for an incomplete reply and keeps the address it had.
TEST_F(UpdateCheck, FetchInternetAddressSavesNothingAndIsNoUpdateCheck)
{
    settings.LastUpdateSuccess = Ole(2024, 5, 20);
    Serve(newer);
    EXPECT_TRUE(FetchInternetAddress(&dialogs, environment));
    EXPECT_EQ(InternetAddress(), "203.0.113.7");
    EXPECT_TRUE(UpdateState().addressKnown);
    EXPECT_EQ(settings.LastUpdateSuccess, Ole(2024, 5, 20));
    EXPECT_EQ(settings.LastUpdateAttempt, 0.0);
    EXPECT_EQ(settings.NewVersionAvailable, 0);
    EXPECT_FALSE(platform::exists(SettingsFilePath()));
    EXPECT_TRUE(dialogs.boxes.empty());

    Serve("[EOF]True[/EOF][ip]198.51.100.2[/ip]");
    EXPECT_FALSE(FetchInternetAddress(&dialogs, environment));
    EXPECT_EQ(InternetAddress(), "203.0.113.7");

    // The diagnostics window's request is not the weekly check: the next one still runs.
    Serve(newer);
    CheckForUpdates(context, environment);
    EXPECT_EQ(Requests(), 3u);
    EXPECT_EQ(settings.LastUpdateSuccess, now);
}

// RequestUpdateReply only fetches and parses the reply. TakeInternetAddress then copies the
// address, and only from a complete reply.
TEST_F(UpdateCheck, RequestAndTakeInHalves)
{
    Serve(newer);
    const UpdateReply reply = RequestUpdateReply(environment);
    EXPECT_TRUE(reply.complete);
    EXPECT_EQ(InternetAddress(), "");  // nothing taken yet
    TakeInternetAddress(reply);
    EXPECT_EQ(InternetAddress(), "203.0.113.7");
    TakeInternetAddress(UpdateReply{});  // an incomplete reply takes nothing
    EXPECT_EQ(InternetAddress(), "203.0.113.7");
}

}  // namespace
}  // namespace ost
