// A thread lowers its own priority; the other threads of the process keep theirs.
#include <gtest/gtest.h>

#include <thread>

#include "platform/thread_priority.h"

TEST(ThreadPriority, LowersTheCallingThreadOnly)
{
    const int before = platform::currentThreadNice();
    if (before > 19 - 3)
        GTEST_SKIP() << "already at nice " << before;
    bool lowered = false;
    int inside = 0;
    std::thread worker([&] {
        lowered = platform::lowerCurrentThreadPriority(3);
        inside = platform::currentThreadNice();
    });
    worker.join();
    EXPECT_TRUE(lowered);
    EXPECT_EQ(inside, before + 3);
    EXPECT_EQ(platform::currentThreadNice(), before);
}

TEST(ThreadPriority, StopsAtTheLowest)
{
    int nice = 0;
    std::thread worker([&] {
        platform::lowerCurrentThreadPriority(19);
        platform::lowerCurrentThreadPriority(19);
        nice = platform::currentThreadNice();
    });
    worker.join();
    EXPECT_EQ(nice, 19);
}
