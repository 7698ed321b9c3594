#include "tests/e2e/common/processes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/fs.h"

namespace ost::e2e {

using namespace std::chrono_literals;

Finished WaitFor(int pid, std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    Finished result;
    while (std::chrono::steady_clock::now() - start < limit) {
        if (!platform::isProcessRunning(pid)) {
            result.ended = true;
            result.exitCode = platform::exitCodeOf(pid).value_or(-1);
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!result.ended) {
        ::kill(pid, SIGKILL);
        for (int i = 0; i < 500 && platform::isProcessRunning(pid); ++i)
            std::this_thread::sleep_for(10ms);
    }
    return result;
}

int ExitCodeWithin(int pid, std::chrono::milliseconds limit, const std::string& what)
{
    const Finished done = WaitFor(pid, limit);
    if (done.ended)
        return done.exitCode;
    ADD_FAILURE() << (what.empty() ? "process " + std::to_string(pid) : what) << " did not end";
    return -1;
}

int RunProgram(const std::vector<std::string>& argv, platform::ProcessOptions options, std::chrono::milliseconds limit)
{
    options.detached = false;
    const auto started = platform::startProcess(argv, options);
    EXPECT_TRUE(started.ok()) << argv[0] << ": " << started.error;
    return started.ok() ? ExitCodeWithin(started.pid, limit, argv[0]) : -1;
}

}  // namespace ost::e2e

namespace ost::e2e {

namespace {

// The parent of pid from /proc/pid/stat (the field after the parenthesised name); 0 when
// it cannot be read.
int ParentOf(int pid)
{
    const auto stat = platform::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat)
        return 0;
    const auto close = stat->rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat->substr(close + 1));
    std::string state;
    int parent = 0;
    fields >> state >> parent;
    return parent;
}

bool Descends(int pid, int ancestor)
{
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        pid = ParentOf(pid);
        if (pid == ancestor)
            return true;
    }
    return false;
}

}  // namespace

int FindDescendant(int ancestor, const std::string& name, std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string id = entry.path().filename().string();
            if (id.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const int pid = std::stoi(id);
            std::error_code error;
            const auto exe = std::filesystem::read_symlink(entry.path() / "exe", error);
            if (!error && exe.filename() == name && Descends(pid, ancestor))
                return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < until);
    return 0;
}

}  // namespace ost::e2e
