#pragma once
// Entry of the launcher: one pass through the start-up sequence, the state it leaves
// behind, the hook points other modules fill in, and the orderly finish of every run.
#include "launcher/core/dialogs.h"
#include "launcher/core/program_command.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ost {

struct LauncherContext;

// Runs the start-up sequence of the run context with argumentText (the program's
// arguments joined by single spaces) and returns the process exit code when the run
// ends without ending the process itself.
int RunLauncher(LauncherContext& context, const std::string& argumentText);
// The same for a program at programPath (its folder is the game folder).
int RunLauncherAs(LauncherContext& context, const std::string& programPath, const std::string& argumentText);
// The same with the program's arguments as the system passed them: the browser's
// arguments after "|" keep their grouping (a folder name with blanks stays one word).
int RunLauncherAs(LauncherContext& context, const std::string& programPath, const std::vector<std::string>& arguments);

// The launcher's own command line: "word|argument", lower-cased and trimmed.
struct CommandText {
    std::string text;                        // the whole argument text, lower-cased, then trimmed of spaces
    std::string word;                        // trimmed text before the first "|"; empty without one
    std::string argument;                    // trimmed text after the first "|"; empty without one
    std::vector<std::string> argumentWords;  // the argument's words, lower-cased
};
// From the text alone the argument's words are its blank-separated parts.
CommandText SplitCommandText(std::string_view argumentText);
// From the arguments as passed: the text is them joined by single spaces; the words
// after the first "|" are what follows it in its own argument (split at blanks) and
// every later argument whole.
CommandText SplitCommandArguments(const std::vector<std::string>& arguments);

// What the system information step finds that later steps need.
struct SystemFacts {
    std::string displayAdapter;
    std::string localIpAddress;
};

// The start-up state of a run, set during start-up and read later.
struct StartupState {
    std::string stampsPackPath;
    std::string picturePackPath;
    CommandText command;
    bool mapPackPresent = false;
    ProgramCommand pendingCommand;
    bool launchPending = false;
    bool finishing = false;  // FinishAndExit has begun: the run is ending
    MessageAnswer firstUseAnswer;
    SystemFacts system;
};

// Steps whose work belongs to other modules. Each is called at its point of the
// sequence when set and skipped when empty; the hooks that end the run (demo command,
// main window) fall back to FinishAndExit.
struct StartupHooks {
    std::function<void()> loadWorkerWindow;  // hidden worker window
    std::function<bool(const std::string& file, const std::string& archive, const std::string& stampFolder)>
        writeStamp;                                                   // stamp of the launcher's own executable
    std::function<void()> generateLists;                              // map and demo lists
    std::function<void(const std::string& argument)> runDemoCommand;  // ends the run
    // The multiplayer engine command with the browser's arguments (the text after "|").
    std::function<ProgramCommand(const std::vector<std::string>& browserArguments)> buildJoinCommand;
    std::function<void()> convertScreenshots;
    std::function<void()> convertDemos;
    std::function<void()> registerDemoAssociation;
    std::function<void()> seedBrowserRegistry;
    std::function<SystemFacts()> gatherSystemInfo;
    std::function<void()> checkForUpdates;
    std::function<int(const ProgramCommand& command)> startEngine;  // process id, 0 on failure
    std::function<int()> showMainWindow;                            // runs the windows until FinishAndExit
    // The program the player chose to stand for a missing engine file of the game
    // folder ("glvarn.exe", ...); empty when none was chosen.
    std::function<std::string(const std::string& engineFile)> engineStandIn;
};

// The orderly end: save the settings, start a pending engine command line, close every
// window and end the process. Only the first call acts: closing the windows runs their
// close handlers, which finish too.
void FinishAndExit(LauncherContext& context);

// Logs one "Required file ..." line; true when the file exists and is over 500 bytes.
bool CheckRequiredFile(std::string_view path);

// Brings an existing file into folder (name without its first [...] span); a different
// file of that name is kept and the copy gets a numbered name. Returns the target path;
// on a failed copy shows "File copy failed" and finishes the run.
std::string CopyIntoFolder(LauncherContext& context, std::string_view path, std::string_view folder);

}  // namespace ost
