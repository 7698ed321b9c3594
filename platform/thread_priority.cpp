#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// On Linux the nice value belongs to each thread, named by its thread id.
id_t currentThreadId() { return static_cast<id_t>(::syscall(SYS_gettid)); }

}  // namespace

int currentThreadNice()
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, currentThreadId());
    return errno == 0 ? nice : 0;
}

bool lowerCurrentThreadPriority(int steps)
{
    steps = std::clamp(steps, 1, 19);
    const int target = std::min(currentThreadNice() + steps, 19);
    return ::setpriority(PRIO_PROCESS, currentThreadId(), target) == 0;
}

}  // namespace platform
