#include "launcher/core/system_hooks.h"

#include "launcher/core/startup.h"
#include "launcher/core/update_check.h"

namespace ost {

void InstallSystemInfoAndUpdateCheck(Dialogs& dialogs, DisplayFactsProvider display)
{
    SetDisplayFactsProvider(std::move(display));
    StartupHooks& hooks = LauncherHooks();
    hooks.gatherSystemInfo = [] { return GatherSystemInfo(); };
    hooks.checkForUpdates = [&dialogs] { CheckForUpdates(dialogs); };
}

}  // namespace ost
