#pragma once
// Zuvuvu Devad: the console scripts that tune the engine for deathmatch without
// touching the player's own configuration (boost.cfg for multiplayer and demo
// playback, spboost.cfg for single player), and the read-only switch of the player's
// id1 config.cfg.
#include <string>
#include <string_view>

#include "launcher/launching/engine_command.h"

namespace ost {

class Dialogs;
struct LauncherSettings;

// The whole text of the script for kind from settings (lines joined by CR LF).
std::string BoostFileText(const LauncherSettings& settings, LaunchKind kind);
// Writes spboost.cfg for SinglePlayer, boost.cfg otherwise, into id1.
void WriteBoostFile(const LauncherSettings& settings, LaunchKind kind);

// The two superzoom alias lines (press half, release half); the release half restores
// the sensitivity and fov found in folder's config.cfg and autoexec.cfg, with the fov
// of the FieldOfVision setting in multiplayer.
struct SuperzoomAliases {
    std::string press;
    std::string release;
};
SuperzoomAliases SuperzoomLines(const LauncherSettings& settings, std::string_view folder, bool singlePlayer);

// A configuration value as a whole number: a decimal with "." as the point, rounded
// half to even; anything that is not a number gives 0.
int ConfigNumber(std::string_view text);

// The action of the read-only button: switches ConfigReadOnly and the attribute of
// id1/config.cfg, with the notes and failure boxes. The caller refreshes the caption.
void ToggleConfigReadOnly(LauncherSettings& settings, Dialogs& dialogs);

}  // namespace ost
