#pragma once
// The command line a join starts: the game folder, one of the game's configured command
// lines, an optional "-game" folder and the exec of the join script.
#include <string>
#include <string_view>
#include <vector>

#include "browser/model/game_table.h"
#include "browser/model/server_prefs.h"

namespace pellix {

inline constexpr const char* kJoinScriptName = "Pellix.cfg";

// folder, one separator unless it already ends with one, then name without a leading
// separator.
std::string JoinPath(std::string_view folder, std::string_view name);

// The entry at index (the first when index is out of range, empty when the list is),
// with " -game " and the Game preference when one is set, behind the game folder, and
// " +exec Pellix.cfg" unless the line already execs it in any letter case.
// The text a join shows (the submenu, the launch error); it is never started.
std::string BuildGameCommandLine(const GameSettings& game, const ServerPrefs& prefs, int index);

// What a join starts. The stored entry is split once by the quoting rules of the
// Command Lines page (platform::splitCommandLine); its first word names the program: a
// path (a relative one is taken from the game folder), or a bare name found in the game
// folder, else along PATH, else in /usr/games. It must name an existing executable
// file; nothing else is tried. Behind the entry's words come "-game" and the Game
// preference (spelled as the folder is on disk) and "+exec" with the join script.
struct GameCommand {
    std::vector<std::string> argv;  // program path first; empty when the entry names none
    std::string shown;              // BuildGameCommandLine's text
    std::string problem;            // why nothing can start (empty when argv is set)
};
GameCommand BuildGameCommand(const GameSettings& game, const ServerPrefs& prefs, int index,
                             std::string_view scriptName = kJoinScriptName);

// The program a command line's first word names (see BuildGameCommand), empty when it
// names no existing executable file.
std::string FindCommandProgram(std::string_view gameFolder, std::string_view word);

// The explanation the Command Lines page shows.
inline constexpr const char* kCommandLineRules =
    "Words are separated by blanks; a word that holds blanks goes in double quotes (\"/games/my quake/engine\"). "
    "The first word names the program: a path (relative to the Exe directory), or a program in the Exe "
    "directory, on PATH or in /usr/games. Join Game uses the first line.";

}  // namespace pellix
