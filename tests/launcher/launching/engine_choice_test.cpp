// The player's own engine: the program chosen for the OpenGL and software engine, the
// options each family understands, names handed over as they are spelled on disk and
// quoted for the console, and a planted program beside the game folder that is never run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <thread>

#include "launcher/core/settings.h"
#include "launcher/core/startup.h"
#include "launcher/launching/browser_handoff.h"
#include "launcher/launching/engine_choice.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/engine_families.h"
#include "launcher/launching/install.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

using platform::EngineFamily;

class EngineChoiceTest : public testing::GameFolderTest {
protected:
    // The stand-in engine under name in root/bin, executable.
    std::string PlaceEngine(const std::string& name)
    {
        platform::makeDir(root + "/bin");
        const std::string path = root + "/bin/" + name;
        // If the program file can't be read, value_or writes an empty file instead, so the path
        // still exists and any failure only shows later, when that engine is run or compared.
        Write(path, platform::readFile(OST_STAND_IN_ENGINE).value_or(""));
        // PlaceEngine copies the same program file under whatever name it is given, so any
        // difference between the option lines in the family table comes from the name alone.
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros return from the
        // enclosing function, which compiles only in functions returning void, and this helper
        // returns the path. 0755 makes the copy executable.
        EXPECT_EQ(chmod(path.c_str(), 0755), 0);
        return path;
    }
    // Saves the choice that LoadEngineChoice reads back and that ResolveEngine and
    // BuildEngineCommand act on. Tests that only start the OpenGL slot pass one path, and the
    // software slot is then saved empty.
    void Choose(const std::string& openGl, const std::string& software = {}) { SaveEngineChoice({openGl, software}); }
};

TEST_F(EngineChoiceTest, ChoiceIsKeptInTheStore)
{
    // Nothing has been chosen yet, so the OpenGL slot reads back empty. After saving, both slots
    // come back exactly as written.
    EXPECT_EQ(LoadEngineChoice().openGl, "");
    Choose("/usr/games/quakespasm", "/opt/ez/ezquake");
    EXPECT_EQ(LoadEngineChoice().openGl, "/usr/games/quakespasm");
    EXPECT_EQ(LoadEngineChoice().software, "/opt/ez/ezquake");
}

TEST_F(EngineChoiceTest, GameFolderFileWinsOverTheChoice)
{
    const std::string quakespasm = PlaceEngine("quakespasm");
    // Both slots get the same program, so whichever slot lacks its game-folder file falls back to
    // it.
    Choose(quakespasm, quakespasm);
    Write(game + "/glvarn.exe", "engine");
    // Renderer 0 in multiplayer looks for glvarn.exe. Because that file was just written into the
    // game folder, it wins over the choice, is marked gameFolderFile and gets the Classic family,
    // whatever the file holds.
    const ResolvedEngine openGl = ResolveEngine(LaunchKind::Multiplayer, 0, LoadEngineChoice());
    EXPECT_EQ(openGl.program, GameFolder("glvarn.exe"));
    EXPECT_TRUE(openGl.gameFolderFile);
    EXPECT_EQ(openGl.family, EngineFamily::Classic);
    // No wqvarn.exe: the chosen program stands for it, with its family's options.
    const ResolvedEngine software = ResolveEngine(LaunchKind::Multiplayer, 1, LoadEngineChoice());
    EXPECT_EQ(software.program, quakespasm);
    EXPECT_EQ(software.family, EngineFamily::QuakeSpasm);
    // Single player: glquake.exe is missing too.
    EXPECT_EQ(ResolveEngine(LaunchKind::SinglePlayer, 0, LoadEngineChoice()).program, quakespasm);
    // Renderer 2 has no slot at all, so the program is empty even though both choices are saved.
    EXPECT_TRUE(ResolveEngine(LaunchKind::Multiplayer, 2, LoadEngineChoice()).program.empty());
}

