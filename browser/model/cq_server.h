#pragma once
// One game server and what its last query returned.
//
// Threads: refresh workers write a server from their own threads. The scalar results
// (ping, flags, counts) are atomics and may be read at any time. `lock` guards the
// rules, the player list and the texts a refresh rewrites (`name`, `map`,
// `addressText`): writers on worker threads hold it, and so do readers on other threads.
// `doneEvent` is the only cross-thread signal.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/model/cq_player.h"
#include "browser/model/event.h"
#include "browser/model/game_kind.h"
#include "browser/model/rule_map.h"
#include "browser/model/server_prefs.h"

namespace pellix {

// An IPv4 socket address laid out as the system's: family 2, port and address in
// network byte order, eight zero bytes (cleared again before each query).
struct Ipv4SocketAddress {
    std::uint16_t family = 2;
    std::uint16_t port = 0;  // network byte order
    std::uint32_t ip = 0;    // network byte order
    std::array<std::uint8_t, 8> zero{};

    std::uint16_t hostPort() const;
    friend bool operator==(const Ipv4SocketAddress&, const Ipv4SocketAddress&) = default;
};

inline constexpr int kAddressKindIpv4 = 2;

class CQServer {
public:
    using PlayerList = std::vector<std::unique_ptr<CQPlayer>>;

    // The loader's server: 0.0.0.0:26000, Quake.
    CQServer();
    // ip in network byte order, port in host byte order.
    CQServer(std::uint32_t ip, std::uint16_t port, int kind);
    CQServer(const CQServer&) = delete;
    CQServer& operator=(const CQServer&) = delete;

    // Points both socket addresses at ip (the agent at port 27777) and recomputes the
    // address texts; the server then has an IPv4 address (addressKind 2).
    void setAddress(std::uint32_t ip, std::uint16_t port);
    std::uint32_t ip() const { return address.ip; }
    std::uint16_t port() const { return address.hostPort(); }

    // Same IPv4 address, port and kind (and this server has an address at all).
    bool sameServer(const CQServer& other) const;

    // After a failed query: an unknown name becomes "No Response", counts and players go.
    void markNoResponse();
    void clearPlayers();

    // "%d.%d.%d.%d" or "%03d.%03d.%03d.%03d", with ":%d" and the port when showPort.
    std::string addressLabel(bool showPort, bool padded) const;
    // The tree's label: padded address (and port) " - " name, or the name alone.
    std::string treeLabel(bool showAddresses, bool showPorts) const;

    // Copies what a query produced (for the agent pages and the kick path).
    void copyQueryResults(const CQServer& other);

    // Sorts playerList by playerSortColumn times playerSortDirection; ties keep their
    // order. Takes `lock`.
    void sortPlayers();

    std::atomic<int> ping{kNoResponsePing};  // ms of the last answered query; 9999: none
    ManualResetEvent doneEvent;              // set when a queued refresh has finished
    std::atomic<bool> responded{false};
    std::atomic<bool> refreshPending{false};
    std::atomic<bool> queried{false};
    // False when the last answered query ran out of time or tries before every rule and
    // player came: what came is kept and shown, marked as incomplete.
    std::atomic<bool> complete{true};
    // A server that drops requests sent too soon after the last one it answered (a flood
    // window): the steady-clock time (ns since the clock's epoch) before which the next
    // counted request would be dropped; 0 when the server showed no such window.
    std::atomic<std::int64_t> floodQuietUntilNs{0};
    int kind = kQuake;
    Ipv4SocketAddress address;
    Ipv4SocketAddress agentAddress;
    std::atomic<int> agentState{0};
    std::string addressText;  // "%d.%d.%d.%d"
    std::string sortAddress;  // "%03d.%03d.%03d.%03d": text order is numeric order
    std::string name = "Unknown";
    std::string map;
    std::string hostName;  // DNS name the server was entered under
    std::atomic<int> players{0};
    std::atomic<int> maxPlayers{0};
    std::atomic<int> protocolVersion{0};  // Quake/Hexen II protocol byte
    int addressKind = kAddressKindIpv4;   // anything else: no address (old documents)
    mutable std::mutex lock;
    // The preference texts as last read from the settings store; empty until a page
    // loads them (joins read the store afresh, so most servers never need a copy).
    std::unique_ptr<ServerPrefs> prefs;
    RuleMap rules;
    PlayerList playerList;
    int playerSortColumn = 0;
    int playerSortDirection = 1;
};

}  // namespace pellix
