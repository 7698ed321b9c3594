#pragma once
// What the engine finds in its game folder before a single-player start or a demo
// playback: the player's configuration handed over, and the playback script.
#include <string>
#include <string_view>

namespace ost {

// The three single-player game folders share one configuration, the most recently
// saved one: copies it (config.cfg, autoexec.cfg, boost.cfg, then id1's spboost.cfg as
// boost.cfg) into gameFolder (relative to the game folder) when another folder holds
// the newest. Missing files are skipped silently.
// ownFolder is the default single-player folder of the engine started, the first of the
// three.
void PrepareSinglePlayerFolder(std::string_view gameFolder, std::string_view ownFolder = "ostrand/sp");

// Copies the player's id1 configuration into the demo-playback game folder (relative to
// the game folder; made when missing).
void PrepareDemoPlayFolder(std::string_view folder = "ostrand/demplay");

// The playback script for demo (lines joined by CR LF, no line end after the last).
std::string PlaybackScript(std::string_view demo, bool softwareRenderer);
// Writes PlaybackScript as playdem.cfg into the demo-playback folder (relative to the
// game folder). demo is written as given: the caller quotes it for the console.
void WritePlaybackScript(std::string_view demo, bool softwareRenderer, std::string_view folder = "ostrand/demplay");

// True when name can stand as the argument of a console command: nothing in it ends
// the command (line breaks, other control characters) or starts another (";", '"').
bool IsConsoleSafeName(std::string_view name);

}  // namespace ost
