// Process start without a shell (posix_spawn, which reports a failed exec's errno to
// the caller) and polling of started children.
#include "platform/process.h"

#include "platform/fs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>

extern char** environ;

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The classic argument rules: blanks separate arguments outside quotes; a quote toggles
// quoting; 2n backslashes before a quote give n backslashes and the quote toggles,
// 2n+1 give n backslashes and a literal quote; other backslashes are literal.
void splitClassic(std::string_view text, std::size_t pos, std::vector<std::string>& args)
{
    std::string current;
    bool inArgument = false, quoted = false;
    while (pos < text.size()) {
        const char c = text[pos];
        if (!quoted && isBlank(c)) {
            if (inArgument) {
                args.push_back(std::move(current));
                current.clear();
                inArgument = false;
            }
            ++pos;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            std::size_t count = 0;
            while (pos + count < text.size() && text[pos + count] == '\\')
                ++count;
            pos += count;
            if (pos < text.size() && text[pos] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++pos;
                }
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else
            current += c;
        ++pos;
    }
    if (inArgument)
        args.push_back(std::move(current));
}

// Finds a program named without a folder along PATH, as execvp would.
std::string searchPath(const std::string& name)
{
    const char* pathEnv = std::getenv("PATH");
    const std::string_view path = pathEnv && *pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t end = path.find(':', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view folder = path.substr(pos, end - pos);
        pos = end + 1;
        if (folder.empty())
            continue;  // an empty entry would mean the working folder: never searched
        const std::string candidate = std::string(folder) + kSeparator + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Exit codes of children this process has reaped, so they can be asked for again.
std::mutex gReapedMutex;
std::unordered_map<int, int> gReaped;

int exitCodeFromStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

enum class ChildState { Ended, Running, NotChild };

// Reaps pid when it is an ended child and remembers its exit code.
ChildState reapLocked(int pid, int& code)
{
    if (auto it = gReaped.find(pid); it != gReaped.end()) {
        code = it->second;
        return ChildState::Ended;
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0)
        return ChildState::Running;
    if (r == pid) {
        code = exitCodeFromStatus(status);
        gReaped[pid] = code;
        return ChildState::Ended;
    }
    return ChildState::NotChild;
}

// Every started child is waited for by a small thread of its own, so that none stays a
// zombie when its starter never asks after it (a game, an opener, a cache tool). The
// thread only waits for the end without collecting it (WNOWAIT), then reaps under the
// lock like isProcessRunning does: whoever comes first keeps the exit code for the
// other, and a pid is never reaped by two.
void reapWhenEnded(int pid)
{
    // Without a thread (none can be had) the child is reaped when it is asked after.
    try {
        std::thread([pid] {
            siginfo_t info{};
            int r;
            do {
                r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
            } while (r < 0 && errno == EINTR);
            if (r != 0)
                return;  // reaped meanwhile by a caller of isProcessRunning or exitCodeOf
            std::lock_guard lock(gReapedMutex);
            int code;
            reapLocked(pid, code);
        }).detach();
    } catch (const std::system_error&) {
    }
}

bool isZombie(int pid)
{
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return false;
    const std::size_t close = stat->rfind(')');  // the command name may hold anything
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z';
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine)
{
    std::vector<std::string> args;
    splitClassic(commandLine, 0, args);
    return args;
}

StartResult startProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    StartResult result;
    if (argv.empty() || argv[0].empty()) {
        result.error = ENOENT;
        return result;
    }
    for (const std::string& arg : argv)
        if (arg.find('\0') != std::string::npos) {
            result.error = EINVAL;
            return result;
        }
    if (options.workingFolder.find('\0') != std::string::npos || options.stdoutPath.find('\0') != std::string::npos) {
        result.error = EINVAL;
        return result;
    }

    const std::string program =
        argv[0].find(kSeparator) != std::string::npos ? resolvePath(argv[0]) : searchPath(argv[0]);
    if (program.empty()) {
        result.error = ENOENT;
        return result;
    }
    const std::string workingFolder = options.workingFolder.empty() ? "" : resolvePath(options.workingFolder);
    const std::string stdoutPath = options.stdoutPath.empty() ? "" : resolvePath(options.stdoutPath);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);

    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (options.detached)
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (!stdoutPath.empty()) {
        // Opened after the chdir, so the path must not be relative to the new folder.
        const std::string absolute =
            stdoutPath.front() == kSeparator ? stdoutPath : currentDirectory() + kSeparator + stdoutPath;
        const int mode = O_WRONLY | O_CREAT | (options.appendStdout ? O_APPEND : O_TRUNC);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, absolute.c_str(), mode, 0666);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }
    // No descriptor of the starter (sockets, lock files) leaks into the program.
    result.error = posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

    // The child starts with default signal handling and an empty mask, whatever the
    // starter ignores or blocks.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (options.detached)
        flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attr, flags);

    pid_t pid = 0;
    if (!result.error)
        result.error = posix_spawn(&pid, program.c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);

    if (result.error == 0 && pid > 0) {
        {
            std::lock_guard lock(gReapedMutex);
            gReaped.erase(pid);  // a reused number belongs to the new child now
        }
        result.pid = pid;
        reapWhenEnded(pid);
    } else if (result.error == 0) {
        result.error = ECHILD;
    }
    return result;
}

bool isProcessRunning(int pid)
{
    if (pid <= 0)
        return false;
    {
        std::lock_guard lock(gReapedMutex);
        int code;
        switch (reapLocked(pid, code)) {
        case ChildState::Ended:
            return false;
        case ChildState::Running:
            return true;
        case ChildState::NotChild:
            break;
        }
    }
    // Not a child of ours: it exists while a signal could reach it and it is no zombie.
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    return !isZombie(pid);
}

std::optional<int> exitCodeOf(int pid)
{
    if (pid <= 0)
        return std::nullopt;
    std::lock_guard lock(gReapedMutex);
    int code;
    if (reapLocked(pid, code) == ChildState::Ended)
        return code;
    return std::nullopt;
}

}  // namespace platform
