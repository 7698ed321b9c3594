#pragma once
// The document's sort state and the server and player sort requests that change it.
// The requests only decide column, direction and rule; applying them to the groups and
// servers is separate, so the views can re-sort what they show.
#include <optional>
#include <string>

namespace pellix {

class CQServerGroup;
class CQServer;

// Server sort columns as the commands and column clicks give them.
enum ServerSortColumn : int {
    kSortByName = 0,
    kSortByAddress = 1,
    kSortByMap = 2,
    kSortByPing = 3,
    kSortByPlayers = 4,
    kSortByMaxPlayers = 5,
    kSortByRule = 6,
    kSortByAddressName = 7,
};

enum PlayerSortColumn : int {
    kPlayerSortByName = 0,
    kPlayerSortByFrags = 1,
    kPlayerSortByTime = 2,
    kPlayerSortByAddress = 3,
};

// The rule the list's game column sorts by.
inline constexpr const char* kGameDirRule = "*gamedir";

struct SortState {
    int serverSortColumn = 3;  // saved in the document
    int playerSortColumn = 1;  // saved in the document
    int sortDirection = 1;     // +1 or -1, shared by servers and players; not saved
    std::string sortRule;      // for column 6
};

// Column, force and rule of a server sort request; rule is empty when none was given.
void requestServerSort(SortState& state, int column, bool force, const std::optional<std::string>& rule,
                       bool showAddresses);
void requestPlayerSort(SortState& state, int column, bool force);

// The name sort as the menu and the name column ask for it: by address when addresses
// are shown.
inline int nameSortColumn(bool showAddresses) { return showAddresses ? kSortByAddressName : kSortByName; }

// Copies the state into the group's sort fields and sorts its servers.
void sortGroup(CQServerGroup& group, const SortState& state);
// Copies the player column and direction into the server and sorts its players.
void sortServerPlayers(CQServer& server, const SortState& state);

}  // namespace pellix
