/*
 * A mutex-guarded queue of refresh events: worker, timer and rebuild threads push, and the
 * interface thread takes them in order. push() wakes one waiter on the condition variable, then
 * calls the optional wake callback after the lock is released. At most one status-changed event is
 * queued at a time; the flag clears when it is taken. sendMasterError blocks its sender until
 * every copy of its event is destroyed, through a shared latch. close() and dropEventsFor()
 * destroy the events they remove outside the lock, which is what releases waiting senders.
 */
#include "browser/doc/refresh_events.h"

#include <algorithm>

#include "browser/model/event.h"

namespace pellix {

// Shared by the copies of one sent event; when the last copy is destroyed, handled or
// not, the sender goes on.
class SentEventLatch {
public:
    explicit SentEventLatch(std::shared_ptr<ManualResetEvent> done) : done_(std::move(done)) {}
    // The latch lives in the event through a shared pointer, so done is set when the last copy
    // goes.
    ~SentEventLatch() { done_->set(); }

private:
    std::shared_ptr<ManualResetEvent> done_;
};

// Closing here releases any sender still waiting on a master error.
RefreshEventQueue::~RefreshEventQueue() { close(); }

void RefreshEventQueue::setWakeCallback(std::function<void()> wake)
{
    std::lock_guard guard(lock_);
    wake_ = std::move(wake);
}

void RefreshEventQueue::push(RefreshEvent event)
{
    std::function<void()> wake;
    {
        std::lock_guard guard(lock_);
        // After close the event is discarded. It is destroyed on return, which releases a latch it
        // carries.
        if (closed_)
            return;
        events_.push_back(std::move(event));
        wake = wake_;
    }
    ready_.notify_one();
    if (wake)
        wake();
}

EventNumber eventNumber(const RefreshEvent& event)
{
    return std::visit([](const auto& e) { return e.number; }, event);
}

const CQServerGroup* eventGroup(const RefreshEvent& event)
{
    return std::visit(
        [](const auto& e) -> const CQServerGroup* {
            // Events without a group member give nullptr, so dropEventsFor(nullptr) removes every
            // one of them, along with master errors that have no group.
            if constexpr (requires { e.group; })
                return e.group;
            else
                return nullptr;
        },
        event);
}

void RefreshEventQueue::postRequestDone(TreeItem& item, bool fromWorker) { push(RequestDoneEvent{&item, fromWorker}); }

void RefreshEventQueue::postAutoRefreshItem(std::uint64_t nodeId) { push(AutoRefreshItemEvent{nodeId}); }

void RefreshEventQueue::postTimerTick() { push(TimerTickEvent{}); }

void RefreshEventQueue::postStatusChanged()
{
    {
        std::lock_guard guard(lock_);
        // Later posts are dropped until the queued one is taken, so a burst of changes costs one
        // event.
        if (statusPending_ || closed_)
            return;
        statusPending_ = true;
    }
    push(StatusChangedEvent{});
}

void RefreshEventQueue::postRebuildDone(CQServerGroup& group, bool running) { push(RebuildDoneEvent{&group, running}); }

void RefreshEventQueue::postRebuildStatus(CQServerGroup& group, int code) { push(RebuildStatusEvent{&group, code}); }

void RefreshEventQueue::sendMasterError(const std::string& text, CQServerGroup* group)
{
    auto done = std::make_shared<ManualResetEvent>();
    // Dropped at once when the queue is closed, which releases the latch.
    push(MasterErrorEvent{group, text, std::make_shared<SentEventLatch>(done)});
    // A queue already closed drops the event at once, so this wait returns without the event being
    // handled.
    done->wait();
}

std::optional<RefreshEvent> RefreshEventQueue::take(std::chrono::milliseconds wait)
{
    std::unique_lock guard(lock_);
    // This returns nullopt once wait passes with the queue still empty.
    if (!ready_.wait_for(guard, wait, [this] { return !events_.empty(); }))
        return std::nullopt;
    RefreshEvent event = std::move(events_.front());
    events_.pop_front();
    if (std::holds_alternative<StatusChangedEvent>(event))
        statusPending_ = false;
    return event;
}

std::vector<RefreshEvent> RefreshEventQueue::takeAll()
{
    std::lock_guard guard(lock_);
    std::vector<RefreshEvent> all(std::make_move_iterator(events_.begin()), std::make_move_iterator(events_.end()));
    events_.clear();
    // Every queued event is taken here, including any pending status event, so the flag clears.
    statusPending_ = false;
    return all;
}

std::vector<RefreshEvent> RefreshEventQueue::takeRequestDone()
{
    std::lock_guard guard(lock_);
    std::vector<RefreshEvent> done;
    std::deque<RefreshEvent> rest;
    // Request-done events are taken out, and the others stay in their order; statusPending_ is
    // untouched because no status event is taken.
    for (auto& event : events_)
        (std::holds_alternative<RequestDoneEvent>(event) ? done.emplace_back(std::move(event))
                                                         : rest.emplace_back(std::move(event)));
    events_ = std::move(rest);
    return done;
}

void RefreshEventQueue::dropEventsFor(const CQServerGroup* group)
{
    std::deque<RefreshEvent> dropped;
    {
        std::lock_guard guard(lock_);
        std::deque<RefreshEvent> rest;
        for (auto& event : events_)
            (eventGroup(event) == group ? dropped.emplace_back(std::move(event)) : rest.emplace_back(std::move(event)));
        events_ = std::move(rest);
    }
    // Released here, outside the lock.
}

std::size_t RefreshEventQueue::size() const
{
    std::lock_guard guard(lock_);
    return events_.size();
}

void RefreshEventQueue::close()
{
    std::deque<RefreshEvent> dropped;
    {
        std::lock_guard guard(lock_);
        closed_ = true;
        // Swapping empties the queue under the lock without destroying anything, and the waiting
        // takers are woken after it.
        dropped.swap(events_);
    }
    ready_.notify_all();
    // dropped goes out of scope here, outside the lock, releasing any waiting sender.
}

bool RefreshEventQueue::closed() const
{
    std::lock_guard guard(lock_);
    return closed_;
}

}  // namespace pellix
