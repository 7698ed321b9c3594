// The start-up sequence run in this process against a temporary game folder, with the
// other modules' steps replaced by recording hooks.
#include <gtest/gtest.h>

#include <algorithm>

#include "launcher/core/dependencies.h"
#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "launcher/core/startup.h"
#include "platform/instance.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

using testing::LogLines;
using testing::ShownBox;

// Fixture that builds a game folder under root holding the launcher program, the required files
// and a settings record. It then replaces every hook with one that appends a name to calls. Tests
// compare calls with an expected list to check which steps ran and in what order.
class Startup : public testing::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        // The folder name has capitals so tests can tell where the launcher shows paths as given
        // (game) and where it lower-cases them (lowerGame).
        game = root + "/Quake";
        lowerGame = LowerText(game);
        platform::makeDir(game);
        for (const char* dir : {"/ostrand", "/ostrand/stamps"})
            platform::makeDir(game + dir);
        Write(game + "/ostrand.exe", "program");
        // Each required file is 501 bytes because a file of exactly 500 bytes is reported as an
        // invalid size. That makes 501 the smallest size that passes the check.
        for (const char* file : {"/glvarn.exe", "/wqvarn.exe", "/glquake.exe", "/winquake.exe", "/ostrand/ostdata.bin",
                                 "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
            Write(game + file, std::string(501, 'x'));
        // The record is kept in the fixture so tests can compare the file after a run with what
        // was written before it.
        settings = RandomRecordWithVersion();
        Write(game + "/ostrand/settings.rec", settings);

        // record turns a name into a hook that only logs that name. The captured pointer stays
        // valid because every name passed is a string literal.
        auto record = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        context.hooks.loadWorkerWindow = record("worker");
        // The stamp hook records all three arguments so the test can check the folder's trailing
        // slash, and it returns true so start-up treats the stamp as written.
        context.hooks.writeStamp = [this](const std::string& a, const std::string& b, const std::string& folder) {
            calls.push_back("stamp " + a + " " + b + " " + folder);
            return true;
        };
        context.hooks.generateLists = record("lists");
        context.hooks.convertScreenshots = record("screenshots");
        context.hooks.convertDemos = record("demos");
        context.hooks.registerDemoAssociation = record("association");
        context.hooks.seedBrowserRegistry = record("registry");
        // The adapter name returned here comes back in context.state.system and inside the
        // OpenGL32 rename prompt.
        context.hooks.gatherSystemInfo = [this] {
            calls.push_back("sysinfo");
            return SystemFacts{"Stand-in Adapter", "127.0.0.1"};
        };
        context.hooks.checkForUpdates = record("updates");
        // The built command is a fixed engine and fixed arguments followed by the browser
        // arguments. With the argument "+exec pellix.cfg", its text becomes
        // "<lowerGame>/glvarn.exe -iplog +exec boost.cfg +exec pellix.cfg", which the join tests
        // match in full.
        context.hooks.buildJoinCommand = [this](const std::vector<std::string>& browserArguments) {
            calls.push_back("build");
            ProgramCommand command{lowerGame + "/glvarn.exe", {"-iplog", "+exec", "boost.cfg"}, {}};
            command.arguments.insert(command.arguments.end(), browserArguments.begin(), browserArguments.end());
            return command;
        };
        // Records the whole command text so a test can count how many times one exact command was
        // started.
        context.hooks.startEngine = [this](const ProgramCommand& command) {
            calls.push_back("engine " + command.text());
            return 1234;
        };
    }

    // Builds a 1000-byte record whose bytes follow (i*37+11) mod 256, so byte 2 is 85. A save that
    // rewrote or reordered fields would then show up as a byte difference. Bytes 0–1 start at 0 so
    // a run that sets the marker to 1 can be seen, and bytes 24–25 give connect type 0.
    static std::string RandomRecordWithVersion()
    {
        std::string bytes(1000, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37 + 11) & 0xFF);
        bytes[0] = 0;  // Marker
        bytes[1] = 0;
        bytes[24] = 0;  // ConnectType 0
        bytes[25] = 0;
        bytes[998] = static_cast<char>(200);
        bytes[999] = 0;
        return bytes;
    }
    // Stores the 16-bit connect type low byte first at offsets 24–25, so -1 becomes 0xFF 0xFF and
    // 2 becomes 0x02 0x00. It rewrites the file so the next Run reads the new value.
    void SetConnectType(std::int16_t type)
    {
        settings[24] = static_cast<char>(type & 0xFF);
        settings[25] = static_cast<char>((type >> 8) & 0xFF);
        Write(game + "/ostrand/settings.rec", settings);
    }

    // Starts the launcher as if ostrand.exe inside the game folder had been run with this argument
    // text.
    int Run(const std::string& arguments) { return RunLauncherAs(context, game + "/ostrand.exe", arguments); }
    std::string LogText() { return Read(game + "/ostrand/startup.log"); }
    std::vector<std::string> Lines() { return LogLines(LogText()); }
    // Matches whole log lines only, so a line that merely contains the text does not count.
    bool Logged(const std::string& line)
    {
        const auto lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Position of a call in the recorded order, or -1.
    int At(const std::string& call)
    {
        // Only the first match counts, so for a repeated call this is its earliest position.
        const auto it = std::find(calls.begin(), calls.end(), call);
        return it == calls.end() ? -1 : static_cast<int>(it - calls.begin());
    }

    // game keeps its capitals and lowerGame is its lower-cased form; calls is filled by the hooks
    // in the order they run.
    std::string game, lowerGame, settings;
    std::vector<std::string> calls;
};

