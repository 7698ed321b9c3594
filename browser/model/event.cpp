#include "browser/model/event.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pellix {

namespace {

struct Stripe {
    std::mutex mutex;
    std::condition_variable cv;
};

// Waiters of different events may share a stripe; they re-check their own flag.
Stripe& stripeFor(const void* event)
{
    static std::array<Stripe, 64> stripes;
    const auto key = reinterpret_cast<std::uintptr_t>(event);
    return stripes[(key >> 4 ^ key >> 10) % stripes.size()];
}

}  // namespace

void ManualResetEvent::set()
{
    Stripe& s = stripeFor(this);
    {
        // Setting under the stripe's lock: a waiter between its check and its sleep
        // cannot miss the wake-up.
        std::lock_guard guard(s.mutex);
        set_.store(true, std::memory_order_release);
    }
    s.cv.notify_all();
}

void ManualResetEvent::reset() { set_.store(false, std::memory_order_release); }

void ManualResetEvent::wait() const
{
    Stripe& s = stripeFor(this);
    std::unique_lock guard(s.mutex);
    s.cv.wait(guard, [this] { return isSet(); });
}

bool ManualResetEvent::waitFor(std::chrono::milliseconds timeout) const
{
    Stripe& s = stripeFor(this);
    std::unique_lock guard(s.mutex);
    return s.cv.wait_for(guard, timeout, [this] { return isSet(); });
}

}  // namespace pellix
