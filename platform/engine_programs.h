#pragma once
// Quake engines a player may have installed: the program names this tool kit knows, the
// family each belongs to, the games each can join, and the search for them along PATH
// and in /usr/games. Any other program the player picks is welcome too; its family is
// the one its file name names, else the classic family.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Families of engines that share their command-line options (the launcher keeps one
// option table per family). Classic stands for the kit's own engines in the game folder.
enum class EngineFamily { Classic, QuakeSpasm, VkQuake, Ironwail, DarkPlaces, FteQw, EzQuake };

// Games by their kind bit: Quake (NetQuake) 1, QuakeWorld 2, Hexen II 4, Quake II 8.
inline constexpr int kJoinsQuake = 1;
inline constexpr int kJoinsQuakeWorld = 2;
inline constexpr int kJoinsHexen2 = 4;
inline constexpr int kJoinsQuake2 = 8;

struct KnownEngine {
    const char* program;  // file name as installed
    EngineFamily family;
    int games;  // kind bits of the games it can join
};

// The known program names, in the order detection lists them.
const std::vector<KnownEngine>& knownEngines();

// "quakespasm", "vkquake", "ironwail", "darkplaces", "fteqw", "ezquake" or "classic".
const char* familyName(EngineFamily family);

// The family of a program by its file name (the known names, then a name that begins
// with a family's name, such as "quakespasm-sdl2"); Classic for any other.
EngineFamily familyOfProgram(std::string_view path);

struct FoundEngine {
    std::string path;  // absolute
    EngineFamily family;
    int games;
};

// True for a regular file this user may execute.
bool isExecutableFile(std::string_view path);

// The first executable regular file called name in the folders of pathValue (a PATH
// value; empty entries, which would mean the working folder, are skipped); empty when
// there is none.
std::string findProgramInPath(std::string_view name, std::string_view pathValue);

// Every known engine found in the folders of pathValue and then in extraFolders, each
// program once (the first folder that holds it wins), in the order of knownEngines().
std::vector<FoundEngine> detectEngines(std::string_view pathValue, const std::vector<std::string>& extraFolders);

// detectEngines over this process's PATH and /usr/games.
std::vector<FoundEngine> detectInstalledEngines();

}  // namespace platform
