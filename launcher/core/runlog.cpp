/*
 * Keeps the run log's state and the process-end hook in function-local statics that every function
 * here shares. RegisterProject runs once per process: it picks the log folder, copies an earlier
 * startup.log aside, records which categories are on, deletes the old log, writes the header,
 * changes the working folder and tests a temporary file. Until then WriteLog writes nothing;
 * afterwards it filters each line by the category chosen through SetLogCategory and appends it
 * through a cached on-disk path. TerminateApplication and EndProcess end the run through a
 * replaceable exit hook, and ResetRunLog clears the registration.
 */
#include "launcher/core/runlog.h"

#include <cerrno>
#include <cstdlib>

#include "launcher/core/colours.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "launcher/core/text.h"
#include "ost_version.h"
#include "platform/clock.h"
#include "platform/fs.h"

namespace ost {

namespace {

// Sixty asterisks frame both the header and the closing lines.
const std::string kAsterisks(60, '*');

// registered refuses a second RegisterProject; enabled and categoryOn decide whether WriteLog
// writes a line at all.
struct RunLogState {
    bool registered = false;
    bool enabled = false;
    std::string logPath;
    // The log's path as found on disk, kept so that each line is appended without looking
    // its folders up by name again (a lookup ignoring case reads whole folders).
    std::string foundLogPath;
    // Indexed by LogCategory. Only index 0 starts on, RegisterProject sets 1 to 4 from its
    // letters, and nothing here sets index 5, so kLogNever lines are always dropped.
    bool categoryOn[6] = {true, false, false, false, false, false};
    int category = kLogGeneral;
    // OLE date taken at registration and printed in the header's "Current time" line.
    double startTime = 0.0;
    std::string commandLineText;
};

// A function-local static is built on first use, so the state exists whenever any function here is
// called.
RunLogState& State()
{
    static RunLogState state;
    return state;
}

struct Invocation {
    std::string programPath;
    std::string argumentText;
    bool set = false;
};

// programPath is filled from the executable's own path on the first call; SetProgramInvocation
// then overwrites it, and argumentText stays empty until that call.
Invocation& ProgramInvocation()
{
    static Invocation invocation;
    if (!invocation.set) {
        invocation.programPath = platform::executablePath();
        invocation.set = true;
    }
    return invocation;
}

ExitHook& CurrentExitHook()
{
    static ExitHook hook = [](int code) { std::exit(code); };
    return hook;
}

// The program's folder and its file name without extension, in their own case.
std::string ProgramFolder()
{
    // Everything before the last separator, without the separator itself; a path with no separator
    // gives an empty folder.
    const std::string& path = ProgramInvocation().programPath;
    const auto slash = path.rfind(kPathSeparator);
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ProgramTitle()
{
    const std::string& path = ProgramInvocation().programPath;
    const auto slash = path.rfind(kPathSeparator);
    // Takes the name after the last separator and cuts it at its last dot, so "ost.tar.exe" gives
    // "ost.tar". A name with no dot is kept whole.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool SchemeIsUnset()
{
    const ColourScheme& c = CurrentColourScheme();
    // A scheme whose four colours are all 0 counts as never set.
    return c.titleText == 0 && c.titleBack == 0 && c.bodyText == 0 && c.bodyBack == 0;
}

}  // namespace

ColourScheme& CurrentColourScheme()
{
    static ColourScheme scheme;
    return scheme;
}

std::string VersionText() { return std::string(kDisplayName) + " (" + version::kText + ")"; }

void SetProgramInvocation(std::string_view programPath, std::string_view argumentText)
{
    Invocation& invocation = ProgramInvocation();
    invocation.programPath = std::string(programPath);
    invocation.argumentText = std::string(argumentText);
}

void RegisterProject(Dialogs& dialogs, std::string_view settingPath, std::string_view logFolder, bool enabled,
                     std::string_view categoryLetters)
{
    RunLogState& s = State();
    // The return only matters when a replaced exit hook returns instead of ending the process.
    if (s.registered) {
        dialogs.plainMessage("Project already registered!");
        EndProcess(1);
        return;
    }
    // Because registered is still false here, the closing lines of TerminateApplication are not
    // written.
    if (SchemeIsUnset()) {
        dialogs.plainMessage("Color scheme not initialized");
        TerminateApplication(dialogs);
        return;
    }
    s.registered = true;
    s.startTime = platform::nowOle();

    const std::string programFolder = ProgramFolder();
    // The folder falls back from logFolder to settingPath and then to the program's folder.
    std::string folder(logFolder);
    if (folder.empty())
        folder = settingPath;
    if (folder.empty())
        folder = programFolder;
    s.logPath = PathWithSlash(folder) + "startup.log";
    // StripExtension turns ".../startup.log" into ".../startup.prior.log".
    const std::string priorPath = StripExtension(s.logPath, false) + ".prior.log";

    s.enabled = enabled;
    std::string notes;
    // The notes are collected rather than written now, because the log is deleted below and only
    // written again after the header.
    if (enabled && DetectIfAFileExistsTrueFalseAbs(s.logPath)) {
        AppendLine(notes, "Previous startup.log detected.", true);
        const bool copied = CopyFileReturnErrorCodeOnFailure(s.logPath, priorPath) == kSuccess;
        AppendLine(notes, copied ? "Prior startup.log backed up." : "Unable to backup prior startup.log", true);
    }

    // Letter i turns on category i + 1. For example "SV" turns on System (2) and Video (3) and
    // leaves Network and Processes off.
    const char letters[] = {'N', 'S', 'V', 'P'};
    for (int i = 0; i < 4; ++i)
        s.categoryOn[i + 1] = categoryLetters.find(letters[i]) != std::string_view::npos;

    s.commandLineText =
        TrimSpaces(programFolder + kPathSeparator + ProgramTitle() + " " + ProgramInvocation().argumentText);

    // The delete comes after the backup copy, so each run starts a fresh log without losing the
    // last one.
    if (enabled)
        KillFileWithoutErrorIfNotExistTermOnFailureAbs(s.logPath);

    // The category is reset so that a category left over from earlier cannot filter out the header
    // lines.
    s.category = kLogGeneral;
    WriteLog(kAsterisks);
    WriteLog("Start up log: " + VersionText());
    WriteLog(kAsterisks);
    WriteLog("");
    WriteLog("Current time: " + platform::formatOleDate(s.startTime, "mmmm dd, yyyy - hh:nn:ss"));
    WriteLog("");
    WriteLog("Commandline: " + s.commandLineText);
    if (!notes.empty())
        WriteLog(notes);
    const std::string workingFolder = settingPath.empty() ? PathWithSlash(programFolder) : PathWithSlash(settingPath);
    if (settingPath.empty())
        WriteLog("Setting Path: Current [" + workingFolder + "]");
    else
        WriteLog("Setting Path: " + workingFolder);

    // The working folder changes before the temporary-file test, which may depend on it.
    SetCHDriveCHDir(workingFolder);
    WriteLog("Application start.");

    const std::string testFile = UniqueTempFileName(".tmp");
    const int written = StringToFile("test", testFile);
    WriteLog(std::string("Temporary file read/write test ") +
             (written == kSuccess ? "succeeded" : "failed (code E" + std::to_string(written) + ")"));
    // The temporary file's folder goes to the log only when "P" was registered.
    SetLogCategory(kLogProcesses);
    WriteLog("Temp file test name:  [" + FolderOf(testFile) + "].");
    SetLogCategory(kLogGeneral);
    // The probe has done its job; leaving one behind per run would litter the folder.
    KillFileWithoutErrorIfNotExistTermOnFailureAbs(testFile);

    SeedRandomFromClock();
}

void SetLogCategory(int category) { State().category = category; }

int LogCategoryNow() { return State().category; }

namespace {

// AppendLineToFile on the log: through the path found on disk while it still leads to its
// folder; when a folder on the way was renamed or removed, the log's path is looked up
// again, so the line lands where AppendLineToFile(logPath) would have put it.
void AppendToLog(RunLogState& s, std::string_view text)
{
    std::string line(text);
    line.append(kCrLf);
    // Only ENOENT leads to a new lookup. Any other append error drops the line without notice.
    if (!s.foundLogPath.empty() && platform::appendFile(s.foundLogPath, line) != ENOENT)
        return;
    // The first line after registration always takes this path, because foundLogPath starts empty.
    s.foundLogPath = platform::resolvePath(s.logPath);
    platform::appendFile(s.foundLogPath, line);
}

}  // namespace

void WriteLog(std::string_view text)
{
    RunLogState& s = State();
    if (!s.registered || !s.enabled)
        return;
    // The range check keeps the categoryOn index inside its six entries.
    if (s.category < 0 || s.category > 5 || !s.categoryOn[s.category])
        return;
    if (s.category == kLogGeneral) {
        AppendToLog(s, text);
    } else {
        std::string line = "> ";
        line.append(text);
        AppendToLog(s, line);
    }
}

std::string RunLogPath() { return State().logPath; }

void TerminateApplication(Dialogs& dialogs)
{
    dialogs.closeAllWindows();
    WriteLog(kAsterisks);
    WriteLog("Normal application termination");
    WriteLog(kAsterisks);
    EndProcess(0);
}

ExitHook SetExitHook(ExitHook hook)
{
    // The current hook is moved out before the new one is stored, so the caller receives the old
    // hook.
    ExitHook previous = std::move(CurrentExitHook());
    CurrentExitHook() = std::move(hook);
    return previous;
}

void EndProcess(int exitCode) { CurrentExitHook()(exitCode); }

// Only the log state is reset; the exit hook, the colour scheme and the invocation keep their
// values.
void ResetRunLog() { State() = RunLogState{}; }

}  // namespace ost
