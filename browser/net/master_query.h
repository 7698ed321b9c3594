#pragma once
// Asks one QuakeWorld master for its server addresses and adds them to a group.
#include <string>
#include <vector>

#include "browser/net/master_protocol.h"

namespace pellix {

class CQServerGroup;
class EventSink;
struct AddressEntry;

constexpr int kMasterAttempts = 2;
constexpr int kMasterWaitMs = 1500;

struct MasterResult {
    bool ok = false;
    std::vector<platform::Ipv4Endpoint> servers;  // as the master listed them
    std::string errorText;                        // "No response." or what the master said
};

// The exchange alone, on an engine of its own (also used by pellix-cli).
MasterResult fetchMasterList(const AddressEntry& entry, int attempts = kMasterAttempts, int waitMs = kMasterWaitMs);

// "Error getting master server list from %s:\n\n%s" with the master's address.
std::string masterErrorMessage(const AddressEntry& entry, const std::string& errorText);

// Adds every listed address as a QuakeWorld server (not remembered); on failure sends
// the error text to sink (when given) and stores it in errorText (when given) before
// returning false.
bool queryMaster(CQServerGroup& group, const AddressEntry& entry, EventSink* sink, std::string* errorText = nullptr);

}  // namespace pellix
