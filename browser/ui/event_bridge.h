#pragma once
// Brings the core's events to the interface thread. Worker, timer and rebuild threads
// post to the RefreshEventQueue; its wake callback lands here, and one queued call (at
// most one outstanding, kept by an atomic flag) drains the queue on the interface
// thread. A drain that starts while another is running (a message box's nested loop
// inside a handler) only notes that it is owed and runs when the outer one ends.
//
// Lifetime: the bridge must outlive every thread that can post, so it is made before
// the core and destroyed after it.
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>

namespace pellix {
class RefreshEventQueue;
}

namespace pellix::ui {

class EventBridge : public QObject {
    Q_OBJECT
public:
    // drain handles what is queued within the time it is given and returns whether
    // events are left over (they get another call).
    explicit EventBridge(std::function<bool(std::chrono::milliseconds)> drain, QObject* parent = nullptr);
    ~EventBridge() override;

    // Points the queue's wake callback here; detach() before the queue goes.
    void attach(RefreshEventQueue& queue);
    void detach();

    // Any thread: asks for one drain on the interface thread.
    void wake();

    // How long a drain may run before it lets the window draw.
    static constexpr std::chrono::milliseconds kSlice{8};

    // Figures for the benchmark: the longest single drain.
    std::chrono::nanoseconds longestDrain() const { return longest_; }
    long long drains() const { return drains_; }

private:
    Q_INVOKABLE void drainNow();

    std::function<bool(std::chrono::milliseconds)> drain_;
    RefreshEventQueue* queue_ = nullptr;
    std::atomic<bool> posted_{false};
    bool draining_ = false;
    bool owed_ = false;
    std::chrono::nanoseconds longest_{0};
    long long drains_ = 0;
};

}  // namespace pellix::ui
