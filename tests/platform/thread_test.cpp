#include "platform/thread.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using platform::Thread;

namespace {

struct Job {
    std::atomic<bool> go{false};
    std::atomic<int> ran{0};
    std::chrono::milliseconds pause{0};  // after go, before counting
    std::size_t stackBytes = 0;
    int processorsAllowed = 0;
};

// Waits for the go signal (bounded) and the pause, counts the run and notes its own
// stack size.
void waitThenCount(void* argument)
{
    auto* run = static_cast<Job*>(argument);
    for (int i = 0; i < 2000 && !run->go; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(run->pause);
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &run->stackBytes);
        pthread_attr_destroy(&attributes);
    }
    cpu_set_t set;
    if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) == 0)
        run->processorsAllowed = CPU_COUNT(&set);
    ++run->ran;
}

}  // namespace

TEST(Thread, JoinWaitsForTheRoutineWithItsArgument)
{
    Job run;
    Thread thread;
    EXPECT_FALSE(thread.joinable());
    ASSERT_TRUE(thread.start(&waitThenCount, &run, 64 * 1024));
    EXPECT_TRUE(thread.joinable());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(run.ran, 0);  // still held by go
    run.go = true;
    thread.join();
    EXPECT_EQ(run.ran, 1);
    EXPECT_FALSE(thread.joinable());
    thread.join();  // nothing left to wait for
    EXPECT_EQ(run.ran, 1);
}

TEST(Thread, StackIsAtLeastTheSizeAsked)
{
    for (std::size_t asked : {std::size_t(1), std::size_t(64 * 1024), std::size_t(1024 * 1024)}) {
        Job run;
        run.go = true;
        Thread thread;
        ASSERT_TRUE(thread.start(&waitThenCount, &run, asked));
        thread.join();
        EXPECT_GE(run.stackBytes, asked);
        EXPECT_GE(run.stackBytes, std::size_t(16384));  // never below a usable minimum
    }
}

TEST(Thread, StartingAgainWaitsForTheFirstRunAndDestructionJoins)
{
    Job first, second;
    first.go = second.go = true;
    first.pause = second.pause = std::chrono::milliseconds(30);
    {
        Thread thread;
        ASSERT_TRUE(thread.start(&waitThenCount, &first, 64 * 1024));
        ASSERT_TRUE(thread.start(&waitThenCount, &second, 64 * 1024));
        EXPECT_EQ(first.ran, 1);  // joined before the second start
        EXPECT_EQ(second.ran, 0);
    }
    EXPECT_EQ(second.ran, 1);  // joined by the destructor
}

TEST(Thread, PlacementOnTheStartersProcessorBindsToOneProcessor)
{
    cpu_set_t own;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof own, &own), 0);
    struct Row {
        Thread::Placement placement;
        int allowed;
    };
    for (Row row : {Row{Thread::Placement::Anywhere, CPU_COUNT(&own)}, Row{Thread::Placement::StartersProcessor, 1}}) {
        Job run;
        run.go = true;
        Thread thread;
        ASSERT_TRUE(thread.start(&waitThenCount, &run, 64 * 1024, row.placement));
        thread.join();
        EXPECT_EQ(run.ran, 1);
        EXPECT_EQ(run.processorsAllowed, row.allowed);
    }
}
