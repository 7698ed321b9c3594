/*
 * Picks the column set for the server list and formats its cell texts. listColumns returns one of
 * four function-local static vectors, so a caller can keep the reference and compare addresses to
 * tell whether the set changed. Servers mode ignores the game kind, while players mode picks its
 * set by it. The remaining functions name the profile keys that widths are stored under and turn
 * raw numbers into shown text.
 */
#include "browser/ui/models/list_columns.h"

#include <cstdio>

#include "browser/model/game_kind.h"

namespace pellix::ui {

const std::vector<ListColumn>& listColumns(ListMode mode, int gameKind)
{
    static const std::vector<ListColumn> servers{{"Name", false, 100, kServerColName},
                                                 {"Ping", true, 50, kServerColPing},
                                                 {"Level", false, 100, kServerColLevel},
                                                 {"Players", true, 50, kServerColPlayers},
                                                 {"Game", false, 50, kServerColGame}};
    static const std::vector<ListColumn> quakePlayers{{"Name", false, 100, kPlayerColName},
                                                      {"Frags", true, 50, kPlayerColFrags},
                                                      {"Connected", true, 100, kPlayerColConnected},
                                                      {"Address", false, 100, kPlayerColAddress}};
    static const std::vector<ListColumn> qwPlayers{{"Name", false, 100, kPlayerColName},
                                                   {"Frags", true, 50, kPlayerColFrags},
                                                   {"Connected", true, 100, kPlayerColConnected},
                                                   {"Ping", true, 50, kPlayerColPing},
                                                   {"Skin", false, 50, kPlayerColSkin}};
    static const std::vector<ListColumn> q2Players{
        {"Name", false, 100, kPlayerColName}, {"Frags", true, 50, kPlayerColFrags}, {"Ping", true, 50, kPlayerColPing}};
    // Servers mode returns the same vector for every game kind, so two server sources never count
    // as a change of columns.
    if (mode == ListMode::Servers)
        return servers;
    switch (gameKind) {
    case kQuakeWorld:
        return qwPlayers;
    case kQuake2:
        return q2Players;
    // Any kind other than QuakeWorld and Quake 2, unknown kinds included, gets the Quake player
    // columns with Address.
    default:
        return quakePlayers;
    }
}

const char* columnSection(ListMode mode) { return mode == ListMode::Servers ? "Server Cols" : "Player Cols"; }

std::string columnValueName(int kind) { return "ColType " + std::to_string(kind); }

std::string pingText(int ping) { return ping == 0 ? "<10" : std::to_string(ping); }

std::string playersText(int players, int most) { return std::to_string(players) + " / " + std::to_string(most); }

std::string connectedText(int seconds)
{
    char text[48];
    // Negative seconds show as 00:00:00, and hours do not wrap at 24, so 90061 seconds gives
    // 25:01:01.
    const long long s = seconds < 0 ? 0 : seconds;
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace pellix::ui
