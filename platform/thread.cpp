#include "platform/thread.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <type_traits>

namespace platform {

static_assert(std::is_same_v<pthread_t, unsigned long>, "pthread_t is held as unsigned long");

namespace {

// pthread_create with the given stack size, and on one processor when processor >= 0.
bool createThread(pthread_t& handle, void* (*entry)(void*), void* argument, std::size_t stackBytes, int processor)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    if (ok && processor >= 0 && processor < CPU_SETSIZE) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        ok = pthread_attr_setaffinity_np(&attributes, sizeof set, &set) == 0;
    }
    ok = ok && pthread_create(&handle, &attributes, entry, argument) == 0;
    pthread_attr_destroy(&attributes);
    return ok;
}

}  // namespace

Thread::~Thread() { join(); }

void* Thread::entry(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->routine_(thread->argument_);
    return nullptr;
}

bool Thread::start(Routine routine, void* argument, std::size_t stackBytes, Placement placement)
{
    join();
    routine_ = routine;
    argument_ = argument;
    // Sanitizers keep their own frames and shadow on the thread's stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    stackBytes *= 8;
#endif
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    stackBytes = std::max(stackBytes, least > 0 ? std::size_t(least) : std::size_t(16384));
    const int processor = placement == Placement::StartersProcessor ? sched_getcpu() : -1;
    pthread_t handle{};
    // A processor the system will not bind to (a changed processor set, a restricted
    // container) only loses the placement, not the thread.
    if (!createThread(handle, &Thread::entry, this, stackBytes, processor) &&
        (processor < 0 || !createThread(handle, &Thread::entry, this, stackBytes, -1)))
        return false;
    handle_ = handle;
    started_ = true;
    return true;
}

void Thread::join()
{
    if (!started_)
        return;
    pthread_join(handle_, nullptr);
    started_ = false;
}

}  // namespace platform
