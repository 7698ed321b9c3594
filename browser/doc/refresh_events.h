#pragma once
// The typed events that worker, timer and rebuild threads send to the interface thread,
// kept in one queue. The interface drains it on its own thread (pellix-cli in a loop,
// the browser window when the wake callback tells it to) and hands each event to the
// document. Posting never blocks; the master error is sent: its sender waits until the
// event has been handled (or dropped, or the queue closed).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "browser/net/event_sink.h"

namespace pellix {

struct TreeItem;

class SentEventLatch;

// One struct per kind of event, each carrying only what its handler needs.
struct RequestDoneEvent {
    static constexpr EventNumber number = EventNumber::RequestDone;
    TreeItem* item = nullptr;
    bool fromWorker = false;  // false: completed by a stop, without a query
};
struct AutoRefreshItemEvent {
    static constexpr EventNumber number = EventNumber::AutoRefreshItem;
    std::uint64_t nodeId = 0;  // the node may be gone by the time this is handled
};
struct TimerTickEvent {
    static constexpr EventNumber number = EventNumber::TimerTick;
};
struct StatusChangedEvent {
    static constexpr EventNumber number = EventNumber::StatusChanged;
};
struct RebuildStatusEvent {
    static constexpr EventNumber number = EventNumber::RebuildStatus;
    CQServerGroup* group = nullptr;
    int code = 0;  // progress code, 0 reading, -1 error
};
struct RebuildDoneEvent {
    static constexpr EventNumber number = EventNumber::RebuildDone;
    CQServerGroup* group = nullptr;
    bool running = false;
};
struct MasterErrorEvent {
    static constexpr EventNumber number = EventNumber::MasterError;
    CQServerGroup* group = nullptr;  // null when no rebuild of a group sent it
    std::string text;
    std::shared_ptr<SentEventLatch> latch;  // released when the last copy goes
};

using RefreshEvent = std::variant<RequestDoneEvent, AutoRefreshItemEvent, TimerTickEvent, StatusChangedEvent,
                                  RebuildStatusEvent, RebuildDoneEvent, MasterErrorEvent>;

EventNumber eventNumber(const RefreshEvent& event);
// The group a rebuild event belongs to, or null.
const CQServerGroup* eventGroup(const RefreshEvent& event);

class RefreshEventQueue : public EventSink {
public:
    RefreshEventQueue() = default;
    ~RefreshEventQueue() override;
    RefreshEventQueue(const RefreshEventQueue&) = delete;
    RefreshEventQueue& operator=(const RefreshEventQueue&) = delete;

    // Called after each post from the posting thread (for example to wake a window loop).
    void setWakeCallback(std::function<void()> wake);

    void postRequestDone(TreeItem& item, bool fromWorker);
    void postAutoRefreshItem(std::uint64_t nodeId);
    void postTimerTick();
    // At most one is waiting at any time: the handler reads the current text.
    void postStatusChanged();
    void postRebuildDone(CQServerGroup& group, bool running);
    void postRebuildStatus(CQServerGroup& group, int code) override;
    void sendMasterError(const std::string& text) override { sendMasterError(text, nullptr); }
    // The same for a group's rebuild, so that dropEventsFor can release it.
    void sendMasterError(const std::string& text, CQServerGroup* group);

    // Interface side.
    std::optional<RefreshEvent> take(std::chrono::milliseconds wait);
    std::vector<RefreshEvent> takeAll();
    // Removes the completed-request events, leaving the others in order.
    std::vector<RefreshEvent> takeRequestDone();
    std::size_t size() const;
    // Removes the group's rebuild events (and releases a rebuild thread waiting on its
    // master error), for a group that leaves the document.
    void dropEventsFor(const CQServerGroup* group);

    // Drops what is queued, releases every sender and makes later sends return at once.
    void close();
    bool closed() const;

private:
    void push(RefreshEvent event);

    mutable std::mutex lock_;
    std::condition_variable ready_;
    std::deque<RefreshEvent> events_;
    bool statusPending_ = false;
    bool closed_ = false;
    std::function<void()> wake_;
};

}  // namespace pellix
