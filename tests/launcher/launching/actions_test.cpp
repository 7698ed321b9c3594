// The main window's direct starts, driven through scripted boxes and ending in a real
// start of the stand-in engine.
#include <gtest/gtest.h>

#include "launcher/launching/actions.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

class Actions : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        InstallEngines();
    }
    // Records the watch and checks that it comes before the engine is started.
    WatchStart Watch()
    {
        // Each call counts once in watches, and the record file must still be absent at that
        // moment: if the engine had already started and written recordPath, the expectation fails,
        // so this proves the watch runs before the start.
        return [this] {
            ++watches;
            EXPECT_FALSE(platform::exists(recordPath)) << "the watch must start before the engine";
        };
    }
    // Gives the argument string of the latest engine run, or a marker text when there was none, so
    // a failed start shows up in the assertion message instead of indexing an empty list.
    std::string Arguments()
    {
        const auto runs = EngineRuns();
        return runs.empty() ? "<no engine run>" : runs.back().arguments();
    }
    // Number of watch calls in the current test; the refusal cases expect it to stay 0.
    int watches = 0;
};

// Arbitrary bytes; the episodes test checks that the confirmation box carries them unchanged as
// its picture.
const std::string kPicture = "BM picture bytes";

// Choice 0 is the episodes entry: no skill box is shown, the stored skill of 2 is reset to -1, and
// the command line ends with +map start and carries no +skill.
TEST_F(Actions, EpisodesStartWithoutSkillQuestion)
{
    settings.SinglePlayerChoice = 0;
    settings.SinglePlayerSkill = 2;
    // One scripted answer for each message box, taken in order; here it is the Yes of the single
    // confirmation.
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    const int pid = StartSinglePlayer(context, kPicture, Watch());
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(dialogs.selectionBoxes.empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Begin Single Player");
    EXPECT_EQ(dialogs.boxes[0].text, "You have selected:\\n\\n Quake Episodes 1-4 by ID Software.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::PlayNoCancel);
    EXPECT_EQ(dialogs.boxes[0].picture, kPicture);
    EXPECT_EQ(settings.SinglePlayerSkill, -1);
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(Arguments(), "-game ostrand/sp -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -heapsize 32768 "
                           "-zone 1024 +exec boost.cfg +map start");
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    // Both sides pass through resolvePath, so the check compares resolved forms rather than
    // however the run recorded its path.
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/glquake.exe"));
    EXPECT_TRUE(Exists(Id1Folder("spboost.cfg")));
}

// With the map pack present, choice 1 starts in the pack's own folder, halvorn, instead of
// ostrand/sp, and it asks no skill.
TEST_F(Actions, MapPackEntryStartsInItsOwnFolder)
{
    context.state.mapPackPresent = true;
    settings.SinglePlayerChoice = 1;
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    EXPECT_GT(StartSinglePlayer(context, {}, Watch()), 0);
    EXPECT_TRUE(dialogs.selectionBoxes.empty());
    EXPECT_EQ(dialogs.boxes[0].text, "You have selected:\\n\\n Halvorn: Set of 104 Custom Maps by Various Authors.");
    const std::string arguments = Arguments();
    EXPECT_TRUE(arguments.starts_with("-game halvorn ")) << arguments;
    EXPECT_TRUE(arguments.ends_with(" +exec boost.cfg +map halvorn")) << arguments;
}

// The same choice 1 without the map pack is a different entry that does ask the skill; selection 3
// is stored in SinglePlayerSkill and passed on as +skill 3.
TEST_F(Actions, WithoutTheMapPackTheSecondEntryAsksTheSkill)
{
    settings.SinglePlayerChoice = 1;
    dialogs.selections = {3};
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    EXPECT_GT(StartSinglePlayer(context, {}, Watch()), 0);
    ASSERT_EQ(dialogs.selectionBoxes.size(), 1u);
    EXPECT_EQ(dialogs.selectionBoxes[0].title, "Select Skill Level");
    EXPECT_EQ(dialogs.selectionBoxes[0].message, "");
    // The options text is compared verbatim, uneven spacing included; index 4 is the cancel option
    // that the refusal cases use.
    EXPECT_EQ(dialogs.selectionBoxes[0].options, "0 - Easy,1 - Normal, 2 - Hard, 3 - Nightmare,4 - Cancel!");
    EXPECT_EQ(dialogs.boxes[0].text, "You have selected:\\n\\n cairnfell: The Hollow Barrow by Kestrin.");
    EXPECT_EQ(settings.SinglePlayerSkill, 3);
    const std::string arguments = Arguments();
    EXPECT_TRUE(arguments.starts_with("-game ostrand/sp ")) << arguments;
    EXPECT_TRUE(arguments.ends_with(" +skill 3 +map cairnfell")) << arguments;
}

// Renderer 1 starts winquake.exe and drops the -width, -height, -bpp and -gamma options; selection
// 0 still yields +skill 0.
TEST_F(Actions, ThirdEntryWithEasySkill)
{
    settings.SinglePlayerChoice = 2;
    settings.Renderer = 1;
    dialogs.selections = {0};
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    EXPECT_GT(StartSinglePlayer(context, {}, Watch()), 0);
    EXPECT_EQ(dialogs.boxes[0].text, "You have selected:\\n\\n vessmoor: Spiral Ruin by Ormund.");
    EXPECT_EQ(Arguments(),
              "-game vessmoor -nocdaudio -heapsize 32768 -zone 1024 +exec boost.cfg +skill 0 +map vessmoor");
    EXPECT_EQ(platform::resolvePath(EngineRuns()[0].argv[0]), platform::resolvePath(game + "/winquake.exe"));
}

// One refused start: name becomes the test name suffix, selection answers the skill box and answer
// answers the confirmation.
struct Refusal {
    const char* name;
    int selection;
    MessageAnswer answer;
};

class SinglePlayerRefused : public Actions, public ::testing::WithParamInterface<Refusal> {};

// Every refusal returns 0, never calls the watch and leaves neither spboost.cfg nor the engine's
// record behind, so the refusal has to happen before any file is written.
TEST_P(SinglePlayerRefused, NothingIsWrittenAndNothingStarts)
{
    settings.SinglePlayerChoice = 2;
    settings.SinglePlayerSkill = 1;
    dialogs.selections = {GetParam().selection};
    dialogs.answers = {GetParam().answer};
    EXPECT_EQ(StartSinglePlayer(context, {}, Watch()), 0);
    EXPECT_EQ(watches, 0);
    EXPECT_FALSE(Exists(Id1Folder("spboost.cfg")));
    EXPECT_FALSE(Exists(recordPath));
}

// In SkillCancelled the selection 4 is the cancel option of the skill box; the other two cases
// pick a skill and then refuse at the confirmation.
INSTANTIATE_TEST_SUITE_P(Cases, SinglePlayerRefused,
                         ::testing::Values(Refusal{"SkillCancelled", 4, MessageAnswer{MessageButton::Yes}},
                                           Refusal{"ConfirmationNo", 1, MessageAnswer{MessageButton::No}},
                                           Refusal{"ConfirmationCancel", 1, MessageAnswer{MessageButton::Cancel}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A windowed demo shows no boxes and starts in ostrand/demplay with -window -startwindowed; the
// generated playdem.cfg opens with vid_mode 2 and mouse capture off and ends by playing the named
// demo.
TEST_F(Actions, ViewInWindowWithTheSoftwareRenderer)
{
    settings.Renderer = 1;
    Write(Id1Folder("duel.dem"), "demo");
    EXPECT_GT(ViewDemoInWindow(context, "duel.dem"), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments(), "-game ostrand/demplay -window -startwindowed -nocdaudio -heapsize 32768 -zone 1024 "
                                   "+exec boost.cfg +exec playdem.cfg");
    const auto* script = runs[0].script("playdem.cfg");
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->content.starts_with("vid_mode 2\r\n_windowed_mouse 0\r\n"));
    EXPECT_TRUE(script->content.ends_with("\r\nplaydemo duel.dem"));
    EXPECT_EQ(platform::resolvePath(script->path), platform::resolvePath(DemoPlayFolder("playdem.cfg")));
    // The engine runs boost.cfg from the playback folder, copied there from id1.
    EXPECT_EQ(platform::resolvePath(runs[0].script("boost.cfg")->path),
              platform::resolvePath(DemoPlayFolder("boost.cfg")));
}

// Answering Ok with the hint ticked (the second field true) sets HidePlainStartNote to 1; a plain
// start passes no -game but adds -iplog and ends with +startdemos.
TEST_F(Actions, PlainStartNoteAndItsHint)
{
    dialogs.answers = {MessageAnswer{MessageButton::Ok, true}};
    EXPECT_GT(PlainStart(context, Watch()), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "For Your Convenience");
    EXPECT_EQ(dialogs.boxes[0].text,
              "For your convenience, the Varnel Launcher will NOT play the regular Quake demos upon start.\\n\\nYou "
              "can type \"demos\" in the console to play them.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Continue);
    EXPECT_TRUE(dialogs.boxes[0].showHint);
    EXPECT_EQ(settings.HidePlainStartNote, 1);
    EXPECT_EQ(watches, 1);
    EXPECT_EQ(Arguments(), "-width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 -zone 1024 "
                           "+exec boost.cfg +startdemos");
}

// With the note already hidden no box appears; the run log holds the executable path and full
// argument line ended by CR LF.
TEST_F(Actions, PlainStartWithTheNoteHiddenStartsAtOnce)
{
    settings.HidePlainStartNote = 1;
    StartRunLog();
    EXPECT_GT(PlainStart(context, Watch()), 0);
    EXPECT_TRUE(dialogs.boxes.empty());
    EngineRuns();
    const std::string log = LogText();
    EXPECT_NE(log.find("/glvarn.exe -width 640 -height 480 -bpp 16 -gamma .5 -nocdaudio -iplog -heapsize 32768 "
                       "-zone 1024 +exec boost.cfg +startdemos\r\n"),
              std::string::npos)
        << log;
}

// Ok without the hint ticked leaves the note enabled, so it shows again on the next plain start.
TEST_F(Actions, PlainStartWithoutTheNoteTickKeepsShowingIt)
{
    dialogs.answers = {MessageAnswer{MessageButton::Ok}};
    PlainStart(context, Watch());
    EXPECT_EQ(settings.HidePlainStartNote, 0);
}

// Out-of-range choices still map to an entry: 3 gives the entry whose map is start, as choice 0
// does, and -1 gives the vessmoor entry; choice 1 has a game folder only when the map pack is
// present.
TEST(SinglePlayerEntries, ChoiceIsNormalised)
{
    EXPECT_EQ(SinglePlayerEntryFor(3, false).map, "start");
    EXPECT_EQ(SinglePlayerEntryFor(-1, false).map, "vessmoor");
    EXPECT_EQ(SinglePlayerEntryFor(1, true).gameFolder, "halvorn");
    EXPECT_TRUE(SinglePlayerEntryFor(1, false).gameFolder.empty());
}

}  // namespace
}  // namespace ost
