#include "launcher/launching/install.h"

#include "launcher/core/context.h"
#include "launcher/launching/browser_handoff.h"
#include "launcher/launching/demo_command.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/lists.h"
#include "launcher/launching/media_hooks.h"

namespace ost {

void InstallLaunching(LauncherContext& context)
{
    StartupHooks& hooks = context.hooks;
    hooks.generateLists = [] { WriteMapAndDemoLists(); };
    hooks.runDemoCommand = [&context](const std::string& argument) { RunDemoCommand(context, argument); };
    hooks.buildJoinCommandLine = [&context] {
        return BuildEngineCommandLine(context, LaunchKind::Multiplayer, "", -1, "", "");
    };
    hooks.seedBrowserRegistry = [] { SeedBrowserRegistry(); };
    hooks.startEngine = [&context](const std::string& commandLine) {
        return StartEngine(commandLine, context.dialogs);
    };
    InstallMediaHooks(context);
}

}  // namespace ost
