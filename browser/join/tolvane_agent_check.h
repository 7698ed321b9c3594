#pragma once
// The refresh workers' agent check (the AgentCheck request flag): each worker gets a client of its
// own over its engine, and the outcome goes into the document's host records, whose
// sink redraws the host's servers. The worker itself shows the status text.
#include <cstdint>

#include "browser/join/tolvane_client.h"
#include "browser/join/tolvane_hosts.h"
#include "browser/doc/agent_check.h"

namespace pellix {

class TolvaneAgentCheck : public AgentCheck {
public:
    TolvaneAgentCheck(UdpEngine& engine, TolvaneHostRecords& hosts, std::uint16_t agentPort = kAgentPort);
    void checkServer(CQServer& server) override;

private:
    TolvaneClient client_;
    TolvaneHostRecords& hosts_;
};

// For PellixDocCore::setAgentCheckFactory. The records must outlive the workers.
AgentCheckFactory MakeTolvaneAgentCheckFactory(TolvaneHostRecords& hosts, std::uint16_t agentPort = kAgentPort);

}  // namespace pellix