TEST_F(Startup, PlainRunLogsEveryStepSetsTheMarkerAndFinishes)
{
    EXPECT_EQ(Run(""), 0);
    const auto lines = Lines();
    const std::string stars(60, '*');
    // Asserts enough lines before indexing fixed positions, so a short log fails here with the
    // whole log printed instead of indexing out of range.
    ASSERT_GE(lines.size(), 30u) << LogText();
    // The command line shows the program path in its given case without ".exe", while the setting
    // path is lower-cased and ends in a slash.
    EXPECT_EQ(lines[6], "Commandline: " + game + "/ostrand");
    EXPECT_EQ(lines[7], "Setting Path: " + lowerGame + "/");
    EXPECT_EQ(lines[10], "Checking Dependencies 5");
    // Qt is not loaded in this test; FreeImage and libcurl are.
    EXPECT_NE(FreeImageLibraryPath().find("/libfreeimage"), std::string::npos) << FreeImageLibraryPath();
    EXPECT_EQ(lines[11], "File Dependency 1: is missing!");
    EXPECT_EQ(lines[14], "File Dependency 4: " + FileSignature(FreeImageLibraryPath()));
    EXPECT_NE(lines[15].find("File Dependency 5: 20"), std::string::npos) << lines[15];

    // The tail of the log lists the required files in a fixed order, with the FreeImage library
    // between the engines and the launcher's data files. Its size is read from disk because it
    // depends on the installed library.
    const std::vector<std::string> expected = {
        "Checking Files ...",
        "Required file \"" + lowerGame + "/glvarn.exe\" found. [Filesize = 501]",
        "Required file \"" + lowerGame + "/wqvarn.exe\" found. [Filesize = 501]",
        "Required file \"" + lowerGame + "/glquake.exe\" found. [Filesize = 501]",
        "Required file \"" + lowerGame + "/winquake.exe\" found. [Filesize = 501]",
        "Required file \"" + FreeImageLibraryPath() +
            "\" found. [Filesize = " + std::to_string(*platform::fileSize(FreeImageLibraryPath())) + "]",
        "Required file \"" + lowerGame + "/ostrand/ostdata.bin\" found. [Filesize = 501]",
        "Required file \"" + lowerGame + "/ostrand/dzip.exe\" found. [Filesize = 501]",
        "Required file \"" + lowerGame + "/ostrand/stamps/ostrand.stmpak\" found. [Filesize = 501]",
        "All required files found.",
        "Loading settings.",
        "Checking command line",
        "Startup process complete ...",
        "Saving settings.",
        stars,
        "Normal application termination",
        stars,
    };
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(expected.size()), lines.end()), expected);
    EXPECT_TRUE(dialogs.boxes.empty());
    // A plain run shows no message box. It shows only a wait notice around the system check, and
    // its finish closes all windows.
    EXPECT_EQ(dialogs.events,
              (std::vector<std::string>{"waitUp Checking system info ...", "waitDown", "closeAllWindows"}));
    EXPECT_EQ(exitCodes, std::vector<int>{0});

    // After a plain run, the saved record equals the loaded one except byte 0, which is set to 1.
    // Every other byte, including ones start-up never reads, is written back unchanged.
    std::string expectedRecord = settings;
    expectedRecord[0] = 1;  // Marker
    EXPECT_EQ(Read(game + "/ostrand/settings.rec"), expectedRecord);

    // With no command-line word, no join or engine hook runs. The stamp hook gets the program's
    // file name twice and the stamps folder with a trailing slash.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "worker", "stamp ostrand.exe ostrand.exe " + lowerGame + "/ostrand/stamps/", "lists",
                         "screenshots", "demos", "association", "registry", "sysinfo", "updates"}));
    EXPECT_EQ(context.state.stampsPackPath, lowerGame + "/ostrand/stamps/ostrand.stmpak");
    EXPECT_EQ(context.state.picturePackPath, lowerGame + "/ostrand/ostdata.bin");
    EXPECT_EQ(context.state.system.displayAdapter, "Stand-in Adapter");
    // Start-up creates each of these folders under the game folder.
    for (const char* f : {"ostrand/stamps/dz", "id1/maps", "id1/dzdemos/acquired", "id1/locs", "id1/jpgshots",
                          "ostrand/sp", "ostrand/demplay"})
        EXPECT_TRUE(platform::isDirectory(game + "/" + f)) << f;
}

