#pragma once
// The one builder of every engine command line and the one routine that starts it.
// The builder also leaves behind what the engine will read: the Zuvuvu Devad file,
// the prepared engine game folder and, for demo playback, the playback script.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/core/program_command.h"

namespace ost {

class Dialogs;
struct LauncherContext;

enum class LaunchKind {
    Multiplayer,   // join requests and the plain start: the Varnel engine
    SinglePlayer,  // the single-player engine
    DemoWindowed,  // the Varnel engine in a window, playing a demo
};

// The engine's game folder for demo playback, always with a forward slash.
inline constexpr std::string_view kDemoPlayGameFolder = "ostrand/demplay";
// The single-player game folder used when the caller names none.
inline constexpr std::string_view kSinglePlayerGameFolder = "ostrand/sp";
// The same two for engines whose "-game" takes a single folder name only.
inline constexpr std::string_view kFlatDemoPlayGameFolder = "ostrand_demplay";
inline constexpr std::string_view kFlatSinglePlayerGameFolder = "ostrand_sp";

// The address handed to the engine with "-ip" for "Net IP" connections: the one the
// last complete update reply reported, empty while none is known. The update check
// installs its source here; without one there is no address.
void SetExternalAddressSource(std::function<std::string()> source);
std::string ExternalIpAddress();

// From the run's settings and system facts; skill -1 means no skill argument; map and
// demo empty mean none; extra holds arguments to pass behind the launcher's own (a join
// request's, "+startdemos"). The program is the game folder's engine file or the engine
// the player chose for the renderer (engine_choice.h); the options are those its
// family understands (engine_families.h). Every name handed over (game folder, map,
// script, demo) is spelled as the file or folder is where the engine looks, and a
// console argument with blanks is quoted. Returns an empty command when the renderer
// names no engine; an empty command with refusal set when a name cannot be handed to
// the engine's console (a quote, a semicolon, a control character).
ProgramCommand BuildEngineCommand(const LauncherContext& context, LaunchKind kind, std::string_view gameFolder,
                                  int skill, std::string_view map, std::string_view demo,
                                  const std::vector<std::string>& extra = {});

// Starts command from the game folder without waiting for it. Returns the process
// identifier, or 0 after showing the start-failure box (or the refusal) through dialogs.
int StartEngine(const ProgramCommand& command, Dialogs& dialogs);

// name as it is spelled on disk below folder (case-insensitive lookup), or name itself
// when nothing there matches.
std::string ExactNameIn(std::string_view folder, std::string_view name);
// name as a console command argument: in double quotes when it holds a blank.
std::string ConsoleWord(std::string_view name);
// The box text of a name the engine's console cannot carry.
std::string UnsafeNameText(std::string_view name);

// A number the way classic BASIC prints a single: a leading space unless negative, no
// zero before the point, no trailing zeros (0.5 gives " .5", 1 gives " 1").
std::string ClassicNumberText(float value);

}  // namespace ost
