#pragma once
// Plugs the media steps into the launcher's start-up sequence: the launcher's own
// stamp, screenshot conversion, demo packing and the demo file types.

namespace ost {

struct LauncherContext;

// context must outlive the run.
void InstallMediaHooks(LauncherContext& context);

}  // namespace ost
