#pragma once
// The one builder of every engine command line and the one routine that starts it.
// The builder also leaves behind what the engine will read: the Zuvuvu Devad file,
// the prepared engine game folder and, for demo playback, the playback script.
#include <functional>
#include <string>
#include <string_view>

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

// The address handed to the engine with "-ip" for "Net IP" connections: the one the
// last complete update reply reported, empty while none is known. The update check
// installs its source here; without one there is no address.
void SetExternalAddressSource(std::function<std::string()> source);
std::string ExternalIpAddress();

// From the run's settings and system facts; skill -1 means no skill argument; map and
// demo empty mean none. Returns the command line (every token followed by one space,
// one more space at the end), or empty text when the renderer setting names no engine
// or the demo name cannot be played safely.
std::string BuildEngineCommandLine(const LauncherContext& context, LaunchKind kind, std::string_view gameFolder,
                                   int skill, std::string_view map, std::string_view demo);

// Starts commandLine from the game folder without waiting for it. Returns the process
// identifier, or 0 after showing the start-failure box through dialogs.
int StartEngine(const std::string& commandLine, Dialogs& dialogs);

// A number the way classic BASIC prints a single: a leading space unless negative, no
// zero before the point, no trailing zeros (0.5 gives " .5", 1 gives " 1").
std::string ClassicNumberText(float value);

}  // namespace ost
