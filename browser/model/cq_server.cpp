#include "browser/model/cq_server.h"

#include <algorithm>

#include "browser/model/ipv4.h"

namespace pellix {

std::uint16_t Ipv4SocketAddress::hostPort() const { return netToHost16(port); }

CQServer::CQServer() : CQServer(0, defaultQueryPort(kQuake), kQuake) {}

CQServer::CQServer(std::uint32_t ip, std::uint16_t port, int kind) : kind(kind) { setAddress(ip, port); }

void CQServer::setAddress(std::uint32_t ip, std::uint16_t port)
{
    addressKind = kAddressKindIpv4;
    address = Ipv4SocketAddress{2, hostToNet16(port), ip, {}};
    agentAddress = Ipv4SocketAddress{2, hostToNet16(kAgentPort), ip, {}};
    std::lock_guard guard(lock);
    addressText = formatIp(ip);
    sortAddress = formatIpPadded(ip);
}

bool CQServer::sameServer(const CQServer& other) const
{
    return addressKind == kAddressKindIpv4 && address.ip == other.address.ip && address.port == other.address.port &&
           kind == other.kind;
}

void CQServer::markNoResponse()
{
    responded = false;
    refreshPending = false;
    complete = true;
    players = 0;
    maxPlayers = 0;
    std::lock_guard guard(lock);
    if (name.empty() || name == "Unknown")
        name = "No Response";
    playerList.clear();
}

void CQServer::clearPlayers()
{
    std::lock_guard guard(lock);
    playerList.clear();
}

std::string CQServer::addressLabel(bool showPort, bool padded) const
{
    std::string label = padded ? formatIpPadded(address.ip) : formatIp(address.ip);
    if (showPort)
        label += ':' + std::to_string(address.hostPort());
    return label;
}

std::string CQServer::treeLabel(bool showAddresses, bool showPorts) const
{
    std::lock_guard guard(lock);
    if (!showAddresses)
        return name;
    std::string label = addressLabel(showPorts, true);
    if (!name.empty())
        label += " - " + name;
    return label;
}

void CQServer::copyQueryResults(const CQServer& other)
{
    if (&other == this)
        return;
    ping = other.ping.load();
    responded = other.responded.load();
    complete = other.complete.load();
    refreshPending = other.refreshPending.load();
    kind = other.kind;
    agentState = other.agentState.load();
    players = other.players.load();
    maxPlayers = other.maxPlayers.load();
    protocolVersion = other.protocolVersion.load();
    addressKind = other.addressKind;
    std::scoped_lock guard(lock, other.lock);
    // A query clears the address's zero bytes under the lock (game_query.cpp).
    address = other.address;
    agentAddress = other.agentAddress;
    addressText = other.addressText;
    sortAddress = other.sortAddress;
    name = other.name;
    map = other.map;
}

void CQServer::sortPlayers()
{
    std::lock_guard guard(lock);
    const int column = playerSortColumn;
    const int direction = playerSortDirection;
    // Stable, like the adjacent-swap sort it stands for: equal players never swap.
    std::stable_sort(playerList.begin(), playerList.end(),
                     [&](const std::unique_ptr<CQPlayer>& a, const std::unique_ptr<CQPlayer>& b) {
                         return comparePlayers(*a, *b, column) * direction < 0;
                     });
}

}  // namespace pellix
