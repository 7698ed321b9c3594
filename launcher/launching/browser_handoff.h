#pragma once
// The launcher's side of the server browser: the browser's registry values that make
// the launcher its Quake command line, and the "Server Browser" button.
#include <string>

namespace ost {

struct LauncherContext;

// The browser's keys, created in this order when missing.
inline constexpr const char* kBrowserKeys[] = {
    "Software\\Ambrel\\Pellix",
    "Software\\Ambrel\\Pellix\\Quake",
    "Software\\Ambrel\\Pellix\\Quake\\Command Lines",
    "Software\\Ambrel\\Pellix\\Quake II",
    "Software\\Ambrel\\Pellix\\QuakeWorld",
    "Software\\Ambrel\\Pellix\\Hexen II",
};
// The command line the browser runs (after "Directory" and a separator) to join Quake.
inline constexpr const char* kBrowserQuakeCommandLine = "ostrand.exe pellix|";

// Writes the game folder as "Directory" of the four games and the Quake command line
// "L0" into the per-user registry; other values under these keys stay. Errors are
// ignored.
void SeedBrowserRegistry();

// Starts pellix.exe with the server-list document of the game folder, then finishes the
// run. A browser that cannot be started gets a box first.
void StartServerBrowser(LauncherContext& context);

}  // namespace ost