TEST_F(EngineChoiceTest, WithNeitherTheMissingEngineFileIsStartedAndFails)
{
    // With neither a file nor a choice, the command still names the missing glvarn.exe in the game
    // folder rather than coming out empty. The failure then shows in StartEngine as a zero result
    // and the start-failure box.
    const ProgramCommand command = BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "");
    EXPECT_EQ(command.program, GameFolder("glvarn.exe"));
    EXPECT_EQ(StartEngine(command, dialogs), 0);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Quake Could Not Be Started"});
}

// The family table: what each family is given for the same settings.
struct FamilyCase {
    // The file name handed to PlaceEngine; it alone decides the family.
    const char* program;
    LaunchKind kind;
    // 0 picks the OpenGL slot and 1 the software slot; in these tests both slots hold the same
    // program.
    int renderer;
    const char* expected;  // "<e>" stands for the engine's path
};

const FamilyCase kFamilyCases[] = {
    {"quakespasm", LaunchKind::Multiplayer, 0,
     "<e> -width 640 -height 480 -bpp 16 -heapsize 32768 -zone 1024 -ip 192.0.2.7 +exec boost.cfg"},
    {"quakespasm", LaunchKind::DemoWindowed, 0,
     "<e> -game ostrand_demplay -width 640 -height 480 -bpp 16 -window -heapsize 32768 -zone 1024 +exec boost.cfg "
     "+exec playdem.cfg"},
    {"quakespasm", LaunchKind::SinglePlayer, 1,
     "<e> -game ostrand_sp -heapsize 32768 -zone 1024 +exec boost.cfg +map start"},
    {"vkquake", LaunchKind::Multiplayer, 0,
     "<e> -width 640 -height 480 -heapsize 32768 -zone 1024 -ip 192.0.2.7 +exec boost.cfg"},
    {"ironwail", LaunchKind::Multiplayer, 0,
     "<e> -width 640 -height 480 -heapsize 32768 -ip 192.0.2.7 +exec boost.cfg"},
    {"darkplaces", LaunchKind::DemoWindowed, 0,
     "<e> -game ostrand_demplay -width 640 -height 480 -bpp 16 -window -nocdaudio +exec boost.cfg +exec playdem.cfg"},
    {"darkplaces-sdl", LaunchKind::Multiplayer, 1, "<e> -nocdaudio -ip 192.0.2.7 +exec boost.cfg"},
    {"fteqw", LaunchKind::Multiplayer, 0, "<e> -width 640 -height 480 -bpp 16 -nocdaudio +exec boost.cfg"},
    {"ezquake", LaunchKind::DemoWindowed, 0,
     "<e> -game ostrand_demplay -width 640 -height 480 -window +exec boost.cfg +exec playdem.cfg"},
    // Any other program the player picks is given what the kit's own engines are.
    {"myquake", LaunchKind::DemoWindowed, 1,
     "<e> -game ostrand/demplay -window -startwindowed -dinput -nocdaudio -heapsize 32768 -zone 1024 +exec boost.cfg "
     "+exec playdem.cfg"},
};

// Runs the fixture once per row of kFamilyCases; GetParam hands over the row.
class FamilyOptionsTest : public EngineChoiceTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(FamilyOptionsTest, PassesOnlyWhatTheFamilyUnderstands)
{
    const FamilyCase& c = GetParam();
    const std::string engine = PlaceEngine(c.program);
    Choose(engine, engine);
    settings.Renderer = static_cast<std::int16_t>(c.renderer);
    // Turning these on makes every row show whether its family drops -dinput and -ip. ConnectType
    // 2 takes the -ip value from the local address set on the next line.
    settings.DirectInput = 1;
    settings.ConnectType = 2;
    context.state.system.localIpAddress = "192.0.2.7";
    std::string expected = c.expected;
    // Every expected line starts with "<e>", which is swapped for the placed engine's full path. A
    // row without it would make find return npos and replace throw.
    expected.replace(expected.find("<e>"), 3, engine);
    // Only the single-player row carries a map; "start" yields the "+map start" at the end of its
    // line.
    const std::string map = c.kind == LaunchKind::SinglePlayer ? "start" : "";
    EXPECT_EQ(BuildEngineCommand(context, c.kind, "", -1, map, "demo1.dem").text(), expected);
    if (c.kind == LaunchKind::DemoWindowed) {
        // The script and the configuration are where that "-game" folder is.
        const std::string folder = std::string(DemoPlayGameFolderFor(platform::familyOfProgram(engine)));
        EXPECT_TRUE(Read(GameFolder(folder) + "/playdem.cfg").ends_with("playdemo demo1.dem"));
        EXPECT_TRUE(Exists(GameFolder(folder) + "/boost.cfg"));
    }
}

