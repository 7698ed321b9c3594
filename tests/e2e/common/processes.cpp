#include "tests/e2e/common/processes.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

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
