#pragma once
// Filters: after each query a server is kept, hidden until its group's nodes are built
// again, or deleted from its group, by its ping, its answer and its player count.
#include "browser/model/browser_settings.h"

namespace pellix {

class CQServer;
struct TreeItem;

struct FilterSettings {
    bool enableFilters = false;
    bool deleteBadResponse = true;  // excluded servers are deleted (true) or hidden
    bool doMaxPing = true;
    int maxPing = 1000;
    bool doNoResponse = true;
    bool noFullServers = false;
    bool noEmptyServer = false;
    bool noTooEmptyServers = false;
    int minPlayers = 1;
    bool noTooFullServers = false;
    int maxPlayers = 12;

    static FilterSettings from(const BrowserSettings& settings);
};

struct FilterResult {
    bool visible = true;
    bool deleteWhenHidden = false;
};

// The tests in order; the first exclusion decides.
FilterResult evaluateFilters(const CQServer& server, const FilterSettings& settings);
// Stores the result into the request's visible and deleteWhenHidden.
void applyFilters(TreeItem& item, const FilterSettings& settings);

}  // namespace pellix
