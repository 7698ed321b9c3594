/*
 * Carries core events to the interface thread. attach() points the queue's wake callback at
 * wake(). wake() posts at most one queued drainNow() by swapping the posted_ flag. drainNow() runs
 * the drain function within kSlice and wakes itself again when events remain or a nested drain was
 * owed.
 */
#include "browser/ui/event_bridge.h"

#include <QMetaObject>

#include "browser/doc/refresh_events.h"

namespace pellix::ui {

EventBridge::EventBridge(std::function<bool(std::chrono::milliseconds)> drain, QObject* parent)
    : QObject(parent), drain_(std::move(drain))
{
}

EventBridge::~EventBridge() { detach(); }

void EventBridge::attach(RefreshEventQueue& queue)
{
    queue_ = &queue;
    queue.setWakeCallback([this] { wake(); });
    wake();  // whatever was posted before
}

void EventBridge::detach()
{
    if (queue_)
        queue_->setWakeCallback({});
    queue_ = nullptr;
}

void EventBridge::wake()
{
    // Only the call that turns the flag from false to true posts; any further wake before drainNow
    // clears it is absorbed into the queued call.
    if (posted_.exchange(true, std::memory_order_acq_rel))
        return;
    QMetaObject::invokeMethod(this, "drainNow", Qt::QueuedConnection);
}

void EventBridge::drainNow()
{
    // Cleared before draining: a post from now on asks for another call.
    posted_.store(false, std::memory_order_release);
    if (draining_) {
        owed_ = true;
        return;
    }
    draining_ = true;
    const auto start = std::chrono::steady_clock::now();
    bool more = drain_(kSlice);
    const auto took = std::chrono::steady_clock::now() - start;
    longest_ = std::max<std::chrono::nanoseconds>(longest_, took);
    ++drains_;
    draining_ = false;
    if (more || owed_) {
        owed_ = false;
        wake();
    }
}

}  // namespace pellix::ui
