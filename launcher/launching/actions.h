#pragma once
// The main window's direct starts: single player, a demo in a window, the plain start.
// Each returns the started engine's process identifier, or 0 when nothing started.
#include <functional>
#include <string>
#include <string_view>

namespace ost {

struct LauncherContext;

struct SinglePlayerEntry {
    std::string map;
    std::string gameFolder;  // empty: the default single-player folder
    std::string title;
    std::string by;
    bool asksSkill = false;
};

// The entry for choice (normalised to 0..2); choice 1 depends on the map pack.
SinglePlayerEntry SinglePlayerEntryFor(int choice, bool mapPackPresent);

// Stores the window position and starts the watch of the game; called just before
// the engine starts.
using WatchStart = std::function<void()>;

// "Play Single Player": the entry of SinglePlayerChoice, the skill question when it
// asks one, the confirmation (with picture, the entry's picture file bytes), the start.
int StartSinglePlayer(LauncherContext& context, const std::string& picture, const WatchStart& watch);

// "View in Window": plays demo (the demo list's selected entry) windowed.
int ViewDemoInWindow(LauncherContext& context, std::string_view demo);

// "Plain Start": multiplayer without the attract-mode demos, after the note.
int PlainStart(LauncherContext& context, const WatchStart& watch);

}  // namespace ost
