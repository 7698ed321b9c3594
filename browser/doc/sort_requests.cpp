/*
 * Turns sort requests into a column, a direction and a rule held in one shared SortState, then
 * copies that state into groups and servers and has them sort themselves.
 */
#include "browser/doc/sort_requests.h"

#include "browser/model/cq_server_group.h"

namespace pellix {

void requestServerSort(SortState& s, int column, bool force, const std::optional<std::string>& rule, bool showAddresses)
{
    // A new or forced column starts over: the players column sorts descending and every other
    // column ascending.
    if (column != s.serverSortColumn || force) {
        s.serverSortColumn = column;
        if (column == kSortByPlayers) {
            s.sortDirection = -1;  // most players first
            return;
        }
        // While addresses are shown, the name column is stored as the address-name sort.
        if (column == kSortByName && showAddresses)
            s.serverSortColumn = kSortByAddressName;
        s.sortDirection = 1;
        if (column == kSortByRule && rule)
            s.sortRule = *rule;
        return;
    }
    // Asking again for the rule column with a different rule restarts ascending on that rule
    // instead of flipping.
    if (column == kSortByRule && rule && *rule != s.sortRule) {
        s.sortDirection = 1;
        s.sortRule = *rule;
        return;
    }
    // The same column asked for again flips the direction, for example from +1 to -1.
    s.sortDirection = -s.sortDirection;
    if (column == kSortByRule && rule)
        s.sortRule = *rule;
}

void requestPlayerSort(SortState& s, int column, bool force)
{
    if (column != s.playerSortColumn || force) {
        s.playerSortColumn = column;
        // Frags and time start descending, so the highest come first.
        s.sortDirection = (column == kPlayerSortByFrags || column == kPlayerSortByTime) ? -1 : 1;
    } else {
        s.sortDirection = -s.sortDirection;
    }
}

void sortGroup(CQServerGroup& group, const SortState& state)
{
    group.sortColumn = state.serverSortColumn;
    group.sortDirection = state.sortDirection;
    group.sortRule = state.sortRule;
    group.sortServers();
}

void sortServerPlayers(CQServer& server, const SortState& state)
{
    server.playerSortColumn = state.playerSortColumn;
    server.playerSortDirection = state.sortDirection;
    server.sortPlayers();
}

}  // namespace pellix
