#pragma once
// The automatic-refresh timer thread: every "Refresh Seconds" (100 ms when that is 0)
// it posts a tick to the interface thread, until stopped.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellix {

class RefreshEventQueue;

class AutoRefreshTimer {
public:
    explicit AutoRefreshTimer(RefreshEventQueue& events) : events_(events) {}
    ~AutoRefreshTimer() { stop(); }
    AutoRefreshTimer(const AutoRefreshTimer&) = delete;
    AutoRefreshTimer& operator=(const AutoRefreshTimer&) = delete;

    // Read before every wait, so a changed setting applies from the next tick on.
    void setIntervalSeconds(int seconds) { seconds_ = seconds < 0 ? 0 : seconds; }
    void start();
    // Sets the stop event, waits for the thread, resets the event.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    RefreshEventQueue& events_;
    std::atomic<int> seconds_{15};
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool timerStop_ = false;  // guarded by lock_
};

}  // namespace pellix
