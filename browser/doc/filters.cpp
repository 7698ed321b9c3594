#include "browser/doc/filters.h"

#include "browser/model/cq_server.h"
#include "browser/doc/tree_item.h"

namespace pellix {

FilterSettings FilterSettings::from(const BrowserSettings& s)
{
    FilterSettings f;
    f.enableFilters = s.enableFilters;
    f.deleteBadResponse = s.deleteBadResponse;
    f.doMaxPing = s.doMaxPing;
    f.maxPing = s.maxPing;
    f.doNoResponse = s.doNoResponse;
    f.noFullServers = s.noFullServers;
    f.noEmptyServer = s.noEmptyServer;
    f.noTooEmptyServers = s.noTooEmptyServers;
    f.minPlayers = s.minPlayers;
    f.noTooFullServers = s.noTooFullServers;
    f.maxPlayers = s.maxPlayers;
    return f;
}

FilterResult evaluateFilters(const CQServer& server, const FilterSettings& f)
{
    if (!f.enableFilters)
        return {};
    const int ping = server.ping;
    const int players = server.players;
    const int maxPlayers = server.maxPlayers;
    const bool excluded = (f.doMaxPing && ping > f.maxPing && ping != kNoResponsePing) ||
                          (f.doNoResponse && ping == kNoResponsePing) || (f.noFullServers && players == maxPlayers) ||
                          (f.noEmptyServer && players == 0) || (f.noTooEmptyServers && players < f.minPlayers) ||
                          (f.noTooFullServers && players > f.maxPlayers);
    if (!excluded)
        return {};
    return {false, f.deleteBadResponse};
}

void applyFilters(TreeItem& item, const FilterSettings& settings)
{
    const FilterResult result = item.server ? evaluateFilters(*item.server, settings) : FilterResult{};
    item.visible = result.visible;
    item.deleteWhenHidden = result.deleteWhenHidden;
}

}  // namespace pellix
