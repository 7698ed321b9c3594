/*
 * Installs the display provider, then fills the gatherSystemInfo hook with GatherSystemInfo and
 * the checkForUpdates hook with CheckForUpdates on the captured context.
 */
#include "launcher/core/system_hooks.h"

#include "launcher/core/context.h"
#include "launcher/core/update_check.h"

namespace ost {

void InstallSystemInfoAndUpdateCheck(LauncherContext& context, DisplayFactsProvider display)
{
    SetDisplayFactsProvider(std::move(display));
    StartupHooks& hooks = context.hooks;
    hooks.gatherSystemInfo = [] { return GatherSystemInfo(); };
    hooks.checkForUpdates = [&context] { CheckForUpdates(context); };
}

}  // namespace ost