// When a main-window hook is set, Run returns that hook's value (7) instead of finishing. So no
// exit code is recorded and settings are not saved yet.
TEST_F(Startup, MainWindowHookTakesOverAtTheEnd)
{
    context.hooks.showMainWindow = [this] {
        calls.push_back("window");
        return 7;
    };
    EXPECT_EQ(Run(""), 7);
    EXPECT_EQ(calls.back(), "window");
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_FALSE(Logged("Saving settings."));
}

// Connect type 0 makes the join and engine start happen during Run. Closing all windows calls
// FinishAndExit again while the first finish is still running, and the engine, the save and the
// exit must each still happen once.
TEST_F(Startup, FinishingTwiceStartsThePendingEngineOnce)
{
    // The main window's close handler finishes too, and closing every window runs it.
    dialogs.onCloseAllWindows = [this] { FinishAndExit(context); };
    Run("pellix|+exec pellix.cfg");
    const std::string engine = "engine " + lowerGame + "/glvarn.exe -iplog +exec boost.cfg +exec pellix.cfg";
    EXPECT_EQ(std::count(calls.begin(), calls.end(), engine), 1);
    EXPECT_EQ(dialogs.windowsClosed, 1);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    const auto lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Saving settings."), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Normal application termination"), 1);

    FinishAndExit(context);  // a later call does nothing either
    EXPECT_EQ(std::count(calls.begin(), calls.end(), engine), 1);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// A 500-byte file and an absent file are both counted as missing. The user sees one OkCancel box,
