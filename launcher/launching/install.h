#pragma once
// Plugs game launching into the launcher's start-up sequence.

namespace ost {

struct LauncherContext;

// Fills the start-up hooks of context that this module serves: the map and demo lists,
// the demo command for .dem files, the join request's command line, the browser's
// registry values and the engine start. context must outlive the run.
void InstallLaunching(LauncherContext& context);

}  // namespace ost
