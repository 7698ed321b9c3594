#pragma once
// How networking code reaches the user interface: typed events posted to the interface
// thread. Every kind of event keeps a fixed number, the one traces and logs print.
#include <string>

namespace pellix {

class CQServerGroup;

enum class EventNumber : int {
    RequestDone = 0x465,      // completed refresh request
    AutoRefreshItem = 0x466,  // automatic refresh of one item
    TimerTick = 0x469,        // automatic-refresh tick
    RebuildStatus = 0x5BC,    // rebuild progress: status code, group
    RebuildDone = 0x5BD,      // rebuild finished
    MasterError = 0x5BE,      // master error text (sent: its sender waits)
    StatusChanged = 0x1000,   // refresh progress or the status line changed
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
