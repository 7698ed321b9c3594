// Started children are reaped when they end even when nobody asks after them: no zombie
// stays under a long-running starter, and the exit code is still there when asked later.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/fs.h"

namespace platform {
namespace {

// "Z" while the process is a zombie, its state letter otherwise, empty once it is gone.
std::string stateOf(int pid)
{
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat", 4096);
    if (!stat)
        return {};
    const std::size_t close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() ? stat->substr(close + 2, 1) : "?";
}

// Waits (at most 10 s) until the process is gone from the process table.
bool goneWithin10s(int pid)
{
    for (int i = 0; i < 1000; ++i) {
        if (stateOf(pid).empty())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct EndCase {
    const char* name;
    std::vector<std::string> argv;
    bool detached;
    int exitCode;
};

class UnaskedChild : public ::testing::TestWithParam<EndCase> {};

TEST_P(UnaskedChild, IsReapedWhenItEndsAndKeepsItsExitCode)
{
    const auto& c = GetParam();
    ProcessOptions options;
    options.detached = c.detached;
    const StartResult started = startProcess(c.argv, options);
    ASSERT_TRUE(started.ok()) << started.error;
    // Nothing asks after the child until it has left the process table: a zombie would
    // stay there for good.
    EXPECT_TRUE(goneWithin10s(started.pid)) << c.name << " still " << stateOf(started.pid);
    EXPECT_EQ(exitCodeOf(started.pid), c.exitCode);
    EXPECT_FALSE(isProcessRunning(started.pid));
}

INSTANTIATE_TEST_SUITE_P(Table, UnaskedChild,
                         ::testing::Values(EndCase{"Success", {"/bin/sh", "-c", "exit 0"}, true, 0},
                                           EndCase{"ExitCode", {"/bin/sh", "-c", "exit 3"}, true, 3},
                                           EndCase{"Signal", {"/bin/sh", "-c", "kill -KILL $$"}, true, 128 + SIGKILL},
                                           EndCase{"NotDetached", {"/bin/sh", "-c", "exit 5"}, false, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many children at once, as a browser that starts games and tools over a long session:
// each is gone once it ends, and a caller that polls still gets every exit code.
TEST(UnaskedChildren, ManyAtOnceAllLeaveTheTableWhilePollingStillWorks)
{
    std::vector<int> pids;
    for (int i = 0; i < 20; ++i) {
        const StartResult started = startProcess({"/bin/sh", "-c", "exit " + std::to_string(i)});
        ASSERT_TRUE(started.ok());
        pids.push_back(started.pid);
    }
    for (std::size_t i = 0; i < pids.size(); i += 2)  // half are polled, as RunProgramAndWait does
        while (isProcessRunning(pids[i]))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (std::size_t i = 0; i < pids.size(); ++i) {
        EXPECT_TRUE(goneWithin10s(pids[i])) << i;
        EXPECT_EQ(exitCodeOf(pids[i]), static_cast<int>(i)) << i;
    }
}

}  // namespace
}  // namespace platform
