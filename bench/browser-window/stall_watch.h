#pragma once
// How long the interface thread goes without turning its event loop, watched two ways:
//   - a 1 ms precise timer: the longest gap between two of its ticks, less the 1 ms it
//     asked for, is the longest time nothing else could have run either (drains, model
//     resets, sorting, layout and painting all count);
//   - the event dispatcher's awake/aboutToBlock signals: the longest stretch between
//     waking up and going back to sleep.
// On a shared machine the thread can also wait for a core: the interface thread's own
// processor time between two ticks is kept beside the wall-clock gap.
// Each tick also calls a check the owner gives (the benchmark's "are we done yet").
#include <QAbstractEventDispatcher>
#include <QObject>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <chrono>
#include <functional>

namespace winbench {

class StallWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;

    explicit StallWatch(std::function<void()> onTick = {}) : onTick_(std::move(onTick))
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        QAbstractEventDispatcher* dispatcher = QThread::currentThread()->eventDispatcher();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (!awake_) {
                awake_ = true;
                wokeAt_ = Clock::now();
            }
        });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            if (awake_ && running_)
                longestBusy_ = std::max(longestBusy_, Clock::now() - wokeAt_);
            awake_ = false;
        });
    }

    void start()
    {
        longestGap_ = longestBusy_ = Clock::duration::zero();
        longestCpuNs_ = 0;
        lastCpuNs_ = threadCpuNs();
        lastTick_ = startedAt_ = Clock::now();
        awake_ = true;
        wokeAt_ = lastTick_;
        running_ = true;
        timer_.start();
    }
    void stop()
    {
        timer_.stop();
        running_ = false;
    }

    // The longest lateness of a 1 ms tick, in milliseconds.
    double longestStallMs() const
    {
        const double gap = std::chrono::duration<double, std::milli>(longestGap_).count();
        return gap > 1.0 ? gap - 1.0 : 0.0;
    }
    // The most processor time the thread used between two ticks, in milliseconds.
    double longestStallCpuMs() const { return double(longestCpuNs_) / 1e6; }
    double longestBusyMs() const { return std::chrono::duration<double, std::milli>(longestBusy_).count(); }

    // Counts the stretch since the last tick now (after synchronous work in a test step).
    void catchUp() { tick(false); }

private:
    void tick(bool callBack = true)
    {
        const auto now = Clock::now();
        longestGap_ = std::max(longestGap_, now - lastTick_);
        const long long cpu = threadCpuNs();
        if (std::getenv("STALL_DEBUG") && (cpu - lastCpuNs_) > 15000000)
            std::fprintf(stderr, "stall cpu %.1f ms wall %.1f ms at %.1f ms\n", (cpu - lastCpuNs_) / 1e6,
                         std::chrono::duration<double, std::milli>(now - lastTick_).count(),
                         std::chrono::duration<double, std::milli>(now - startedAt_).count());
        lastTick_ = now;
        longestCpuNs_ = std::max(longestCpuNs_, cpu - lastCpuNs_);
        lastCpuNs_ = cpu;
        if (callBack && onTick_)
            onTick_();
    }

    static long long threadCpuNs()
    {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
    }

    std::function<void()> onTick_;
    long long lastCpuNs_ = 0;
    long long longestCpuNs_ = 0;
    QTimer timer_;
    Clock::time_point lastTick_{};
    Clock::time_point startedAt_{};
    Clock::time_point wokeAt_{};
    Clock::duration longestGap_{};
    Clock::duration longestBusy_{};
    bool awake_ = false;
    bool running_ = false;
};

}  // namespace winbench
