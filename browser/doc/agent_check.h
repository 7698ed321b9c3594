#pragma once
// The refresh workers' hook for the Tolvane agent check (the AgentCheck request flag). The agent
// client lives elsewhere; a worker makes one checker over its own engine when it starts
// and calls it for every request with the flag. Without a factory the check is skipped.
#include <functional>
#include <memory>

namespace pellix {

class CQServer;
class UdpEngine;

class AgentCheck {
public:
    virtual ~AgentCheck() = default;
    // Runs on the worker's thread: asks the agent on the server's host and records the
    // outcome for the document. A stop of the engine ends the exchange at once.
    virtual void checkServer(CQServer& server) = 0;
};

// Called on the interface thread when a worker starts; may return nullptr.
using AgentCheckFactory = std::function<std::unique_ptr<AgentCheck>(UdpEngine& engine)>;

}  // namespace pellix