// but start-up carries on to the end.
TEST_F(Startup, RequiredFileOfExactly500BytesCountsAsMissing)
{
    Write(game + "/wqvarn.exe", std::string(500, 'x'));
    platform::removeFile(game + "/ostrand/dzip.exe");
    Run("");
    EXPECT_TRUE(Logged("Required file \"" + lowerGame + "/wqvarn.exe\" found. [Invalid size = 500]"));
    EXPECT_TRUE(Logged("Required file \"" + lowerGame + "/ostrand/dzip.exe\" not found."));
    EXPECT_TRUE(Logged("Some required files are missing!"));
    EXPECT_FALSE(Logged("All required files found."));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Startup Files Missing");
    EXPECT_EQ(dialogs.boxes[0].text,
              "1 or more required files are missing ... check " + lowerGame + "/ostrand/startup.log for details.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_TRUE(Logged("Startup process complete ..."));  // start-up goes on
}

// The file on disk has other capitals, yet it is found and logged under the lower-case name.
TEST_F(Startup, EnginesAreFoundWhateverTheirCase)
{
    platform::renameFile(game + "/glvarn.exe", game + "/GLVarn.EXE");
    Run("");
    EXPECT_TRUE(Logged("Required file \"" + lowerGame + "/glvarn.exe\" found. [Filesize = 501]"));
}

// With no settings file, start-up shows a welcome box and then the JPG notice. Answering No or
// Cancel to the notice ends the run with exit code 0, no settings file and no engine start, even
// though a join was asked for. Both answers run in turn, with the log, boxes and exit codes reset
// before each.
TEST_F(Startup, DecliningTheJpgNoticeLeavesNoSettingsAndAsksAgainNextTime)
{
    platform::removeFile(game + "/ostrand/settings.rec");
    for (const MessageAnswer answer : {MessageAnswer{MessageButton::No}, MessageAnswer{MessageButton::Cancel}}) {
        ResetRunLog();
        dialogs.boxes.clear();
        exitCodes.clear();
        dialogs.answers = {MessageAnswer{MessageButton::Ok}, answer};
        Run("pellix|+exec pellix.cfg");
        EXPECT_EQ(dialogs.titles(),
                  (std::vector<std::string>{"Welcome", "Important Information About JPG Conversion"}));
        EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Continue);
        // The expected texts hold a backslash followed by n, not a line break, exactly as the
        // dialog receives them.
        EXPECT_EQ(dialogs.boxes[0].text,
                  "Welcome to the Varnel Launcher. \\n\\n This is a front-end for Varnel to make life easier and add "
                  "some extra versatility. \\n\\n If you have any suggestions, questions or other feedback, visit "
                  "Dunmere and tell us.");
        EXPECT_EQ(dialogs.boxes[1].kind, MessageKind::YesNoCancel);
        EXPECT_EQ(dialogs.boxes[1].text,
                  "The Varnel Launcher will automatically convert screenshots in quake\\id1 to JPG format every "
                  "time it is started, and delete the old TGA/PCX screenshots. This saves a ton of hard drive space "
                  "because TGA files are bulky.  It is also nice because JPG is an internet friendly format.  "
                  "\\n\\n DOWNSIDE: Date information is not preserved! \\n\\n If you have screenshots that are "
                  "precious and the date information is important to you, please EXIT and back up those files and "
                  "THEN start the Varnel Launcher. \\n\\n Are you ready to continue?  \\n\\n Clicking NO or "
                  "CANCEL will exit.");
        EXPECT_TRUE(Logged("Settings not found, first use assumed."));
        EXPECT_FALSE(Logged("Loading settings."));
        EXPECT_EQ(Lines().back(), std::string(60, '*'));
        EXPECT_FALSE(platform::exists(game + "/ostrand/settings.rec"));
        EXPECT_EQ(exitCodes, std::vector<int>{0});
    }
    // Counted across both rounds: declining the notice never starts the engine.
    EXPECT_EQ(std::count(calls.begin(), calls.end(),
                         "engine " + lowerGame +
                             "/glvarn.exe -iplog +exec boost.cfg "
                             "+exec pellix.cfg"),
              0);
}

// Answering Yes to the notice keeps that answer in the state and writes a default record. It is
// 1000 bytes with the marker set, byte 16 set to 10, and a 15-byte name field at offset 50 padded
// with spaces.
TEST_F(Startup, AcceptingTheNoticesWritesDefaults)
{
    platform::removeFile(game + "/ostrand/settings.rec");
    dialogs.answers = {MessageAnswer{MessageButton::Ok}, MessageAnswer{MessageButton::Yes}};
    Run("");
    EXPECT_EQ(context.state.firstUseAnswer, MessageAnswer{MessageButton::Yes});
    const std::string saved = Read(game + "/ostrand/settings.rec");
    ASSERT_EQ(saved.size(), 1000u);
    EXPECT_EQ(saved[0], 1);    // Marker
    EXPECT_EQ(saved[16], 10);  // GammaStep
    EXPECT_EQ(saved.substr(50, 15), "Teh Play3r     ");
}

// One join case: the connect type stored in settings and where the join is expected to happen.
struct JoinCase {
    std::int16_t connectType;
    const char* after;  // the last hook that runs before the join, or "" for the main window
};

class JoinRequest : public Startup, public ::testing::WithParamInterface<JoinCase> {};

