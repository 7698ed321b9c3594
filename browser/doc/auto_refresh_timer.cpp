#include "browser/doc/auto_refresh_timer.h"

#include <chrono>

#include "browser/doc/refresh_events.h"

namespace pellix {

void AutoRefreshTimer::start()
{
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] { run(); });
}

void AutoRefreshTimer::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard guard(lock_);
        timerStop_ = true;
    }
    wake_.notify_all();
    thread_.join();
    std::lock_guard guard(lock_);
    timerStop_ = false;
}

void AutoRefreshTimer::run()
{
    std::unique_lock guard(lock_);
    for (;;) {
        const int seconds = seconds_;
        const auto interval =
            seconds == 0 ? std::chrono::milliseconds(100) : std::chrono::milliseconds(seconds * 1000LL);
        if (wake_.wait_for(guard, interval, [this] { return timerStop_; }))
            return;
        guard.unlock();
        events_.postTimerTick();
        guard.lock();
    }
}

}  // namespace pellix
