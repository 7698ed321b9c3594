#include "browser/net/master_query.h"

#include <chrono>

#include "browser/model/address_entry.h"
#include "browser/model/cq_server_group.h"
#include "browser/model/default_sources.h"
#include "browser/model/game_kind.h"
#include "browser/net/event_sink.h"
#include "platform/resolve.h"

namespace pellix {

namespace {

using Clock = std::chrono::steady_clock;

enum class Outcome { List, Other, Silent };

// One address of a master: the request, sent up to `attempts` times, and every datagram of
// the reply that comes within the wait.
Outcome askAddress(platform::UdpSocket& socket, const platform::Ipv4Endpoint& to, const MasterAsk& ask,
                   const std::vector<std::uint8_t>& request, std::vector<std::uint8_t>& buffer, MasterResult& result)
{
    for (int attempt = 0; attempt < std::max(1, ask.attempts); ++attempt) {
        if (!socket.sendTo(to, request.data(), request.size()))
            return Outcome::Silent;
        const auto waitEnd = Clock::now() + std::chrono::milliseconds(ask.waitMs);
        bool listed = false;
        auto end = waitEnd;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                break;
            std::size_t length = 0;
            platform::Ipv4Endpoint from;
            const auto status = socket.receive(buffer.data(), buffer.size(), length, from, int(left));
            if (status != platform::UdpSocket::Status::Ok)
                break;
            if (from != to)
                continue;
            MasterReply reply = decodeMasterReply(ask.kind, Bytes(buffer.data(), length));
            if (!reply.ok) {
                if (listed)
                    continue;  // a stray datagram after the list
                result.errorText = std::move(reply.errorText);
                return Outcome::Other;
            }
            listed = true;
            result.servers.insert(result.servers.end(), reply.servers.begin(), reply.servers.end());
            end = std::min(waitEnd, Clock::now() + std::chrono::milliseconds(kMasterQuietMs));
        }
        if (listed)
            return Outcome::List;
    }
    return Outcome::Silent;
}

}  // namespace

MasterResult fetchMasterList(const AddressEntry& entry, const MasterAsk& ask)
{
    MasterResult result;
    result.errorText = "No response.";
    std::vector<std::uint32_t> addresses;
    if (entry.host.empty()) {
        addresses.push_back(entry.ip);
    } else {
        addresses = ask.resolve ? ask.resolve(entry.host) : platform::resolveIpv4All(entry.host);
        if (addresses.empty()) {
            result.resolveFailed = true;
            result.errorText = kMasterNotResolved;
            return result;
        }
    }
    platform::UdpSocket socket;  // one socket per master, so replies never mix with refreshes
    if (!socket.open())
        return result;
    std::vector<std::uint8_t> buffer(kMaxMasterDatagram);
    const auto request = masterRequest(ask.kind, kGetserversGame, kGetserversProtocol);
    std::string firstError;
    for (std::uint32_t ip : addresses) {
        MasterResult one;
        one.errorText = "No response.";
        const Outcome outcome = askAddress(socket, {ip, entry.port}, ask, request, buffer, one);
        if (outcome == Outcome::List) {
            result.ok = true;
            result.servers.insert(result.servers.end(), one.servers.begin(), one.servers.end());
        } else if (firstError.empty() || outcome == Outcome::Other) {
            firstError = one.errorText;
        }
    }
    socket.close();
    if (result.ok)
        result.errorText.clear();
    else
        result.errorText = firstError.empty() ? std::string("No response.") : firstError;
    return result;
}

MasterResult fetchMasterList(const AddressEntry& entry, int attempts, int waitMs)
{
    MasterAsk ask;
    ask.attempts = attempts;
    ask.waitMs = waitMs;
    return fetchMasterList(entry, ask);
}

std::string masterErrorMessage(const AddressEntry& entry, const std::string& errorText)
{
    return "Error getting master server list from " + masterAddressText(entry) + ":\n\n" + errorText;
}

bool queryMaster(CQServerGroup& group, const AddressEntry& entry, EventSink* sink, std::string* errorText, int gameKind,
                 const HostResolver& resolve, std::size_t* listed)
{
    MasterAsk ask;
    ask.kind = masterKindOf(gameKind);
    ask.resolve = resolve;
    MasterResult result = fetchMasterList(entry, ask);
    if (!result.ok) {
        if (errorText)
            *errorText = result.errorText;
        if (sink)
            sink->sendMasterError(masterErrorMessage(entry, result.errorText));
        return false;
    }
    for (const auto& server : result.servers)
        group.addAddress(server.address, server.port, false, gameKind);
    if (listed)
        *listed = result.servers.size();
    return true;
}

}  // namespace pellix
