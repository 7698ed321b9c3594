#include "browser/net/master_query.h"

#include "browser/model/address_entry.h"
#include "browser/model/cq_server_group.h"
#include "browser/net/event_sink.h"
#include "browser/net/udp_engine.h"

namespace pellix {

MasterResult fetchMasterList(const AddressEntry& entry, int attempts, int waitMs)
{
    MasterResult result;
    result.errorText = "No response.";
    UdpEngine engine;  // one engine per master, so replies never mix with refreshes
    engine.setAttempts(attempts);
    engine.setWait(waitMs);
    if (!engine.open())
        return result;
    auto request = masterRequest();
    Datagram reply;
    if (engine.transact({entry.ip, entry.port}, request.data(), request.size(), reply)) {
        MasterReply list = decodeMasterReply(reply.bytes());
        result.ok = list.ok;
        if (list.ok) {
            result.errorText.clear();
            result.servers = std::move(list.servers);
        } else {
            result.errorText = std::move(list.errorText);
        }
    }
    engine.stop();
    return result;
}

std::string masterErrorMessage(const AddressEntry& entry, const std::string& errorText)
{
    return "Error getting master server list from " + addressEntryNumericText(entry) + ":\n\n" + errorText;
}

bool queryMaster(CQServerGroup& group, const AddressEntry& entry, EventSink* sink, std::string* errorText)
{
    MasterResult result = fetchMasterList(entry);
    if (!result.ok) {
        if (errorText)
            *errorText = result.errorText;
        if (sink)
            sink->sendMasterError(masterErrorMessage(entry, result.errorText));
        return false;
    }
    for (const auto& server : result.servers)
        group.addAddress(server.address, server.port, false, kQuakeWorld);
    return true;
}

}  // namespace pellix
