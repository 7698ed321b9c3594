#pragma once
// The join script Pellix.cfg: the player's profile, the server password or spectator
// setting, a banner and the connect command, written into the game's data folder.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser/model/game_table.h"
#include "browser/model/player_profiles.h"
#include "browser/model/server_prefs.h"

namespace pellix {

// What the script is made from: everything but the file system.
struct JoinScriptInput {
    const GameInfo* game = nullptr;
    std::uint32_t ip = 0;  // network byte order
    std::uint16_t port = 0;
    int needpass = 0;  // bit 0: players need a password; bit 1: spectators do
    bool observe = false;
    ServerPrefs prefs;
    std::optional<PlayerProfile> profile;  // set when "Use Player Profiles" is on
};

// The script's text, lines ending in LF.
std::string JoinScriptText(const JoinScriptInput& input);

// True when name can stand as the argument of a console command: nothing in it ends the
// command (line breaks, other control characters) or starts another (";", '"').
bool IsConsoleSafeName(std::string_view name);
inline constexpr const char* kUnsafeProfileScript =
    "The player profile's script \"%s\" cannot be executed by the game: its name holds a quote, a semicolon or "
    "a control character, which the game's console would take as part of a command.\n\nRename the script in "
    "the Player Profiles and join again.";
// Whether the text carries a server password (player or spectator).
bool JoinScriptHasPassword(const JoinScriptInput& input);

inline constexpr const char* kScriptCreateQuestion =
    "Can't create Pellix.cfg.\n\nIf '%s' is not the folder for %s, you can change the folder in the General "
    "Options dialog.\n\nWould you like to change the folder for %s now?";

}  // namespace pellix
