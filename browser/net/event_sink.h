#pragma once
// How networking code reaches the user interface: typed events instead of window
// messages. The numbers are those of the original messages, kept so the flow reads the
// same in both worlds.
#include <string>

namespace pellix {

class CQServerGroup;

enum EventNumber : int {
    kEventRequestDone = 0x465,      // completed refresh request
    kEventAutoRefreshItem = 0x466,  // automatic refresh of one item
    kEventTimerTick = 0x469,        // automatic-refresh tick
    kEventRebuildStatus = 0x5BC,    // rebuild progress: status code, group
    kEventRebuildDone = 0x5BD,      // rebuild finished
    kEventMasterError = 0x5BE,      // master error text (synchronous)
};

class EventSink {
public:
    virtual ~EventSink() = default;
    // Posted: the group's statusText changed (code = progress code, 0 reading, -1 error).
    virtual void postRebuildStatus(CQServerGroup& group, int code) = 0;
    // Sent: returns once the user has seen the text (the rebuild thread waits for it).
    virtual void sendMasterError(const std::string& text) = 0;
};

}  // namespace pellix