// gtest test names may hold only letters, digits and underscores, so the dash is removed. Kind and
// renderer are appended because one program name appears in several rows.
INSTANTIATE_TEST_SUITE_P(Families, FamilyOptionsTest, ::testing::ValuesIn(kFamilyCases), [](const auto& info) {
    std::string name = info.param.program;
    std::erase(name, '-');
    return name + "_" + std::to_string(int(info.param.kind)) + "_" + std::to_string(info.param.renderer);
});

TEST(FamilyTable, EveryFamilyHasOneRowAndOnlyTheClassicTakesAPathForGame)
{
    for (const EngineFamily family :
         {EngineFamily::Classic, EngineFamily::QuakeSpasm, EngineFamily::VkQuake, EngineFamily::Ironwail,
          EngineFamily::DarkPlaces, EngineFamily::FteQw, EngineFamily::EzQuake}) {
        // For each of the seven families, the row returned is its own, and only Classic takes a
        // path for -game. This matches its demo and single-player folders being the only ones with
        // a slash.
        EXPECT_EQ(OptionsOf(family).family, family) << platform::familyName(family);
        EXPECT_EQ(OptionsOf(family).gameFolderPath, family == EngineFamily::Classic) << platform::familyName(family);
        const std::string_view demo = DemoPlayGameFolderFor(family);
        const std::string_view sp = SinglePlayerGameFolderFor(family);
        EXPECT_EQ(demo.find('/') == std::string_view::npos, family != EngineFamily::Classic);
        EXPECT_EQ(sp.find('/') == std::string_view::npos, family != EngineFamily::Classic);
    }
    // Seven rows, as many as the families looped over above, so no family has a second row.
    EXPECT_EQ(FamilyOptionTable().size(), 7u);
    // This agrees with the family rows above, whose lines for this family carry -zone but never
    // -gamma or -dinput.
    EXPECT_FALSE(OptionsOf(EngineFamily::QuakeSpasm).gamma);
    EXPECT_FALSE(OptionsOf(EngineFamily::QuakeSpasm).directInput);
    EXPECT_TRUE(OptionsOf(EngineFamily::QuakeSpasm).zone);
}

