#pragma once
// Asks one master for its server addresses and adds them to a group. A master named by
// host is resolved here, on the calling (rebuild) thread, and every address the name
// resolves to is asked.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/net/master_protocol.h"

namespace pellix {

class CQServerGroup;
class EventSink;
struct AddressEntry;

constexpr int kMasterAttempts = 2;
constexpr int kMasterWaitMs = 1500;
// The largest datagram a master may send (the largest UDP payload).
constexpr std::size_t kMaxMasterDatagram = 65536;
// Once a master's reply began, its further datagrams are taken until the send's wait
// ends or none came for this long.
constexpr int kMasterQuietMs = 500;

// Every IPv4 address of a host name; empty when it does not resolve.
using HostResolver = std::function<std::vector<std::uint32_t>(std::string_view host)>;

// The error text of a master whose host name did not resolve.
inline constexpr const char* kMasterNotResolved = "The master's host name could not be resolved.";
// A master that answered with no server at all: a failed source of a rebuild.
inline constexpr const char* kMasterListedNothing = "The master lists no servers.";

struct MasterResult {
    bool ok = false;
    bool resolveFailed = false;                   // the host name gave no address
    std::vector<platform::Ipv4Endpoint> servers;  // as the masters listed them
    std::string errorText;                        // "No response.", what the master said, or kMasterNotResolved
};

struct MasterAsk {
    MasterKind kind = MasterKind::QuakeWorld;
    int attempts = kMasterAttempts;
    int waitMs = kMasterWaitMs;
    HostResolver resolve;  // empty: the system's resolver
};

// The exchange alone, on a socket of its own (also used by pellix-cli).
MasterResult fetchMasterList(const AddressEntry& entry, const MasterAsk& ask);
MasterResult fetchMasterList(const AddressEntry& entry, int attempts = kMasterAttempts, int waitMs = kMasterWaitMs);

// "Error getting master server list from %s:\n\n%s" with the master as typed.
std::string masterErrorMessage(const AddressEntry& entry, const std::string& errorText);

// Adds every listed address as a server of the kind the master lists (not remembered);
// on failure sends the error text to sink (when given) and stores it in errorText (when
// given) before returning false.
bool queryMaster(CQServerGroup& group, const AddressEntry& entry, EventSink* sink, std::string* errorText = nullptr,
                 int gameKind = 1, const HostResolver& resolve = {}, std::size_t* listed = nullptr);

}  // namespace pellix
