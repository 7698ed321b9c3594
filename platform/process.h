#pragma once
// Starting and watching programs. No shell is ever involved: a program is started from
// its path and a list of arguments, and the working folder is set explicitly. Nothing
// here joins arguments into one text or guesses a program from one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ProcessOptions {
    std::string workingFolder;  // empty: inherit; resolved case-insensitively
    std::string stdoutPath;     // empty: inherit; else stdout (and stderr) go to this file
    bool appendStdout = false;  // append to stdoutPath instead of truncating it
    bool detached = true;       // own session, stdin from /dev/null; outlives its starter
};

struct StartResult {
    int pid = 0;    // > 0 when started
    int error = 0;  // errno value when not started (ENOENT for a missing program)
    bool ok() const { return pid > 0; }
};

// Splits a command-line text the player stored, once, by the classic quoting rules:
// blanks separate words outside double quotes, a double quote starts or ends quoting,
// 2n backslashes before a quote give n backslashes and the quote acts, 2n+1 give n
// backslashes and a literal quote; other backslashes are literal. The file system is
// never consulted: "/x/my game/engine" is the three words "/x/my", "game/engine" and
// nothing else; a path with blanks must be quoted.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// argv[0] with a separator is a path, resolved case-insensitively (a relative one against
// the starter's working folder, not options.workingFolder); without one it is looked
// up along PATH only, never in the working folder. The child gets default signal
// handling and no descriptor but 0, 1 and 2. An exec failure comes back as its errno.
StartResult startProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// True while the process exists and has not ended (children are reaped when seen
// ended and their exit codes kept; other processes are asked with kill(pid, 0), and a
// zombie counts as ended). Every child startProcess started is also reaped as soon as it
// ends, by a thread that waits for it, so none stays a zombie when nobody asks.
bool isProcessRunning(int pid);
// Exit code of a started child once it has ended (128 + signal number when a signal
// ended it); nullopt while it runs or when unknown.
std::optional<int> exitCodeOf(int pid);

}  // namespace platform