TEST_F(EngineChoiceTest, NamesAreSpelledAsOnDiskAndQuotedForTheConsole)
{
    const std::string engine = PlaceEngine("quakespasm");
    Choose(engine);
    // ConfigBoost 0 makes the build write boost.cfg. A capitalised Boost.cfg already exists, yet
    // the expected line still names lowercase boost.cfg.
    settings.ConfigBoost = 0;
    Write(Id1Folder("Boost.cfg"), "old");
    Write(Id1Folder("Pellix.cfg"), "connect 192.0.2.1");
    Write(Id1Folder("maps/DM3.bsp"), "map");
    platform::makeDir(game + "/CTF Mod");
    Write(game + "/CTF Mod/My Script.cfg", "echo hi");
    // The words come in lower case, and each is replaced by its spelling on disk: "ctf mod"
    // becomes "CTF Mod", "pellix.cfg" becomes "Pellix.cfg", and "dm3" becomes "DM3" from
    // maps/DM3.bsp without the extension. The console word containing a space is put in quotes,
    // while the -game value stays one bare argument.
    const ProgramCommand join =
        BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "",
                           {"-game", "ctf mod", "+exec", "my script.cfg", "+exec", "pellix.cfg", "+map", "dm3"});
    EXPECT_EQ(join.arguments, (std::vector<std::string>{"-width", "640",        "-height",   "480",
                                                        "-bpp",   "16",         "-heapsize", "32768",
                                                        "-zone",  "1024",       "+exec",     "boost.cfg",
                                                        "-game",  "CTF Mod",    "+exec",     "\"My Script.cfg\"",
                                                        "+exec",  "Pellix.cfg", "+map",      "DM3"}));
    // Each script named is a file of exactly that spelling (the file system compares
    // names byte for byte, as the engine does), and boost.cfg is the one just written.
    const std::string id1 = platform::resolvePath(Id1Folder(""));
    EXPECT_TRUE(std::filesystem::is_regular_file(id1 + "/boost.cfg"));
    EXPECT_EQ(platform::readFile(id1 + "/boost.cfg").value_or(""),
              platform::readFile(Id1Folder("boost.cfg")).value_or("-"));
    EXPECT_TRUE(std::filesystem::is_regular_file(id1 + "/Pellix.cfg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(platform::resolvePath(game) + "/CTF Mod/My Script.cfg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(id1 + "/maps/DM3.bsp"));

    // The demo name differs from the file in case and contains spaces. The script ends with a CR
    // LF and then the disk spelling in quotes.
    Write(Id1Folder("Team Tourney FINAL.dem"), "demo");
    const ProgramCommand demo =
        BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", "team tourney final.dem");
    EXPECT_FALSE(demo.empty());
    EXPECT_TRUE(Read(GameFolder("ostrand_demplay/playdem.cfg")).ends_with("\r\nplaydemo \"Team Tourney FINAL.dem\""));
}

TEST_F(EngineChoiceTest, NamesTheConsoleCannotCarryAreRefusedWithABox)
{
    // Each word holds a semicolon, a double quote or a newline, which would let the console read a
    // further command. Each build gives an empty command whose refusal is UnsafeNameText of that
    // word.
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"+exec", "a;quit"}, {"+exec", "a\"b.cfg"}, {"+map", "dm3\nquit"}, {"+playdemo", "x;rcon"}}) {
        const ProgramCommand command = BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", words);
        EXPECT_TRUE(command.empty()) << words[1];
        EXPECT_EQ(command.refusal, UnsafeNameText(words[1]));
    }
    // Cleared so that the one box counted below is the one StartEngine shows for the refused
    // command.
    dialogs.boxes.clear();
    const ProgramCommand refused =
        BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", {"+exec", "a;quit"});
    // A refused command is not started: zero is returned, and the box carries the refusal text,
    // which names the offending word.
    EXPECT_EQ(StartEngine(refused, dialogs), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Quake Could Not Be Started");
    EXPECT_EQ(dialogs.boxes[0].text, UnsafeNameText("a;quit"));
    EXPECT_NE(dialogs.boxes[0].text.find("a;quit"), std::string::npos);
}

