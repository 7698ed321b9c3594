#pragma once
// The browser window's commands: number, menu text, key sequences, and the rule that
// enables them and sets their check marks. No Qt here: the frame turns each entry into
// an action, and the rules can be read (and tested) against a plain state record.
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellix::ui {

enum class Command : int {
    FileNew = 57600,
    FileOpen = 57601,
    FileSave = 57603,
    FileSaveAs = 57604,
    FileMru1 = 57616,
    FileExit = 57665,
    EditCut = 57635,
    EditCopy = 57634,
    EditPaste = 57637,
    EditFind = 57636,
    EditUndo = 57643,
    FindNext = 10048,
    InsertGroup = 10000,
    InsertServer = 10001,
    DeleteItem = 10029,
    Properties = 10095,
    ServerProperties = 10090,
    PlayerProperties = 10082,
    ViewPellixToolbar = 59392,
    ViewStatusBar = 59393,
    ViewTolvaneToolbar = 59394,
    WindowSplit = 57653,
    ViewDescriptionBars = 10030,
    ArrangeByName = 10024,
    ArrangeByPlayers = 10025,
    ArrangeByMaxPlayers = 10026,
    ArrangeByPing = 10023,
    ArrangePlayersByFrags = 10027,
    ArrangePlayersByName = 10028,
    ShowAddresses = 10098,
    ShowPorts = 10091,
    ShowRulesWindow = 10115,
    JoinGame = 10032,
    ObserveGame = 10096,
    UsePlayerProfiles = 10094,
    PlayerProfiles = 10093,
    GeneralSettings = 10044,
    EnableFilters = 10102,
    CheckAgent = 10060,
    AgentLogon = 10061,
    AgentLogoff = 10062,
    ManageServer = 10051,
    KickPlayer = 10063,
    RebuildGroup = 10007,
    StopRebuild = 10078,
    RefreshSelection = 10002,
    RefreshServer = 10005,
    RefreshGroup = 10006,
    StopRefreshing = 10017,
    ManualRefresh = 10022,
    AutoGroupRefresh = 10020,
    AutoServerRefresh = 10021,
    AutoRefreshSelected = 10099,
    StopOperation = 10097,
    RefreshServerNode = 10070,
    GroupRebuildOptions = 10008,
    About = 57664,
    NextPane = 57680,
    PreviousPane = 57681,
    FilePrint = 57607,
};

// The selected node's kind, as the rules see it.
enum class Selected { None, Root, Group, Server, Player };

// What the enable rules look at.
struct CommandState {
    Selected treeSelection = Selected::None;
    bool listHasFocus = false;
    bool listShowsPlayers = false;
    int listSelectedRows = 0;
    bool groupRebuilding = false;  // the selection's group
    bool anyRebuilding = false;
    int refreshMode = 0;
    int serverKind = -1;  // the selected server's game, -1 when none
    bool serverHasAgent = false;
    bool serverLoggedOn = false;
    bool playerSelected = false;  // a player node, or player rows in the list
    bool canCopy = false;         // there is something to copy
    bool firstCopyIsRoot = false;
    bool clipboardHasData = false;
    bool findTextSet = false;
    bool recentFiles = false;
    bool splitActive = false;
    bool joinRunning = false;
    // Check marks.
    bool pellixToolbar = true;
    bool tolvaneToolbar = true;
    bool statusBar = true;
    bool descriptionBars = true;
    bool showAddresses = false;
    bool showPorts = false;
    bool rulesWindow = true;
    bool usePlayerProfiles = false;
    bool enableFilters = false;
    int serverSortColumn = 3;
    int playerSortColumn = 1;
};

struct CommandInfo {
    Command id;
    const char* text;       // menu text, with its accelerator text after a tab
    const char* shortcuts;  // key sequences separated by "; " (portable text form)
    const char* statusTip;  // the status bar's help for the item
    bool checkable;
    // Commands that arrive with the settings dialogs: present, but disabled until then.
    bool awaitsDialogs;
};

std::span<const CommandInfo> commandTable();
const CommandInfo* findCommand(Command id);

struct CommandUi {
    bool enabled = true;
    bool checked = false;
};
CommandUi commandUi(Command id, const CommandState& state);

// The right-click menus of the tree and the list, chosen by what is under the pointer.
enum class ContextMenu : int {
    Server = 181,      // a server, in the tree or the list
    Player = 182,      // a player row of the list
    Group = 183,       // a group in the tree
    PlayerNode = 184,  // a player node in the tree
    ListSpace = 185,   // empty space of the list
};

// One line of a context menu: a command (with its own text when it differs from the
// main menu's), a separator, the start or end of a submenu, or the place of the
// "Command Lines" submenu, which the window fills with the game's command lines.
struct ContextEntry {
    enum Kind { Item, Separator, SubmenuBegin, SubmenuEnd, CommandLines };
    Kind kind;
    Command id;
    const char* text;  // nullptr: the main menu's text (items); the submenu's title
};
std::span<const ContextEntry> contextMenuEntries(ContextMenu menu);
const char* contextMenuTitle(ContextMenu menu);

// Command identifiers of the "Command Lines" entries: 21000 + the line's index; only
// the first eleven lines get one.
inline constexpr int kFirstCommandLineId = 21000;
inline constexpr int kLastCommandLineId = 21010;

}  // namespace pellix::ui
