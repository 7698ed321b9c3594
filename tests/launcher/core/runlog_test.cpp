// The run log: header, rotation, categories, the temporary-file test and the end.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "tests/launcher/core/core_fixture.h"
#include "ost_version.h"

namespace ost {
namespace {

using testing::LogLines;

class RunLog : public testing::CoreFixture {
protected:
    // Each test gets a Game folder with an ostrand subfolder and an invocation whose arguments
    // keep their odd spacing and case, which the header's Commandline line then reproduces.
    void SetUp() override
    {
        CoreFixture::SetUp();
        game = root + "/Game";
        platform::makeDir(game);
        platform::makeDir(game + "/ostrand");
        SetProgramInvocation(game + "/ostrand.exe", " pellix| +EXEC Pellix.cfg ");
    }
    // Registers with both folders lowered, logging turned on and the letters "SV"; the category
    // tests below show which categories these letters open.
    void Register() { RegisterProject(dialogs, LowerText(game), LowerText(game) + "/ostrand", true, "SV"); }
    std::string LogText() { return Read(game + "/ostrand/startup.log"); }

    std::string game;
};

TEST_F(RunLog, HeaderIsExact)
{
    Register();
    const auto lines = LogLines(LogText());
    ASSERT_EQ(lines.size(), 10u) << LogText();  // the category 4 line is not among them
    // The header's title line is framed by sixty asterisks above and below.
    const std::string stars(60, '*');
    EXPECT_EQ(lines[0], stars);
    EXPECT_EQ(lines[1], std::string("Start up log: Varnel Launcher (") + version::kText + ")");
    EXPECT_EQ(lines[2], stars);
    EXPECT_EQ(lines[3], "");
    // The time depends on the clock, so only its shape is matched: full month name, two-digit day,
    // four-digit year and a 24-hour time with seconds.
    EXPECT_TRUE(std::regex_match(lines[4], std::regex("Current time: (January|February|March|April|May|June|July|"
                                                      "August|September|October|November|December) [0-3][0-9], "
                                                      "20[0-9]{2} - [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << lines[4];
    EXPECT_EQ(lines[5], "");
    // The program's folder in its own case, its name without extension, the raw arguments.
    EXPECT_EQ(lines[6], "Commandline: " + game + "/ostrand  pellix| +EXEC Pellix.cfg");
    // Setting Path shows the lowered game folder with one slash added.
    EXPECT_EQ(lines[7], "Setting Path: " + LowerText(game) + "/");
    EXPECT_EQ(lines[8], "Application start.");
    EXPECT_EQ(lines[9], "Temporary file read/write test succeeded");
    EXPECT_EQ(RunLogPath(), LowerText(game) + "/ostrand/startup.log");
    // The working folder is the game folder from now on.
    EXPECT_EQ(LowerText(platform::currentDirectory()), LowerText(game));
}

// Lines keep reaching the file the log's path names, whatever happens to the folders on
// the way while the run goes on.
TEST_F(RunLog, LinesFollowTheLogPathWhenItsFoldersChange)
{
    const struct {
        const char* what;
        const char* renameFrom;  // relative to the case's folder; empty: the log is removed
        const char* renameTo;
        const char* logAfter;
    } cases[] = {
        {"launcher folder renamed to another case", "/Game/ostrand", "/Game/OSTRAND", "/Game/OSTRAND/startup.log"},
        {"game folder renamed to another case", "/Game", "/GAME", "/GAME/ostrand/startup.log"},
        {"log removed", "", "", "/Game/ostrand/startup.log"},
    };
    // n gives each case its own folder, so renames made in one case cannot disturb the next.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = root + "/case" + std::to_string(++n);
        ASSERT_EQ(platform::makeDir(base), platform::kSuccess);
        ASSERT_EQ(platform::makeDir(base + "/Game"), platform::kSuccess);
        ASSERT_EQ(platform::makeDir(base + "/Game/ostrand"), platform::kSuccess);
        // ResetRunLog must come before every registration after the first, since a second
        // registration is refused and ends the process, as a later test shows.
        ResetRunLog();
        SetProgramInvocation(base + "/Game/ostrand.exe", "");
        RegisterProject(dialogs, LowerText(base + "/Game"), LowerText(base + "/Game") + "/ostrand", true, "SV");
        WriteLog("before the change");
        // An empty renameFrom selects the branch that removes the log instead of renaming a
        // folder.
        if (*c.renameFrom)
            ASSERT_EQ(platform::renameFile(base + c.renameFrom, base + c.renameTo), platform::kSuccess);
        else
            ASSERT_EQ(platform::removeFile(base + "/Game/ostrand/startup.log"), platform::kSuccess);
        WriteLog("after the change");
        // Reading the log at its new path shows the writer followed the rename, or made the file
        // again after it was removed.
        const std::string text = Read(base + c.logAfter);
        EXPECT_NE(text.find("after the change\r\n"), std::string::npos) << text;
        // The first and last occurrence being at the same place means the line was written exactly
        // once.
        EXPECT_EQ(text.find("after the change\r\n"), text.rfind("after the change\r\n")) << "written once";
    }
}

TEST_F(RunLog, TemporaryFileTestLeavesNothingBehind)
{
    Register();
    // The temporary test file is made under root/tmp, as the NSVP test's log line shows, and must
    // be gone once registration ends.
    EXPECT_TRUE(platform::listFolder(root + "/tmp", "*", platform::ListKind::Both).empty());
}

TEST_F(RunLog, TemporaryFileTestReportsTheErrorNumber)
{
    // Pointing TMPDIR at a folder that does not exist makes the temporary file test fail; the log
    // line carries the error number after the letter E.
    setenv("TMPDIR", (root + "/no-such-folder").c_str(), 1);
    Register();
    const auto lines = LogLines(LogText());
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[9], "Temporary file read/write test failed (code E2)");
}

TEST_F(RunLog, SecondRunLeavesExactlyOnePriorLog)
{
    Register();
    WriteLog("first run");
    const std::string firstLog = LogText();
    ResetRunLog();
    Register();
    // The second run moves the first log, unchanged, to startup.prior.log before starting a new
    // one.
    EXPECT_EQ(Read(game + "/ostrand/startup.prior.log"), firstLog);
    auto lines = LogLines(LogText());
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], std::string(60, '*'));
    EXPECT_EQ(lines[7], "Previous startup.log detected.");
    EXPECT_EQ(lines[8], "Prior startup.log backed up.");
    EXPECT_EQ(lines[9], "Setting Path: " + LowerText(game) + "/");
    EXPECT_EQ(LogText().find("first run"), std::string::npos);

