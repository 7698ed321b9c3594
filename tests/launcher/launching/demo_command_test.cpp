// The "demo|" command for .dem files: where the demo is played from, the copy into id1,
// and the end of the run that starts the playback.
#include <gtest/gtest.h>

#include "launcher/core/paths.h"
#include "launcher/launching/demo_command.h"
#include "launcher/launching/install.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

// Plays .dem files through RunDemoCommand with the engines and the launching files installed.
class DemoCommand : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        InstallEngines();
        InstallLaunching(context);
        StartRunLog();
        platform::makeDir(root + "/Downloads");
    }
    // The command's argument as start-up hands it over: lower case.
    void Run(const std::string& path) { RunDemoCommand(context, LowerText(path)); }

    // The playback that was started: its playdemo line.
    std::string PlayedDemo()
    {
        const auto runs = EngineRuns();
        // A count other than one fails here, but the first run is still read when there is more
        // than one.
        EXPECT_EQ(runs.size(), 1u);
        if (runs.empty())
            return "<no engine run>";
        // Playback runs the demplay game folder at a fixed mode and executes boost.cfg and then
        // playdem.cfg.
        EXPECT_EQ(runs[0].arguments(), "-game ostrand/demplay -width 640 -height 480 -bpp 16 -gamma .5 -window "
                                       "-nocdaudio -heapsize 32768 -zone 1024 +exec boost.cfg +exec playdem.cfg");
        const auto* script = runs[0].script("playdem.cfg");
        if (!script)
            return "<no playdem.cfg>";
        // The playdemo command is the text after the last CRLF in the script.
        const auto last = script->content.rfind("\r\n");
        return script->content.substr(last + 2);
    }
    bool EngineStarted() { return !testing::WaitForRuns(recordPath, 1, std::chrono::milliseconds(300)).empty(); }
    // The session ends with exit code 0 and saves settings.rec whether or not the engine was
    // started.
    void ExpectOrderlyEnd()
    {
        EXPECT_EQ(exitCodes, std::vector<int>{0});
        EXPECT_TRUE(Exists(LauncherFolder("settings.rec")));
    }
};

