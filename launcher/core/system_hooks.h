#pragma once
// Puts the system information and the update check into the start-up sequence.
#include "launcher/core/sysinfo.h"

namespace ost {

struct LauncherContext;

// Fills the start-up hooks gatherSystemInfo and checkForUpdates of context, which must
// outlive the run. display describes the screen; without one the video values stay empty.
void InstallSystemInfoAndUpdateCheck(LauncherContext& context, DisplayFactsProvider display);

}  // namespace ost