    ResetRunLog();
    Register();  // a third run overwrites the older prior log
    // Exactly two logs may exist: rotation replaces startup.prior.log instead of keeping more
    // backups.
    const auto logs = platform::listFolder(game + "/ostrand", "startup*", platform::ListKind::Files);
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].name, "startup.log");
    EXPECT_EQ(logs[1].name, "startup.prior.log");
    // The prior log now comes from the second run, which never held "first run".
    EXPECT_EQ(Read(game + "/ostrand/startup.prior.log").find("first run"), std::string::npos);
}

TEST_F(RunLog, PriorLogThatCannotBeReplacedIsNoted)
{
    Register();
    ResetRunLog();
    Write(game + "/ostrand/startup.prior.log", "locked");
    platform::setReadOnly(game + "/ostrand/startup.prior.log", true);
    Register();
    const auto lines = LogLines(LogText());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[8], "Unable to backup prior startup.log");
}

TEST_F(RunLog, CategoriesFollowTheRegisteredLetters)
{
    Register();
    const std::size_t headerSize = LogText().size();
    // With the letters SV, categories 0, 2 and 3 reach the file while 1, 4 and 5 do not, and every
    // written line outside category 0 gets a "> " prefix.
    for (int category = 0; category <= 5; ++category) {
        SetLogCategory(category);
        WriteLog("line " + std::to_string(category));
    }
    SetLogCategory(kLogSystem);
    // An empty line in an open category still writes its prefix and CR LF.
    WriteLog("");
    SetLogCategory(kLogGeneral);
    EXPECT_EQ(LogText().substr(headerSize), "line 0\r\n> line 2\r\n> line 3\r\n> \r\n");
}

TEST_F(RunLog, AllLettersOpenCategoriesOneToFour)
{
    RegisterProject(dialogs, LowerText(game), LowerText(game) + "/ostrand", true, "NSVP");
    const auto lines = LogLines(LogText());
    // The eleventh line is the temporary file name in category 4, the line HeaderIsExact expects
    // to be absent under SV.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[10], "> Temp file test name:  [" + LowerText(root) + "/tmp/].");
    const std::size_t size = LogText().size();
    // kLogNever is not written even with every letter given.
    SetLogCategory(kLogNever);
    WriteLog("never");
    SetLogCategory(kLogNetwork);
    WriteLog("net");
    EXPECT_EQ(LogText().substr(size), "> net\r\n");
}

TEST_F(RunLog, NothingIsWrittenWhenDisabledOrUnregistered)
{
    // Writing before any registration, and after a registration that turns logging off, both leave
    // no log file at all.
    WriteLog("before registration");
    RegisterProject(dialogs, LowerText(game), LowerText(game) + "/ostrand", false, "SV");
    WriteLog("disabled");
    EXPECT_FALSE(platform::exists(game + "/ostrand/startup.log"));
}

TEST_F(RunLog, EmptyFoldersFallBackToTheProgramFolder)
{
    // Empty folders put the log beside the program and mark the path as "Current [...]" instead of
    // showing a game folder.
    RegisterProject(dialogs, "", "", true, "SV");
    const auto lines = LogLines(Read(game + "/startup.log"));
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[7], "Setting Path: Current [" + LowerText(game) + "/]");
}

TEST_F(RunLog, SecondRegistrationIsRefusedAndEndsTheProcess)
{
    Register();
    // The refusal shows one plain message and records one exit code; the fixture keeps the exit
    // codes so the test keeps running to check them.
    Register();
    EXPECT_EQ(dialogs.plainMessages, std::vector<std::string>{"Project already registered!"});
    EXPECT_EQ(exitCodes.size(), 1u);
}

TEST_F(RunLog, UnsetColourSchemeEndsTheProcess)
{
    // A default-constructed colour scheme counts as unset: registration stops with exit code 0
    // before any log file is made.
    SetColourScheme(ColourScheme{});
    Register();
    EXPECT_EQ(dialogs.plainMessages, std::vector<std::string>{"Color scheme not initialized"});
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_FALSE(platform::exists(game + "/ostrand/startup.log"));
}

TEST_F(RunLog, TerminateApplicationClosesWindowsWritesTheClosingLinesAndEnds)
{
    Register();
    const std::size_t size = LogText().size();
    TerminateApplication(dialogs);
    const std::string stars(60, '*');
    // After the header, only the closing banner is appended, and it is written before the exit is
    // recorded; the windows are closed once.
    EXPECT_EQ(LogText().substr(size), stars + "\r\nNormal application termination\r\n" + stars + "\r\n");
    EXPECT_EQ(dialogs.windowsClosed, 1);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

}  // namespace
}  // namespace ost
