#pragma once
// The four games the browser knows, and their stored folder and command lines.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine_programs.h"

namespace platform {
class RegistryTree;
}

namespace pellix {

struct GameInfo {
    const char* displayName;  // also the name of the game's settings key
    const char* familyName;   // selects the player profiles
    const char* dataFolder;   // under the game folder
    const char* defaultCommandLine;
    const char* defaultGameFolder;
    int kind;
    std::uint16_t defaultPort;
    int kindBit;
    bool writesColor;
    bool writesSkin;
    bool writesPassword;
    bool writesSpectator;
    bool writesPlayerVars;
    bool playerVarsUseSet;
    bool portInConnectAddress;
    const char* defaultPlayerVars;  // "name\nvalue\n" pairs
    const char* defaultSkin;
};

// In kind order: Quake, QuakeWorld, Hexen II, Quake II.
const std::array<GameInfo, 4>& gameTable();
// The row of that kind, or nullptr.
const GameInfo* gameByKind(int kind);

// What is stored per game.
struct GameSettings {
    std::string gameFolder;
    bool folderSet = false;  // "Directory" was present
    std::vector<std::string> commandLines;
};

inline constexpr const char* kPellixKey = "SOFTWARE\\Ambrel\\Pellix";

std::string gameKeyPath(const GameInfo& game);
// The command lines a game starts with when none is stored: the found engines that can
// join it (their paths, quoted when they hold blanks), then the table's default line.
std::vector<std::string> defaultCommandLines(const GameInfo& game, const std::vector<platform::FoundEngine>& found);
// Loads "Directory" (the default folder when missing) and every string value of
// "Command Lines" in enumeration order (the default command lines, with the engines
// found on PATH and in /usr/games, when there is none).
GameSettings loadGameSettings(const platform::RegistryTree& tree, const GameInfo& game);
GameSettings loadGameSettings(const platform::RegistryTree& tree, const GameInfo& game,
                              const std::vector<platform::FoundEngine>& found);
// Writes "Directory" and "L0", "L1", ... in order, and deletes every other value of
// "Command Lines".
void saveGameSettings(platform::RegistryTree& tree, const GameInfo& game, const GameSettings& settings);

// The game folder joined with the game's data folder name.
std::string dataFolderPath(const GameInfo& game, const GameSettings& settings);

}  // namespace pellix
