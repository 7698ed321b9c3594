#pragma once
// The run log startup.log (rotated to startup.prior.log at every start) and the orderly
// end of the program.
#include <functional>
#include <string>
#include <string_view>

namespace ost {

class Dialogs;

// The launcher's file description; every message that names the launcher uses it.
inline constexpr std::string_view kDisplayName = "Varnel Launcher";
// Display name + " (major.minor.revision)".
std::string VersionText();

// Log categories: 0 is always written; 1 "N", 2 "S", 3 "V", 4 "P" only when their
// letter was registered; 5 never. Lines of categories 1 to 5 start with "> ".
enum LogCategory : int {
    kLogGeneral = 0,
    kLogNetwork = 1,
    kLogSystem = 2,
    kLogVideo = 3,
    kLogProcesses = 4,
    kLogNever = 5,
};

// The program's own path and its raw argument text, as the command line of the run
// log shows them. Start-up sets them before RegisterProject.
void SetProgramInvocation(std::string_view programPath, std::string_view argumentText);

// Starts the run log in logFolder (settingPath or the program's folder when empty),
// rotating an earlier log, writes the header and makes settingPath the working folder.
// A second registration is refused and ends the process.
void RegisterProject(Dialogs& dialogs, std::string_view settingPath, std::string_view logFolder, bool enabled,
                     std::string_view categoryLetters);
void SetLogCategory(int category);
int LogCategoryNow();
void WriteLog(std::string_view text);
std::string RunLogPath();  // empty before registration

// Closes every window, writes the closing lines and ends the process through the exit
// hook. When a replaced hook returns, so does this.
void TerminateApplication(Dialogs& dialogs);

// How the process ends: std::exit by default; tests replace it to observe the end.
using ExitHook = std::function<void(int exitCode)>;
ExitHook SetExitHook(ExitHook hook);  // returns the previous hook
void EndProcess(int exitCode);

// Forgets the registration, for a process that runs the start-up sequence more than once.
void ResetRunLog();

}  // namespace ost