TEST_F(DemoCommand, DemoInsideId1PlaysWhereItIs)
{
    platform::makeDir(Id1Folder("Cup"));
    Write(Id1Folder("Cup/Final.dem"), "demo");
    Run(game + "/id1/Cup/Final.dem");
    // The launcher's command text is lower-cased; the engine gets the name as spelled on disk.
    EXPECT_EQ(PlayedDemo(), "playdemo Cup/Final.dem");
    ExpectOrderlyEnd();
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(DemoCommand, DemoInAModFolderPlaysWithoutCopying)
{
    platform::makeDir(GameFolder("mymod"));
    Write(GameFolder("mymod/duel.dem"), "demo");
    Run(game + "/mymod/duel.dem");
    // A demo in a folder beside id1 is named with "../" from id1 and is not copied.
    EXPECT_EQ(PlayedDemo(), "playdemo ../mymod/duel.dem");
    EXPECT_FALSE(Exists(Id1Folder("duel.dem")));
    ExpectOrderlyEnd();
}

TEST_F(DemoCommand, DemoFromElsewhereIsCopiedIntoId1AndListed)
{
    Write(root + "/Downloads/Match[1].DEM", "downloaded demo");
    Run(root + "/Downloads/Match[1].DEM");
    // "Match[1].DEM" is copied as "match.dem": lower-cased and without the "[1]".
    EXPECT_EQ(PlayedDemo(), "playdemo match.dem");
    EXPECT_EQ(Read(Id1Folder("match.dem")), "downloaded demo");
    // demos.txt lists the copied demo as a numbered echo line.
    EXPECT_NE(Read(Id1Folder("demos.txt")).find("echo \"   1. match.dem\""), std::string::npos);
    ExpectOrderlyEnd();
}

TEST_F(DemoCommand, DifferentDemoOfTheSameNameGetsANumber)
{
    Write(Id1Folder("duel.dem"), "the player's own demo");
    Write(Id1Folder("duel1.dem"), "another one");
    Write(root + "/Downloads/duel.dem", "downloaded");
    Run(root + "/Downloads/duel.dem");
    // duel.dem and duel1.dem are taken by other bytes, so the download goes to duel2.dem.
    EXPECT_EQ(PlayedDemo(), "playdemo duel2.dem");
    EXPECT_EQ(Read(Id1Folder("duel.dem")), "the player's own demo");
    EXPECT_EQ(Read(Id1Folder("duel2.dem")), "downloaded");
}

// A demo of that name already in id1 is used only when it holds the same bytes; one of
// the same size with other bytes is another demo, and the opened one gets a number.
struct AlreadyThereCase {
    const char* name;
    const char* inId1;
    const char* opened;
    const char* played;
};

// DemoCommand's fixture with one table row per test.
class DemoAlreadyThere : public DemoCommand, public ::testing::WithParamInterface<AlreadyThereCase> {};

TEST_P(DemoAlreadyThere, IsUsedOnlyWhenItHoldsTheSameBytes)
{
    const auto& c = GetParam();
    Write(Id1Folder("duel.dem"), c.inId1);
    Write(root + "/Downloads/duel.dem", c.opened);
    Run(root + "/Downloads/duel.dem");
    EXPECT_EQ(PlayedDemo(), std::string("playdemo ") + c.played);
    EXPECT_EQ(Read(Id1Folder("duel.dem")), c.inId1);
    EXPECT_EQ(Read(Id1Folder(c.played)), c.opened);
    // duel1.dem exists only in the rows where the opened demo is played from it.
    EXPECT_EQ(Exists(Id1Folder("duel1.dem")), std::string(c.played) == "duel1.dem");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// "same size!" and "same size?" are both 10 characters long, and only their last byte differs.
INSTANTIATE_TEST_SUITE_P(
    Table, DemoAlreadyThere,
    ::testing::Values(AlreadyThereCase{"SameBytes", "the same demo", "the same demo", "duel.dem"},
                      AlreadyThereCase{"SameSizeOtherBytes", "same size!", "same size?", "duel1.dem"},
                      AlreadyThereCase{"OtherSize", "a short one", "a rather longer one", "duel1.dem"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoCommand, FailedCopyEndsTheSessionWithoutPlaying)
{
    // The source does not exist, so the copy into id1 fails.
    Run(root + "/Downloads/missing.dem");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "File copy failed");
    EXPECT_EQ(dialogs.boxes[0].text, "Error occurred while trying to copy file");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::EndSession);
    EXPECT_FALSE(EngineStarted());
    ExpectOrderlyEnd();
}

TEST_F(DemoCommand, AnythingButADemoEndsWithoutPlaying)
{
    Write(root + "/Downloads/notes.txt", "text");
    Run(root + "/Downloads/notes.txt");
    EXPECT_FALSE(EngineStarted());
    EXPECT_TRUE(dialogs.boxes.empty());
    // Nothing is played, yet demos.txt is still written.
    EXPECT_TRUE(Exists(Id1Folder("demos.txt")));
    ExpectOrderlyEnd();
}

TEST_F(DemoCommand, NameThatWouldRunConsoleCommandsIsRefusedBeforeAnythingIsCopied)
{
    struct Case {
        std::string file;
        std::string shown;
    };
    // Each file name is paired with the way the dialog shows it. A newline is shown as "?".
    for (const Case& c :
         {Case{"x;quit.dem", "x;quit"}, Case{"say\"hi.dem", "say\"hi"}, Case{"two\nlines.dem", "two?lines"}}) {
        SCOPED_TRACE(c.shown);
        dialogs.boxes.clear();
        exitCodes.clear();
        // Boxes and exit codes are cleared too, so each case's checks see only its own dialog and
        // exit.
        context.state.finishing = false;  // each case is a run of its own
        Write(root + "/Downloads/" + c.file, "demo");
        Run(root + "/Downloads/" + c.file);
        EXPECT_FALSE(EngineStarted());
        EXPECT_FALSE(Exists(DemoPlayFolder("playdem.cfg")));
        // No copy is made under the lower-cased name.
        EXPECT_FALSE(Exists(Id1Folder(LowerText(c.file))));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].title, "Demo Name Not Playable");
        EXPECT_NE(dialogs.boxes[0].text.find("\"" + c.shown), std::string::npos) << dialogs.boxes[0].text;
        EXPECT_NE(dialogs.boxes[0].text.find("Rename the file"), std::string::npos);
        ExpectOrderlyEnd();
    }
}

TEST_F(DemoCommand, PlayNamesInsideTheGameFolder)
{
    // Names are relative to id1 when the file is under it, and start with "../" for other places
    // inside the game folder.
    EXPECT_EQ(DemoPlayNameInGameFolder(lowerGame + "/id1/a.dem"), "a.dem");
    EXPECT_EQ(DemoPlayNameInGameFolder(lowerGame + "/id1/dzdemos/a.dem"), "dzdemos/a.dem");
    EXPECT_EQ(DemoPlayNameInGameFolder(lowerGame + "/a.dem"), "../a.dem");
    // "id1x" is not id1, because the match has to end at a folder boundary.
    EXPECT_EQ(DemoPlayNameInGameFolder(lowerGame + "/id1x/a.dem"), "../id1x/a.dem");
    // A folder whose name only starts with the game folder's name is outside it, so the result is
    // empty.
    EXPECT_EQ(DemoPlayNameInGameFolder(lowerGame + "x/a.dem"), "");
    EXPECT_EQ(DemoPlayNameInGameFolder("/elsewhere/a.dem"), "");
}

}  // namespace
}  // namespace ost
