#pragma once
// The server list's column sets: title, alignment, default width and the column kind
// that names the stored width and the sort.
#include <string>
#include <vector>

namespace pellix::ui {

enum class ListMode { Servers, Players };

struct ListColumn {
    const char* title;
    bool rightAligned;
    int defaultWidth;
    int kind;  // "ColType %d"; also the sort column of the header click
};

// Server kinds: Name 0, Level 2, Ping 3, Players 4, Game 8.
inline constexpr int kServerColName = 0;
inline constexpr int kServerColLevel = 2;
inline constexpr int kServerColPing = 3;
inline constexpr int kServerColPlayers = 4;
inline constexpr int kServerColGame = 8;
// Player kinds: Name 0, Frags 1, Connected 2, Address 3, Ping 4, Skin 5.
inline constexpr int kPlayerColName = 0;
inline constexpr int kPlayerColFrags = 1;
inline constexpr int kPlayerColConnected = 2;
inline constexpr int kPlayerColAddress = 3;
inline constexpr int kPlayerColPing = 4;
inline constexpr int kPlayerColSkin = 5;

// The columns of a mode; for players, of the server's game kind.
const std::vector<ListColumn>& listColumns(ListMode mode, int gameKind);

// The profile section the widths of a mode are stored in, and the value of a kind.
const char* columnSection(ListMode mode);  // "Server Cols" / "Player Cols"
std::string columnValueName(int kind);     // "ColType %d"
// A stored width below 15 is shown as 15.
inline constexpr int kMinColumnWidth = 15;
inline int shownColumnWidth(int stored) { return stored < kMinColumnWidth ? kMinColumnWidth : stored; }

// Cell texts.
std::string pingText(int ping);                  // "%d", "<10" for 0
std::string playersText(int players, int most);  // "%d / %d"
std::string connectedText(int seconds);          // "%02d:%02d:%02d", hours unbounded

}  // namespace pellix::ui
