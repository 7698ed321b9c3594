/*
 * Carries out the launcher's start-up as one fixed sequence of numbered steps in RunLauncherWith.
 * Each entry point turns its arguments into a CommandText, and the program path always arrives as
 * its own value. The steps share the LauncherContext: its dialogs for boxes, its StartupState for
 * findings and the parsed command, its settings record and its StartupHooks. Optional hooks that
 * are not set are skipped. A "demo" command or a "pellix" join request leaves the sequence early,
 * and the join request leaves at the step that its ConnectType selects. The run ends in the main
 * window or in FinishAndExit.
 */
#include "launcher/core/startup.h"

#include "launcher/core/colours.h"
#include "launcher/core/context.h"
#include "launcher/core/dependencies.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/text.h"
#include "platform/engine_programs.h"
#include "platform/fs.h"
#include "platform/instance.h"

namespace ost {

namespace {

// An empty std::function means that step is left out of this run.
void Run(const std::function<void()>& step)
{
    if (step)
        step();
}

// The folder of the program file, in its own case (SetGameFolder lower-cases it). A
// program path without a folder means the working folder, never the root.
std::string ProgramFolderOf(const std::string& programPath)
{
    // Unlike the run log's ProgramFolder, this keeps the trailing separator. A bare file name
    // means the current directory.
    const auto slash = programPath.rfind(kPathSeparator);
    return slash == std::string::npos ? platform::currentDirectory() : programPath.substr(0, slash + 1);
}

void LogDependencies()
{
    // Dependencies are numbered from 1 in the log, and one with an empty path is reported as
    // missing.
    const auto dependencies = DependenciesOfThisRun();
    WriteLog("Checking Dependencies " + std::to_string(dependencies.size()));
    int n = 0;
    for (const auto& dependency : dependencies) {
        const std::string label = "File Dependency " + std::to_string(++n) + ": ";
        if (!dependency.path.empty() && DetectIfAFileExistsTrueFalseAbs(dependency.path))
            WriteLog(label + DependencySignature(dependency.path));
        else
            WriteLog(label + "is missing!");
    }
}

// An engine file of the game folder, or the program the player chose to stand for it.
bool CheckEngineFile(const std::string& file, const StartupHooks& hooks)
{
    const std::string path = GameFolder(file);
    if (platform::isRegularFile(path) || !hooks.engineStandIn)
        return CheckRequiredFile(path);
    const std::string standIn = hooks.engineStandIn(file);
    if (standIn.empty())
        return CheckRequiredFile(path);
    const bool usable = platform::isExecutableFile(standIn);
    WriteLog("Required file " + QuoteText(path) + " not found; the engine " + QuoteText(standIn) +
             (usable ? " stands for it." : " chosen for it is not an executable file."));
    return usable;
}

void CheckRequiredFiles(Dialogs& dialogs, const StartupHooks& hooks)
{
    WriteLog("Checking Files ...");
    // The image library is FreeImage as this build loads it.
    std::string imageLibrary = FreeImageLibraryPath();
    // When no FreeImage path is known, the launcher folder's ostlib.dll takes its place.
    if (imageLibrary.empty())
        imageLibrary = LauncherFolder("ostlib.dll");
    int found = 0;
    // These four engine checks add to the same count as the required list, so 4 + 4 = 8 checks
    // must pass.
    for (const char* engine : {"glvarn.exe", "wqvarn.exe", "glquake.exe", "winquake.exe"})
        if (CheckEngineFile(engine, hooks))
            ++found;
    const std::string required[] = {
        imageLibrary,
        LauncherFolder("ostdata.bin"),
        LauncherFolder("dzip.exe"),
        StampsFolder("ostrand.stmpak"),
    };
    for (const auto& path : required)
        if (CheckRequiredFile(path))
            ++found;
    // One box covers any number of missing files, and the start goes on afterwards.
    if (found == static_cast<int>(std::size(required)) + 4) {
        WriteLog("All required files found.");
        return;
    }
    WriteLog("Some required files are missing!");
    dialogs.messageBox("1 or more required files are missing ... check " + RunLogPath() + " for details.",
                       "Startup Files Missing", MessageKind::OkCancel);
}

void DetectMapPack(StartupState& state)
{
    // The map pack is detected only when both its progs.dat and its map file are present.
    if (DetectIfAFileExistsTrueFalseAbs(GameFolder("halvorn/progs.dat")) &&
        DetectIfAFileExistsTrueFalseAbs(MapsFolder("halvorn.bsp"))) {
        state.mapPackPresent = true;
        WriteLog("Halvorn detected.");
    }
}

// The two notices of a first use; true when the user chose to go on.
bool ShowFirstUseNotices(Dialogs& dialogs, StartupState& state)
{
    const std::string name(kDisplayName);
    WriteLog("Settings not found, first use assumed.");
    dialogs.messageBox("Welcome to the " + name +
                           ". \\n\\n This is a front-end for Varnel to make life easier and add some extra "
                           "versatility. \\n\\n If you have any suggestions, questions or other feedback, "
                           "visit Dunmere and tell us.",
                       "Welcome", MessageKind::Continue);
    // The answer is kept in state so that later code can see how the first-use box was answered.
    state.firstUseAnswer = dialogs.messageBox(
        "The " + name +
            " will automatically convert screenshots in quake\\id1 to JPG format every time it is started, "
            "and delete the old TGA/PCX screenshots. This saves a ton of hard drive space because TGA files "
            "are bulky.  It is also nice because JPG is an internet friendly format.  \\n\\n DOWNSIDE: Date "
            "information is not preserved! \\n\\n If you have screenshots that are precious and the date "
            "information is important to you, please EXIT and back up those files and THEN start the " +
            name + ". \\n\\n Are you ready to continue?  \\n\\n Clicking NO or CANCEL will exit.",
        "Important Information About JPG Conversion", MessageKind::YesNoCancel);
    // Only Yes continues; No or Cancel ends the run.
    return state.firstUseAnswer.button == MessageButton::Yes;
}

// A join request from the server browser is served at the point of the sequence that
// its connection type needs; any other type matches none of them.
bool JoinRequestedAt(const LauncherContext& context, int connectType)
{
    // ConnectType 0 is served at step 15, 2 at step 21 and 1 at step 24. For example, type 2 still
    // runs the conversions of steps 16 to 19 before joining. Any other type joins nowhere and the
    // start-up runs to its end.
    return context.state.command.word == "pellix" && context.settings.ConnectType == connectType;
}

void CarryOutJoinRequest(LauncherContext& context)
{
    StartupState& state = context.state;
    const auto& build = context.hooks.buildJoinCommand;
    // The browser's arguments follow every argument of the launcher's own.
    state.pendingCommand = build ? build(state.command.argumentWords) : ProgramCommand{};
    state.launchPending = true;
    FinishAndExit(context);
}

// The demo handling ends the run itself on every path; without it the run just ends.
void RunDemoCommand(LauncherContext& context)
{
    const auto& demo = context.hooks.runDemoCommand;
    if (demo)
        demo(context.state.command.argument);
    else
        FinishAndExit(context);
}

void OfferOpenGl32Rename(Dialogs& dialogs, const SystemFacts& system)
{
    const std::string path = GameFolder("opengl32.dll");
    // Without opengl32.dll in the game folder the user is never asked.
    if (!DetectIfAFileExistsTrueFalseAbs(path))
        return;
    WriteLog("OpenGL32.dll detected.  Prompting user for renaming.");
    const MessageAnswer answer = dialogs.messageBox(
        "OpenGL32.DLL was detected in your Quake folder!  \\n\\n " + path +
            "\\n\\nThis file makes OpenGL Quake rendering fail for all video cards (NVidia GeForce, ATI Radeon, "
            "etc.) except the most ancient 1990's era cards (Voodoo, 3DFX).\\n\\n According to Windows your "
            "display adapter appears to be:\\n\\n" +
            system.displayAdapter +
            "\\n\\n Do you want the Varnel Launcher to rename this file to OpenGL32.old?\\n\\n (Yes is the "
            "recommended response, you can always rename the file back if desired.  Again, only 1990's era "
            "video cards need this file.)",
        "Rename of Obsolete File Requested", MessageKind::YesNo);
    // Any answer other than Yes leaves the file in place.
    if (answer.button != MessageButton::Yes) {
        WriteLog("User declined to rename OpenGL32.dll.");
        return;
    }
    // StripExtension plus ".old" renames ".../opengl32.dll" to ".../opengl32.old".
    if (RenameFile(path, StripExtension(path, false) + ".old") == kSuccess) {
        dialogs.messageBox("OpenGL32.dll was successfully renamed!", "Rename Successful", MessageKind::OkCancel);
        WriteLog("OpenGL32.dll sucessfully renamed.");
    } else {
        dialogs.messageBox("There was an error attempting to rename OpenGL32.dll \\n\\n" + path +
                               "\\n\\n It is recommended that you manually rename the file.",
                           "Rename Unsuccessful", MessageKind::OkCancel);
        WriteLog("OpenGL32.dll rename failed.");
    }
}

int RunLauncherWith(LauncherContext& context, const std::string& programPath, const std::string& argumentText,
                    const CommandText& command);

}  // namespace

int RunLauncher(LauncherContext& context, const std::string& argumentText)
{
    return RunLauncherAs(context, platform::executablePath(), argumentText);
}

int RunLauncherAs(LauncherContext& context, const std::string& programPath, const std::string& argumentText)
{
    return RunLauncherWith(context, programPath, argumentText, SplitCommandText(argumentText));
}

int RunLauncherAs(LauncherContext& context, const std::string& programPath, const std::vector<std::string>& arguments)
{
    // The arguments are joined with single spaces only for the log's command line. The command
    // itself is parsed from the vector, so an argument that contains spaces stays one argument.
    std::string argumentText;
    for (const std::string& argument : arguments)
        argumentText += (argumentText.empty() ? "" : " ") + argument;
    return RunLauncherWith(context, programPath, argumentText, SplitCommandArguments(arguments));
}

namespace {

int RunLauncherWith(LauncherContext& context, const std::string& programPath, const std::string& argumentText,
                    const CommandText& command)
{
    // 1. One launcher per user: a second one ends before it touches anything.
    platform::SingleInstance instance("ostrand");
    // A second launcher ends here, before it sets colours, creates folders or writes a log.
    if (!instance.isFirst())
        return 0;

    Dialogs& dialogs = context.dialogs;
    StartupState& state = context.state;
    const StartupHooks& hooks = context.hooks;

    // The colour scheme must be set before RegisterProject, which ends the run if the scheme is
    // still unset.
    SetColourScheme(kLauncherColours);                      // 2
    Run(hooks.loadWorkerWindow);                            // 3
    SetGameFolder(ProgramFolderOf(programPath));            // 4
    CreateFolderTree();                                     // 5
    state.stampsPackPath = StampsFolder("ostrand.stmpak");  // 6
    state.picturePackPath = LauncherFolder("ostdata.bin");
    SetProgramInvocation(programPath, argumentText);  // 7
    // The log goes in the launcher folder and the game folder becomes the working folder. Only the
    // S and V categories are on, so lines of the Processes category are dropped.
    RegisterProject(dialogs, GameFolder(""), LauncherFolder(""), true, "SV");
    LogDependencies();                   // 8
    CheckRequiredFiles(dialogs, hooks);  // 9
    DetectMapPack(state);                // 10

    // The notices appear only when no settings file exists yet, and declining them ends the run.
    if (!SettingsFileExists() && !ShowFirstUseNotices(dialogs, state)) {  // 11
        TerminateApplication(dialogs);  // no settings file: the notices come again next time
        return 0;
    }
    if (hooks.writeStamp)
        hooks.writeStamp(LauncherExeName(), LauncherExeName(), StampsFolder(""));  // 12
    LoadSettings(context.settings, dialogs);                                       // 13
    // The marker is set after loading, so defaults and loaded records alike carry 1.
    context.settings.Marker = 1;
    Run(hooks.generateLists);  // 14

    WriteLog("Checking command line");  // 15
    state.command = command;
    // "demo" is checked before any join request, so it wins even when the settings ask to join at
    // step 15.
    if (state.command.word == "demo") {
        RunDemoCommand(context);
        return 0;
    }
    if (JoinRequestedAt(context, 0)) {
        CarryOutJoinRequest(context);
        return 0;
    }

    Run(hooks.convertScreenshots);                                          // 16
    Run(hooks.convertDemos);                                                // 17
    // A file named ost-noreclaim.txt in the game folder skips the demo association.
    if (!DetectIfAFileExistsTrueFalseAbs(GameFolder("ost-noreclaim.txt")))  // 18
        Run(hooks.registerDemoAssociation);
    Run(hooks.seedBrowserRegistry);  // 19

    // The wait box is shown only while system information is gathered.
    dialogs.waitUp("Checking system info ...");  // 20
    if (hooks.gatherSystemInfo)
        state.system = hooks.gatherSystemInfo();
    dialogs.waitDown();

    if (JoinRequestedAt(context, 2)) {  // 21
        CarryOutJoinRequest(context);
        return 0;
    }
    // state.system keeps its defaults when no gatherSystemInfo hook is set, and the rename box
    // then shows that default adapter text.
    OfferOpenGl32Rename(dialogs, state.system);  // 22
    Run(hooks.checkForUpdates);                  // 23
    if (JoinRequestedAt(context, 1)) {           // 24
        CarryOutJoinRequest(context);
        return 0;
    }

    WriteLog("Startup process complete ...");  // 25
    // The main window's result becomes the launcher's return value.
    if (hooks.showMainWindow)
        return hooks.showMainWindow();
    FinishAndExit(context);
    return 0;
}

}  // namespace

}  // namespace ost
