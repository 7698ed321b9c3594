#include "launcher/launching/media_hooks.h"

#include "launcher/core/context.h"
#include "launcher/launching/demo_archives.h"
#include "launcher/launching/demo_association.h"
#include "launcher/launching/screenshots.h"
#include "launcher/launching/stamps.h"

namespace ost {

void InstallMediaHooks(LauncherContext& context)
{
    Dialogs& dialogs = context.dialogs;
    StartupHooks& hooks = context.hooks;
    hooks.writeStamp = [](const std::string& file, const std::string& archive, const std::string& stampFolder) {
        return WriteStamp(file, archive, stampFolder);
    };
    hooks.convertScreenshots = [&dialogs] { ConvertScreenshots(dialogs); };
    hooks.convertDemos = [&dialogs] { ConvertDemos(dialogs); };
    hooks.registerDemoAssociation = [&dialogs] { RegisterDemoAssociation(dialogs); };
}

}  // namespace ost
