#pragma once
// A joinable thread that runs one routine on a small stack of its own, started without
// any heap allocation: the routine and its argument are held by this object, so the new
// thread neither allocates nor frees memory on its way in or out. A thread that never
// touches the heap gets no heap arena of its own, which std::thread cannot promise (its
// start record is freed on the new thread).
#include <cstddef>

namespace platform {

class Thread {
public:
    using Routine = void (*)(void* argument);

    Thread() = default;
    ~Thread();  // joins a thread still running
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    enum class Placement {
        Anywhere,
        // Kept on the processor the starting thread runs on at start: for a helper whose
        // every hand-off goes to and from the starting thread, the wake-ups between the
        // two then stay on one processor instead of crossing to another (an interrupt,
        // and often an idle processor to wake). Anywhere when the system refuses it.
        StartersProcessor,
    };

    // Starts routine(argument) with a stack of at least stackBytes (raised to the
    // system's minimum). False when the system refuses a thread; nothing runs then.
    // A running thread is joined first.
    bool start(Routine routine, void* argument, std::size_t stackBytes, Placement placement = Placement::Anywhere);
    // Waits for the routine to return; nothing when no thread runs.
    void join();
    bool joinable() const { return started_; }

private:
    static void* entry(void* self);

    Routine routine_ = nullptr;
    void* argument_ = nullptr;
    unsigned long handle_ = 0;  // pthread_t
    bool started_ = false;
};

}  // namespace platform