// The argument has spaces and capitals, but the engine command carries it trimmed and lower-cased.
// A join runs buildJoinCommand right after the named hook and then starts the engine. After that,
// start-up stops without "Startup process complete", but it still saves settings and exits with 0.
TEST_P(JoinRequest, HappensAtThePointItsConnectionNeeds)
{
    SetConnectType(GetParam().connectType);
    Run(" PELLIX | +EXEC Pellix.cfg ");
    const std::string engine = "engine " + lowerGame + "/glvarn.exe -iplog +exec boost.cfg +exec pellix.cfg";
    // An empty after means this connect type never joins, so the request is dropped and every hook
    // up to updates still runs.
    if (*GetParam().after == '\0') {
        EXPECT_EQ(At(engine), -1);  // dropped: start-up runs to the end
        EXPECT_EQ(calls.back(), "updates");
        EXPECT_TRUE(Logged("Startup process complete ..."));
        return;
    }
    ASSERT_NE(At(engine), -1) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[static_cast<std::size_t>(At(engine)) - 2], GetParam().after);
    EXPECT_EQ(calls[static_cast<std::size_t>(At(engine)) - 1], "build");
    EXPECT_EQ(calls.back(), engine);
    // The started command stays in the state as the pending command. substr(7) strips the
    // seven-character "engine " prefix that the hook added.
    EXPECT_EQ(context.state.pendingCommand.text(), engine.substr(7));
    EXPECT_FALSE(Logged("Startup process complete ..."));
    EXPECT_EQ(Lines().back(), std::string(60, '*'));
    EXPECT_TRUE(Logged("Saving settings."));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Type 0 joins after the lists, 2 after the system check and 1 after the update check. Types 3 and
// -1 never join.
INSTANTIATE_TEST_SUITE_P(ConnectTypes, JoinRequest,
                         ::testing::Values(JoinCase{0, "lists"}, JoinCase{2, "sysinfo"}, JoinCase{1, "updates"},
                                           JoinCase{3, ""}, JoinCase{-1, ""}));

// The demo word passes its lower-cased argument to the demo hook, and that hook finishes the run
// itself. Calls 0 and 1 are the worker and stamp hooks, so the lists sit at 2, and nothing after
// the command line runs. The 240 stars are four 60-star lines, which shows the closing lines were
// written once.
TEST_F(Startup, DemoWordHandsTheArgumentToTheDemoHandling)
{
    std::string argument;
    context.hooks.runDemoCommand = [&](const std::string& a) {
        argument = a;
        FinishAndExit(context);
    };
    Run("DEMO|/Downloads/X.DEM");
    EXPECT_EQ(argument, "/downloads/x.dem");
    EXPECT_EQ(At("screenshots"), -1);  // nothing after the command line runs
    EXPECT_EQ(At("lists"), 2);         // the lists come before the command line
    EXPECT_TRUE(Logged("Saving settings."));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    const std::string log = LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '*'), 60 * 4);  // header and one set of closing lines
}

