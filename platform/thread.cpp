#include "platform/thread.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <type_traits>

namespace platform {

static_assert(std::is_same_v<pthread_t, unsigned long>, "pthread_t is held as unsigned long");

Thread::~Thread() { join(); }

void* Thread::entry(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->routine_(thread->argument_);
    return nullptr;
}

bool Thread::start(Routine routine, void* argument, std::size_t stackBytes)
{
    join();
    routine_ = routine;
    argument_ = argument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
        // Sanitizers keep their own frames and shadow on the thread's stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    stackBytes *= 8;
#endif
    const long least = sysconf(_SC_THREAD_STACK_MIN);
    stackBytes = std::max(stackBytes, least > 0 ? std::size_t(least) : std::size_t(16384));
    bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0;
    pthread_t handle{};
    ok = ok && pthread_create(&handle, &attributes, &Thread::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!ok)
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
