/*
 * Holds the window's command table (menu text, shortcuts, status tips, checkability), the five
 * right-click menus as flat entry arrays, and the rules that turn a CommandState into enable and
 * check flags. findCommand scans the table linearly, and commandUi looks an id up there first,
 * then applies a per-command rule, falling back to enabled and unchecked. Context menus are flat:
 * SubmenuBegin and SubmenuEnd entries bracket the nested items, so every submenu opened must be
 * closed later in the same array. None of this touches Qt, so the frame builds actions from these
 * tables and refreshes them by calling commandUi.
 */
#include "browser/ui/commands.h"

#include <array>

#include "browser/doc/sort_requests.h"
#include "browser/model/game_kind.h"

namespace pellix::ui {

namespace {

// Entries are handed out by commandTable() in this order. The text field shows the accelerator
// after a tab only for display, while shortcuts lists every key sequence for the command separated
// by "; ", e.g. EditCut takes both Ctrl+X and Shift+Del. The fifth flag marks items that carry a
// check mark, and it must agree with the commands whose rule in commandUi sets checked.
constexpr std::array kCommands{
    CommandInfo{Command::FileNew, "&New\tCtrl+N", "Ctrl+N", "Create a new server list", false, false},
    CommandInfo{Command::FileOpen, "&Open...\tCtrl+O", "Ctrl+O", "Open a server list", false, false},
    CommandInfo{Command::FileSave, "&Save\tCtrl+S", "Ctrl+S", "Save the server list", false, false},
    CommandInfo{Command::FileSaveAs, "Save &As...", "", "Save the server list under a new name", false, false},
    CommandInfo{Command::Properties, "Properties", "Alt+Return", "Show the properties of the selection", false, false},
    CommandInfo{Command::FileExit, "E&xit", "", "Quit Pellix", false, false},
    CommandInfo{Command::EditCut, "Cu&t\tCtrl+X", "Ctrl+X; Shift+Del", "Cut the selection to the clipboard", false,
                false},
    CommandInfo{Command::EditCopy, "&Copy\tCtrl+C", "Ctrl+C; Ctrl+Ins", "Copy the selection to the clipboard", false,
                false},
    CommandInfo{Command::EditPaste, "&Paste\tCtrl+V", "Ctrl+V; Shift+Ins", "Paste servers or groups", false, false},
    CommandInfo{Command::EditFind, "&Find...\tCtrl+F", "Ctrl+F; Alt+F3", "Find a server or player", false, false},
    CommandInfo{Command::FindNext, "Find Next\tF3", "F3", "Find the next match", false, false},
    CommandInfo{Command::InsertGroup, "Insert &Game Server Group", "", "Add a new group of servers", false, false},
    CommandInfo{Command::InsertServer, "Insert Game &Server\tIns", "Ins", "Add a server to the group", false, false},
    CommandInfo{Command::DeleteItem, "&Delete current item\tDel", "Del", "Delete the selection", false, false},
    CommandInfo{Command::ViewPellixToolbar, "&Pellix Toolbar", "", "Show or hide the Pellix toolbar", true, false},
    CommandInfo{Command::ViewTolvaneToolbar, "&Tolvane Toolbar", "", "Show or hide the Tolvane toolbar", true, false},
    CommandInfo{Command::ViewStatusBar, "&Status Bar", "", "Show or hide the status bar", true, false},
    CommandInfo{Command::WindowSplit, "S&plit", "", "Move the splitter bars with the keyboard", false, false},
    CommandInfo{Command::ViewDescriptionBars, "&Description Bars", "", "Show or hide the description bars", true,
                false},
    CommandInfo{Command::ArrangeByName, "by Name", "", "Sort servers by name", true, false},
    CommandInfo{Command::ArrangeByPlayers, "by Current Players", "", "Sort servers by players", true, false},
    CommandInfo{Command::ArrangeByMaxPlayers, "by Possible Players", "", "Sort servers by possible players", true,
                false},
    CommandInfo{Command::ArrangeByPing, "by Ping Times", "", "Sort servers by ping", true, false},
    CommandInfo{Command::ArrangePlayersByFrags, "by Frags", "", "Sort players by frags", true, false},
    CommandInfo{Command::ArrangePlayersByName, "by Name", "", "Sort players by name", true, false},
    CommandInfo{Command::ShowAddresses, "Show Server &Addresses", "", "Show server addresses", true, false},
    CommandInfo{Command::ShowPorts, "Show Server &Ports", "", "Show server ports", true, false},
    CommandInfo{Command::ShowRulesWindow, "Show Server Properties &Window", "", "Show or hide the rules pane", true,
                false},
    CommandInfo{Command::JoinGame, "&Join Game\tCtrl + J", "Ctrl+J", "Join the selected server", false, false},
    CommandInfo{Command::ObserveGame, "&Observe Game", "", "Observe the selected server", false, false},
    CommandInfo{Command::UsePlayerProfiles, "Use Player Profiles", "", "Use player profiles when joining", true, false},
    CommandInfo{Command::PlayerProfiles, "Player P&rofiles...", "", "Edit the player profiles", false, false},
    CommandInfo{Command::GeneralSettings, "&General Settings...", "", "Change Pellix's settings", false, false},
    CommandInfo{Command::EnableFilters, "&Enable Filters", "", "Filter servers at their next refresh", true, false},
    CommandInfo{Command::CheckAgent, "&Check Server for Tolvane Agent", "", "Look for a Tolvane agent", false, false},
    CommandInfo{Command::AgentLogon, "&Logon to Tolvane Agent...", "", "Log on to the server's agent", true, false},
    CommandInfo{Command::AgentLogoff, "Lo&goff from Tolvane Agent", "", "Log off from the server's agent", true, false},
    CommandInfo{Command::ManageServer, "&Manage Server via Tolvane...", "", "Manage the server", false, false},
    CommandInfo{Command::KickPlayer, "&Kick Selected Player", "", "Kick the selected player", false, false},
    CommandInfo{Command::RebuildGroup, "&Rebuild Group's Server List", "Alt+B", "Rebuild the group from its sources",
                false, false},
    CommandInfo{Command::StopRebuild, "&Stop Group Rebuild", "", "Stop the group's rebuild", false, false},
    CommandInfo{Command::RefreshSelection, "Refresh &Current Selection", "", "Refresh the selection", false, false},
    CommandInfo{Command::RefreshServer, "Re&fresh Server", "", "Refresh the selected server", false, false},
    CommandInfo{Command::RefreshGroup, "Refresh Ser&vers in Group", "", "Refresh every server of the group", false,
                false},
    CommandInfo{Command::StopRefreshing, "S&top Refreshing", "", "Stop refreshing", false, false},
    CommandInfo{Command::ManualRefresh, "&Manual Refresh", "", "Refresh only when asked", true, false},
    CommandInfo{Command::AutoGroupRefresh, "Auto &Group Refresh", "", "Refresh the group again and again", true, false},
    CommandInfo{Command::AutoServerRefresh, "&Auto Server Refresh", "", "Refresh the server again and again", true,
                false},
    CommandInfo{Command::AutoRefreshSelected, "Automatic refresh selected items", "",
                "Refresh the selection again "
                "and again",
                true, false},
    CommandInfo{Command::StopOperation, "Stop current operation", "", "Stop refreshing and rebuilding", false, false},
    CommandInfo{Command::RefreshServerNode, "Refresh &Server", "", "Refresh the server", false, false},
    CommandInfo{Command::GroupRebuildOptions, "Group Rebuild Options...", "", "Edit the group's sources", false, false},
    CommandInfo{Command::ServerProperties, "Properties", "", "Show the server's properties", false, false},
    CommandInfo{Command::PlayerProperties, "&Properties", "", "Show the player's properties", false, false},
    CommandInfo{Command::About, "&About Pellix...", "", "Show the program's version", false, false},
    CommandInfo{Command::NextPane, "Next Pane", "F6", "Go to the next pane", false, false},
    CommandInfo{Command::PreviousPane, "Previous Pane", "Shift+F6", "Go to the previous pane", false, false},
};

using E = ContextEntry;
// A null text makes the entry use the command table's menu text; a non-null text overrides it for
// this menu only.
constexpr E item(Command id, const char* text = nullptr) { return {E::Item, id, text}; }
constexpr E separator() { return {E::Separator, Command::FileNew, nullptr}; }
// The title travels in text, and each submenu() needs a matching end() later in the same array.
constexpr E submenu(const char* title) { return {E::SubmenuBegin, Command::FileNew, title}; }
constexpr E end() { return {E::SubmenuEnd, Command::FileNew, nullptr}; }

// Each macro expands to a comma-separated run of entries, so it can be dropped into any of the
// braced arrays below.
#define PELLIX_ARRANGE_PLAYERS                                                                                         \
    submenu("Arrange Players"), item(Command::ArrangePlayersByFrags), item(Command::ArrangePlayersByName), end()
#define PELLIX_ARRANGE_SERVERS                                                                                         \
    submenu("Arrange Servers"), item(Command::ArrangeByName), item(Command::ArrangeByPlayers),                         \
        item(Command::ArrangeByMaxPlayers), item(Command::ArrangeByPing), end()
#define PELLIX_REFRESH_OPTIONS                                                                                         \
    submenu("Refresh &Options"), item(Command::ManualRefresh), item(Command::AutoGroupRefresh),                        \
        item(Command::AutoServerRefresh), end()
// Unlike the other three macros, this one leaves its submenu open: each menu that uses it must
// follow with end(), which lets a menu add items, such as KickPlayer, inside the Tolvane submenu
// before closing it.
#define PELLIX_TOLVANE_OPTIONS                                                                                         \
    submenu("Tolvane Options"), item(Command::CheckAgent), item(Command::AgentLogon), item(Command::AgentLogoff),      \
        item(Command::ManageServer)

// The CommandLines entry marks where the window inserts the game's command lines; the end() after
// PELLIX_TOLVANE_OPTIONS closes the Tolvane submenu, so Properties sits at the top level.
constexpr std::array kServerMenu{
    item(Command::JoinGame),
    item(Command::ObserveGame),
    E{E::CommandLines, Command::FileNew, "Command Lines"},
    separator(),
    item(Command::RefreshServerNode, "Refresh &Server"),
    PELLIX_ARRANGE_PLAYERS,
    separator(),
    item(Command::UsePlayerProfiles),
    item(Command::PlayerProfiles),
    item(Command::GeneralSettings),
    PELLIX_REFRESH_OPTIONS,
    PELLIX_TOLVANE_OPTIONS,
    end(),
    separator(),
    item(Command::ServerProperties, "Properties"),
};

// KickPlayer appears twice here: once inside the Tolvane submenu, before its end(), and once at
// the top level with its own text.
constexpr std::array kPlayerMenu{
    item(Command::RefreshServerNode, "Refresh &Server"),
    PELLIX_ARRANGE_PLAYERS,
    separator(),
    PELLIX_TOLVANE_OPTIONS,
    item(Command::KickPlayer),
    end(),
    item(Command::KickPlayer, "&Kick Selected Player"),
    separator(),
    item(Command::PlayerProperties, "&Properties"),
};

constexpr std::array kGroupMenu{
    item(Command::RefreshGroup),
    item(Command::RebuildGroup),
    item(Command::StopRebuild),
    PELLIX_ARRANGE_SERVERS,
    separator(),
    item(Command::InsertServer),
    item(Command::InsertGroup),
    item(Command::DeleteItem, "&Delete Group"),
    separator(),
    item(Command::Properties, "Properties"),
};

// The player node's menu keeps only the refresh, player-sort and Tolvane parts of the player menu,
// so its trailing end() closes the Tolvane submenu.
constexpr std::array kPlayerNodeMenu{
    item(Command::RefreshServerNode, "Refresh &Server"),
    PELLIX_ARRANGE_PLAYERS,
    separator(),
    PELLIX_TOLVANE_OPTIONS,
    end(),
};

// This menu has no Tolvane submenu, so the submenus opened by the two macros are already balanced
// and no extra end() is needed.
constexpr std::array kListSpaceMenu{
    item(Command::RefreshGroup, "&Refresh Group"),
    item(Command::RebuildGroup, "Re&build Group"),
    item(Command::GroupRebuildOptions, "Group Rebuild Options..."),
    PELLIX_ARRANGE_SERVERS,
    separator(),
    item(Command::UsePlayerProfiles),
    item(Command::PlayerProfiles),
    item(Command::GeneralSettings, "&General Pellix Settings..."),
    PELLIX_REFRESH_OPTIONS,
};

#undef PELLIX_ARRANGE_PLAYERS
#undef PELLIX_ARRANGE_SERVERS
#undef PELLIX_REFRESH_OPTIONS
#undef PELLIX_TOLVANE_OPTIONS

// True when some server is in play: a server or player node in the tree, server rows selected in
// the focused list, or a known game kind (serverKind of 0 or more). For example, the tree on a
// Group with the focused list showing servers and 2 rows selected gives true; the same list
// showing players gives false unless serverKind is set.
bool serverSelected(const CommandState& s)
{
    return s.treeSelection == Selected::Server || s.treeSelection == Selected::Player ||
           (s.listHasFocus && !s.listShowsPlayers && s.listSelectedRows > 0) || s.serverKind >= 0;
}

// None and Root give false; Group, Server and Player, which all sit beneath the root, give true.
bool nodeBelowRoot(const CommandState& s)
{
    return s.treeSelection == Selected::Group || s.treeSelection == Selected::Server ||
           s.treeSelection == Selected::Player;
}

}  // namespace

// The span views a constexpr array with static storage, so it stays valid for the whole program.
std::span<const CommandInfo> commandTable() { return kCommands; }

// Linear scan returning the first match; ids absent from the table, such as FileMru1, EditUndo and
// FilePrint, give nullptr.
const CommandInfo* findCommand(Command id)
{
    for (const CommandInfo& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Each span views a static array; a value outside the five enumerators falls out of the switch and
// gets an empty span.
std::span<const ContextEntry> contextMenuEntries(ContextMenu menu)
{
    switch (menu) {
    case ContextMenu::Server:
        return kServerMenu;
    case ContextMenu::Player:
        return kPlayerMenu;
    case ContextMenu::Group:
        return kGroupMenu;
    case ContextMenu::PlayerNode:
        return kPlayerNodeMenu;
    case ContextMenu::ListSpace:
        return kListSpaceMenu;
    }
    return {};
}

// Two menus share each of the Server and Player titles; a value outside the enumerators gives an
// empty string rather than nullptr.
const char* contextMenuTitle(ContextMenu menu)
{
    switch (menu) {
    case ContextMenu::Server:
    case ContextMenu::ListSpace:
        return "Server";
    case ContextMenu::Player:
    case ContextMenu::PlayerNode:
        return "Player";
    case ContextMenu::Group:
        return "Group";
    }
    return "";
}

// Works as a flat rule lookup. A command marked awaitsDialogs is disabled and unchecked whatever
// the state; otherwise the switch decides. Commands missing from the table (findCommand gives
// nullptr) skip that check and go straight to the switch, which is how FileMru1 is handled.
CommandUi commandUi(Command id, const CommandState& s)
{
    const CommandInfo* info = findCommand(id);
    if (info && info->awaitsDialogs)
        return {false, false};
    // refreshMode 0 is manual; 1 and 2 are the two automatic modes, matching the check marks of
    // ManualRefresh, AutoGroupRefresh and AutoServerRefresh below. Most refresh and agent-check
    // commands are enabled only in manual mode.
    const bool manual = s.refreshMode == 0;
    switch (id) {
    case Command::FileMru1:
        return {s.recentFiles, false};
    case Command::EditCopy:
        return {s.canCopy, false};
    case Command::EditCut:
        // Cut needs everything Copy needs, and is also refused when the first item to copy is the
        // root.
        return {s.canCopy && !s.firstCopyIsRoot, false};
    case Command::EditPaste:
        return {s.clipboardHasData, false};
    case Command::FindNext:
        return {s.findTextSet, false};
    case Command::InsertServer:
        return {nodeBelowRoot(s) && !s.groupRebuilding, false};
    // Three cases in order. A focused list showing players needs a logged-on server and selected
    // rows; a focused list showing servers needs selected rows and no rebuild of the group;
    // otherwise a tree node below the root with no rebuild. Example: a focused player list with 3
    // rows selected while not logged on leaves the command disabled.
    case Command::DeleteItem:
        if (s.listHasFocus && s.listShowsPlayers)
            return {s.serverLoggedOn && s.listSelectedRows > 0, false};
        if (s.listHasFocus)
            return {s.listSelectedRows > 0 && !s.groupRebuilding, false};
        return {nodeBelowRoot(s) && !s.groupRebuilding, false};
    case Command::ViewPellixToolbar:
        return {true, s.pellixToolbar};
    case Command::ViewTolvaneToolbar:
        return {true, s.tolvaneToolbar};
    case Command::ViewStatusBar:
        return {true, s.statusBar};
    case Command::ViewDescriptionBars:
        return {true, s.descriptionBars};
    // Two sort columns, by name and by address-then-name, both check this one item. All four
    // server sorts are disabled while the list shows players or the group rebuilds.
    case Command::ArrangeByName:
        return {!s.listShowsPlayers && !s.groupRebuilding,
                s.serverSortColumn == kSortByName || s.serverSortColumn == kSortByAddressName};
    case Command::ArrangeByPing:
        return {!s.listShowsPlayers && !s.groupRebuilding, s.serverSortColumn == kSortByPing};
    case Command::ArrangeByPlayers:
        return {!s.listShowsPlayers && !s.groupRebuilding, s.serverSortColumn == kSortByPlayers};
    case Command::ArrangeByMaxPlayers:
        return {!s.listShowsPlayers && !s.groupRebuilding, s.serverSortColumn == kSortByMaxPlayers};
    // The player sorts are enabled only while the list shows players, and each is checked by its
    // own playerSortColumn value.
    case Command::ArrangePlayersByFrags:
        return {s.listShowsPlayers, s.playerSortColumn == kPlayerSortByFrags};
    case Command::ArrangePlayersByName:
        return {s.listShowsPlayers, s.playerSortColumn == kPlayerSortByName};
    case Command::ShowAddresses:
        return {true, s.showAddresses};
    case Command::ShowPorts:
        return {true, s.showPorts};
    case Command::ShowRulesWindow:
        return {true, s.rulesWindow};
    case Command::JoinGame:
        return {serverSelected(s) && !s.joinRunning, false};
    // Observing is offered only for QuakeWorld servers, on top of the Join rules.
    case Command::ObserveGame:
        return {serverSelected(s) && s.serverKind == kQuakeWorld && !s.joinRunning, false};
    case Command::UsePlayerProfiles:
        return {true, s.usePlayerProfiles};
    case Command::EnableFilters:
        return {true, s.enableFilters};
    case Command::CheckAgent:
        return {serverSelected(s) && manual, false};
    // Logon is checked while logged on and Logoff while not, so exactly one of the pair carries
    // the mark at any time; both need a selected server that has an agent.
    case Command::AgentLogon:
        return {serverSelected(s) && s.serverHasAgent, s.serverLoggedOn};
    case Command::AgentLogoff:
        return {serverSelected(s) && s.serverHasAgent, !s.serverLoggedOn};
    case Command::ManageServer:
        return {serverSelected(s) && !s.joinRunning, false};
    // Uses anyRebuilding, not groupRebuilding: a rebuild in any group blocks kicks, even one
    // outside the selection's group.
    case Command::KickPlayer:
        return {s.playerSelected && s.serverLoggedOn && !s.anyRebuilding, false};
    case Command::RebuildGroup:
    case Command::GroupRebuildOptions:
        return {nodeBelowRoot(s) && !s.groupRebuilding, false};
    // Enabled exactly while the selection's group rebuilds, the reverse of RebuildGroup above.
    case Command::StopRebuild:
        return {s.groupRebuilding, false};
    case Command::RefreshSelection:
        // Any tree selection counts here, the root included, unlike the group commands that need a
        // node below the root.
        return {s.treeSelection != Selected::None && manual && !s.groupRebuilding, false};
    case Command::RefreshServer:
        return {(s.treeSelection == Selected::Server || s.treeSelection == Selected::Player) && manual, false};
    case Command::RefreshServerNode:
        // The server under the pointer: a tree node, a server row, or the server whose
        // players the list shows.
        return {(serverSelected(s) || s.playerSelected) && manual, false};
    case Command::RefreshGroup:
        return {nodeBelowRoot(s) && manual && !s.groupRebuilding, false};
    case Command::StopRefreshing:
        return {manual && !s.groupRebuilding, false};
    // Manual stays enabled even during a rebuild, so the user can always return to manual
    // refreshing; the two automatic modes are blocked while the group rebuilds.
    case Command::ManualRefresh:
        return {true, s.refreshMode == 0};
    case Command::AutoGroupRefresh:
        return {!s.groupRebuilding, s.refreshMode == 1};
    case Command::AutoServerRefresh:
        return {!s.groupRebuilding, s.refreshMode == 2};
    // Checked for either automatic mode, so it and ManualRefresh are never checked together.
    case Command::AutoRefreshSelected:
        return {true, s.refreshMode == 1 || s.refreshMode == 2};
    // Every command without its own rule, such as FileNew, FileSave, EditFind or About, is enabled
    // and unchecked.
    default:
        return {true, false};
    }
}

}  // namespace pellix::ui