// Without a demo hook, the demo word still stops start-up at the command line and exits with 0.
TEST_F(Startup, DemoWordWithoutDemoHandlingJustEnds)
{
    Run("demo|/x.dem");
    EXPECT_EQ(At("screenshots"), -1);
    EXPECT_EQ(Lines().back(), std::string(60, '*'));
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// While this object holds the instance name, every Run is a second instance. It returns 0 without
// writing a log, creating folders, calling hooks, showing boxes or exiting, and the settings file
// stays byte for byte the same.
TEST_F(Startup, SecondInstanceEndsAtOnceWithoutTouchingAnything)
{
    platform::SingleInstance first("ostrand");
    ASSERT_TRUE(first.isFirst());
    for (const char* arguments : {"", "pellix|+exec pellix.cfg", "demo|/x.dem"}) {
        EXPECT_EQ(Run(arguments), 0);
        EXPECT_FALSE(platform::exists(game + "/ostrand/startup.log"));
        EXPECT_FALSE(platform::exists(game + "/id1"));
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_TRUE(exitCodes.empty());
    }
    EXPECT_EQ(Read(game + "/ostrand/settings.rec"), settings);
}

// The map pack counts only when both halvorn/progs.dat and id1/maps/halvorn.bsp exist. The second
// round writes into id1/maps, which the first run created. The third round shows that names are
// matched whatever their case.
TEST_F(Startup, MapPackNeedsBothFiles)
{
    platform::makeDir(game + "/halvorn");
    Write(game + "/halvorn/progs.dat", "progs");
    Run("");
    EXPECT_FALSE(context.state.mapPackPresent);
    EXPECT_FALSE(Logged("Halvorn detected."));

    ResetRunLog();
    Write(game + "/id1/maps/halvorn.bsp", "bsp");
    platform::removeFile(game + "/halvorn/progs.dat");
    Run("");
    EXPECT_FALSE(context.state.mapPackPresent);

    ResetRunLog();
    Write(game + "/Halvorn/Progs.dat", "progs");
    Run("");
    EXPECT_TRUE(context.state.mapPackPresent);
    EXPECT_TRUE(Logged("Halvorn detected."));
}

// The marker file in the game folder skips only the demo association hook; the registry step still
// runs.
TEST_F(Startup, NoReclaimFileSkipsTheDemoAssociation)
{
    Write(game + "/ost-noreclaim.txt", "");
    Run("");
    EXPECT_EQ(At("association"), -1);
    EXPECT_NE(At("registry"), -1);
}

// Adds an OpenGL32.DLL in mixed case to the game folder. Box returns the first shown box with the
// given title, or null if there is none.
class OpenGl32 : public Startup {
protected:
    void SetUp() override
    {
        Startup::SetUp();
        Write(game + "/OpenGL32.DLL", "old driver");
    }
    const ShownBox* Box(const std::string& title)
    {
        for (const auto& box : dialogs.boxes)
            if (box.title == title)
                return &box;
        return nullptr;
    }
};
// The prompt names the lower-cased path and the adapter reported by the system check, so that
// check must already have run. Yes renames the file to opengl32.old, and a success box follows.
TEST_F(OpenGl32, YesRenamesTheFile)
{
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    Run("");
    const ShownBox* ask = Box("Rename of Obsolete File Requested");
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->kind, MessageKind::YesNo);
    EXPECT_EQ(ask->text.substr(0, 54), "OpenGL32.DLL was detected in your Quake folder!  \\n\\n ");
    EXPECT_NE(ask->text.find(lowerGame + "/opengl32.dll\\n\\nThis file makes"), std::string::npos);
    EXPECT_NE(ask->text.find("appears to be:\\n\\nStand-in Adapter\\n\\n Do you want"), std::string::npos);
    ASSERT_NE(Box("Rename Successful"), nullptr);
    EXPECT_EQ(Box("Rename Successful")->text, "OpenGL32.dll was successfully renamed!");
    EXPECT_TRUE(platform::exists(game + "/opengl32.old"));
    EXPECT_FALSE(platform::exists(game + "/opengl32.dll"));
    EXPECT_TRUE(Logged("OpenGL32.dll detected.  Prompting user for renaming."));
    EXPECT_TRUE(Logged("OpenGL32.dll sucessfully renamed."));
    EXPECT_LT(At("sysinfo"), At("updates"));
}

// An existing opengl32.old is not overwritten: the rename fails, an OkCancel box asks for a manual
// rename, and start-up still completes.
TEST_F(OpenGl32, ExistingOldFileMakesTheRenameFail)
{
    Write(game + "/opengl32.old", "older");
    dialogs.answers = {MessageAnswer{MessageButton::Yes}};
    Run("");
    ASSERT_NE(Box("Rename Unsuccessful"), nullptr);
    EXPECT_EQ(Box("Rename Unsuccessful")->text, "There was an error attempting to rename OpenGL32.dll \\n\\n" +
                                                    lowerGame +
                                                    "/opengl32.dll\\n\\n It is recommended that you "
                                                    "manually rename the file.");
    EXPECT_EQ(Box("Rename Unsuccessful")->kind, MessageKind::OkCancel);
    EXPECT_TRUE(Logged("OpenGL32.dll rename failed."));
    EXPECT_EQ(Read(game + "/opengl32.old"), "older");
    EXPECT_TRUE(Logged("Startup process complete ..."));
}

// No leaves the file in place under its original name.
TEST_F(OpenGl32, NoKeepsTheFile)
{
    dialogs.answers = {MessageAnswer{MessageButton::No}};
    Run("");
    EXPECT_TRUE(Logged("User declined to rename OpenGL32.dll."));
    EXPECT_TRUE(platform::exists(game + "/OpenGL32.DLL"));
}