TEST_F(EngineChoiceTest, RequiredFilesCountTheChosenEnginesAndTheLogNamesThem)
{
    InstallLaunching(context);
    // These data files and ostrand.exe are written so that, in the runs below, only the engine
    // files can be missing. Each data file gets 600 bytes of filler.
    for (const char* file : {"/ostrand/ostdata.bin", "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
        Write(game + file, std::string(600, 'x'));
    Write(game + "/ostrand.exe", "program");
    // The settings are saved into the launcher folder so that RunLauncherAs reads them at startup.
    Write(LauncherFolder("settings.rec"), EncodeSettings(settings));
    // Boxes and startup state are reset on every run, so the second run's titles and missing-file
    // check are not mixed with the first run's.
    auto run = [this] {
        dialogs.boxes.clear();
        context.state = StartupState{};
        RunLauncherAs(context, game + "/ostrand.exe", std::string());
        return dialogs.titles();
    };
    const std::vector<std::string> without = run();
    // With no engine files and no choice, the startup reports missing files.
    EXPECT_NE(std::find(without.begin(), without.end(), "Startup Files Missing"), without.end());

    const std::string openGl = PlaceEngine("quakespasm");
    const std::string software = PlaceEngine("fteqw");
    // Choosing programs for both slots makes the missing glvarn.exe and wqvarn.exe count as
    // present, and the log names the chosen program for each.
    Choose(openGl, software);
    const std::vector<std::string> with = run();
    EXPECT_EQ(std::find(with.begin(), with.end(), "Startup Files Missing"), with.end());
    const std::string log = LogText();
    EXPECT_NE(log.find("Required file \"" + GameFolder("glvarn.exe") + "\" not found; the engine \"" + openGl +
                       "\" stands for it."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the engine \"" + software + "\" stands for it."), std::string::npos);

    // The start names the program with its full path.
    BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "");
    EXPECT_NE(LogText().find("Engine for glvarn.exe: " + openGl + " (quakespasm options)"), std::string::npos);
}

// A program planted beside the game folder "my game" as "my" is never run: not by the
// engine start, not by a join request, not by the hand-off.
class PlantedProgram : public EngineChoiceTest {
protected:
    // The name contains a space, and the part before the space is the name of the planted file.
    std::string GameFolderName() const override { return "my game"; }
    void SetUp() override
    {
        EngineChoiceTest::SetUp();
        // When run, the planted script creates the marker, so the marker's existence later proves
        // that it ran.
        Write(planted, "#!/bin/sh\ntouch \"" + marker + "\"\n");
        ASSERT_EQ(chmod(planted.c_str(), 0755), 0);
        // The game folder gets its own engines and an executable pellix.exe made from the same
        // program file, so every start has a real program to run and no reason to look elsewhere.
        InstallEngines();
        Write(game + "/pellix.exe", platform::readFile(OST_STAND_IN_ENGINE).value_or(""));
        ASSERT_EQ(chmod((game + "/pellix.exe").c_str(), 0755), 0);
    }
    bool PlantedRan() const
    {
        // A started program runs as a separate process, so the check waits briefly before looking
        // for the marker; checking at once could miss a run that did happen.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Exists(marker);
    }
    const std::string planted = temp.path() + "/my";
    const std::string marker = temp.path() + "/planted-ran";
};

TEST_F(PlantedProgram, EngineStartRunsTheGameFoldersEngine)
{
    // A positive result means a process was started. Exactly one run must be recorded, and it must
    // be the game folder's glvarn.exe.
    EXPECT_GT(
        StartEngine(BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", {"+startdemos"}), dialogs), 0);
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/glvarn.exe"));
    EXPECT_FALSE(PlantedRan());
}

TEST_F(PlantedProgram, JoinRequestRunsTheGameFoldersEngine)
{
    InstallLaunching(context);
    Write(game + "/ostrand.exe", "program");
    Write(Id1Folder("Pellix.cfg"), "connect 192.0.2.1");
    platform::makeDir(game + "/My Mod");
    ResetSettingsToDefaults(settings);
    Write(LauncherFolder("settings.rec"), EncodeSettings(settings));
    // The request's folder "my mod" is found on disk as "My Mod", and Pellix.cfg keeps its
    // spelling.
    RunLauncherAs(context, game + "/ostrand.exe",
                  std::vector<std::string>{"pellix|", "-game", "my mod", "+exec", "Pellix.cfg"});
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/glvarn.exe"));
    EXPECT_TRUE(runs[0].arguments().ends_with("+exec boost.cfg -game My Mod +exec Pellix.cfg")) << runs[0].arguments();
    // The last four arguments are -game, My Mod, +exec and Pellix.cfg, so size minus three is the
    // folder name.
    EXPECT_EQ(runs[0].argv[runs[0].argv.size() - 3], "My Mod");  // one argument, as the browser passed it
    EXPECT_FALSE(PlantedRan());
}

TEST_F(PlantedProgram, HandOffRunsTheGameFoldersBrowser)
{
    StartServerBrowser(context);
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    // The hand-off runs the game folder's pellix.exe with exactly one argument, the full path of
    // tarnhollow.plx.
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/pellix.exe"));
    ASSERT_EQ(runs[0].argv.size(), 2u);
    EXPECT_EQ(runs[0].argv[1], GameFolder("tarnhollow.plx"));
    EXPECT_FALSE(PlantedRan());
}

}  // namespace
}  // namespace ost
