#include "browser/model/server_sort.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "browser/model/cq_server_group.h"
#include "browser/model/text_compare.h"

namespace pellix {

namespace {

// What the comparison reads from a server, taken once under the server's lock so that a
// sort never races a refresh writing the same server.
struct SortKey {
    const CQServer* server = nullptr;
    bool responded = false;
    bool pending = false;
    int players = 0;
    int maxPlayers = 0;
    std::uint32_t ping = 0;
    std::string name, sortAddress, map;
    bool hasRule = false;
    std::string ruleValue;
};

SortKey makeKey(const CQServer& s, const ServerSortSpec& sortBy)
{
    SortKey k;
    k.server = &s;
    k.responded = s.responded;
    k.pending = s.refreshPending;
    k.players = s.players;
    k.maxPlayers = s.maxPlayers;
    k.ping = static_cast<std::uint32_t>(s.ping.load());
    std::lock_guard guard(s.lock);
    switch (sortBy.column) {
    case 0:
        k.name = s.name;
        break;
    case 1:
        k.sortAddress = s.sortAddress;
        break;
    case 2:
        k.map = s.map;
        break;
    case 6:
        if (const std::string* v = s.rules.find(sortBy.rule)) {
            k.hasRule = true;
            k.ruleValue = *v;
        }
        break;
    case 7:
        k.sortAddress = s.sortAddress;
        k.name = s.name;
        break;
    default:
        break;
    }
    return k;
}

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Leading decimal digits, saturated so that long digit runs still order sensibly.
long long leadingNumber(const std::string& s)
{
    long long v = 0;
    for (char c : s) {
        if (!isDigit(c))
            break;
        v = std::min(v * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return v;
}

int compareRuleValues(const SortKey& a, const SortKey& b)
{
    const std::string& x = a.ruleValue;
    const std::string& y = b.ruleValue;
    if (!x.empty() && !y.empty() && isDigit(x[0]) && isDigit(y[0]))
        return sign(leadingNumber(x) - leadingNumber(y));
    return compareNoCase(x, y);
}

int compareKeys(const SortKey& a, const SortKey& b, const ServerSortSpec& sortBy)
{
    if (!a.responded && !b.responded && a.pending != b.pending)
        return a.pending ? -1 : 1;
    if (a.responded != b.responded)
        return a.responded ? -1 : 1;
    const int dir = sortBy.direction;
    switch (sortBy.column) {
    case 0:
        return sign(compareNoCase(a.name, b.name)) * dir;
    case 1:
        return sign(compareNoCase(a.sortAddress, b.sortAddress)) * dir;
    case 2:
        return sign(compareNoCase(a.map, b.map)) * dir;
    case 4:
        return sign(static_cast<long long>(a.players) - b.players) * dir;
    case 5:
        return sign(static_cast<long long>(a.maxPlayers) - b.maxPlayers) * dir;
    case 6:
        // Presence of the rule ranks first and ignores the direction.
        if (a.hasRule != b.hasRule)
            return a.hasRule ? -1 : 1;
        return compareRuleValues(a, b) * dir;
    case 7: {
        const int c = compareNoCase(a.sortAddress, b.sortAddress);
        return sign(c != 0 ? c : compareNoCase(a.name, b.name)) * dir;
    }
    default:
        return sign(static_cast<long long>(a.ping) - static_cast<long long>(b.ping)) * dir;
    }
}

}  // namespace

int compareServers(const CQServer& a, const CQServer& b, const ServerSortSpec& sortBy)
{
    return compareKeys(makeKey(a, sortBy), makeKey(b, sortBy), sortBy);
}

void CQServerGroup::sortServers()
{
    if (servers.size() < 2)
        return;
    const ServerSortSpec sortBy{sortColumn, sortDirection, sortRule};
    std::vector<SortKey> keys;
    keys.reserve(servers.size());
    for (const auto& s : servers)
        keys.push_back(makeKey(*s, sortBy));
    // A stable sort: ties keep their order, and it stays well behaved whatever the keys.
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return compareKeys(keys[x], keys[y], sortBy) < 0; });
    ServerList sorted;
    sorted.reserve(servers.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(servers[i]));
    servers = std::move(sorted);
}

}  // namespace pellix