struct SplitCase {
    const char* given;
    const char* word;
    const char* argument;
};

class CommandSplit : public ::testing::TestWithParam<SplitCase> {};

// Splits at the first '|' and trims and lower-cases both parts, so "pellix|a|b" gives "pellix" and
// "a|b". Text without a '|' gives an empty word and argument.
TEST_P(CommandSplit, WordAndArgument)
{
    const CommandText c = SplitCommandText(GetParam().given);
    EXPECT_EQ(c.word, GetParam().word);
    EXPECT_EQ(c.argument, GetParam().argument);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandSplit,
                         ::testing::Values(SplitCase{"DEMO|/Demos/X.DEM", "demo", "/demos/x.dem"},
                                           SplitCase{"pellix", "", ""},
                                           SplitCase{"pellix | +exec pellix.cfg", "pellix", "+exec pellix.cfg"},
                                           SplitCase{"pellix|a|b", "pellix", "a|b"},
                                           SplitCase{"connect|1.2.3.4", "connect", "1.2.3.4"},
                                           SplitCase{"  |  ", "", ""}, SplitCase{"", "", ""}));

// Fixture with a downloads folder holding one file whose name has a bracketed part, plus an empty
// target folder.
class CopyInto : public testing::CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        platform::makeDir(root + "/downloads");
        platform::makeDir(root + "/acquired");
        Write(root + "/downloads/Demo[1].dz", "archive");
    }
};

// Copying drops the bracketed part and lower-cases the name, so "Demo[1].dz" becomes "demo.dz".
// When the target name is taken, a file with the same bytes reuses it. Different bytes get the
// next number before the extension (demo1, demo2, demo3), even when the length matches the first
// file.
TEST_F(CopyInto, RemovesTheBracketedPartAndNumbersADifferentFile)
{
    const std::string acquired = LowerText(root) + "/acquired/";
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/Demo[1].dz", root + "/acquired"), acquired + "demo.dz");
    EXPECT_EQ(Read(root + "/acquired/demo.dz"), "archive");
    // Same bytes: the same file, nothing copied.
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/Demo[1].dz", root + "/acquired"), acquired + "demo.dz");
    EXPECT_FALSE(platform::exists(root + "/acquired/demo1.dz"));
    // A different file of that name is kept.
    Write(root + "/downloads/demo.dz", "another archive");
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/demo.dz", root + "/acquired"), acquired + "demo1.dz");
    Write(root + "/downloads/demo.dz", "yet another archive");
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/demo.dz", root + "/acquired"), acquired + "demo2.dz");
    // Same length as the first, other bytes: another file.
    Write(root + "/downloads/demo.dz", "ARCHIVE");
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/demo.dz", root + "/acquired"), acquired + "demo3.dz");
    EXPECT_EQ(Read(root + "/acquired/demo3.dz"), "ARCHIVE");
    EXPECT_EQ(Read(root + "/acquired/demo.dz"), "archive");
    EXPECT_EQ(Read(root + "/acquired/demo2.dz"), "yet another archive");
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(exitCodes.empty());
}

// Removing the bracketed part would leave no name, so "[1]" is kept as it is.
TEST_F(CopyInto, ANameThatIsOnlyABracketedPartKeepsIt)
{
    Write(root + "/downloads/[1]", "bare");
    const std::string target = CopyIntoFolder(context, root + "/downloads/[1]", root + "/acquired");
    EXPECT_EQ(target, LowerText(root) + "/acquired/[1]");
    EXPECT_EQ(Read(root + "/acquired/[1]"), "bare");
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Copying into a folder that does not exist returns an empty path and shows an EndSession box. It
// then finishes the run: windows closed once and exit code 0.
TEST_F(CopyInto, FailedCopyShowsEndSessionAndFinishes)
{
    EXPECT_EQ(CopyIntoFolder(context, root + "/downloads/Demo[1].dz", root + "/no-such-folder"), "");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "File copy failed");
    EXPECT_EQ(dialogs.boxes[0].text, "Error occurred while trying to copy file");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::EndSession);
    EXPECT_EQ(dialogs.windowsClosed, 1);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

}  // namespace
}  // namespace ost
