#include "launcher/launching/install.h"

#include "launcher/core/context.h"
#include "launcher/launching/browser_handoff.h"
#include "launcher/launching/demo_command.h"
#include "launcher/launching/engine_choice.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/lists.h"
#include "launcher/launching/media_hooks.h"

namespace ost {

void InstallLaunching(LauncherContext& context)
{
    StartupHooks& hooks = context.hooks;
    hooks.generateLists = [] { WriteMapAndDemoLists(); };
    hooks.runDemoCommand = [&context](const std::string& argument) { RunDemoCommand(context, argument); };
    hooks.buildJoinCommand = [&context](const std::vector<std::string>& browserArguments) {
        return BuildEngineCommand(context, LaunchKind::Multiplayer, "", -1, "", "", browserArguments);
    };
    hooks.seedBrowserRegistry = [] { SeedBrowserRegistry(); };
    hooks.startEngine = [&context](const ProgramCommand& command) { return StartEngine(command, context.dialogs); };
    hooks.engineStandIn = [](const std::string& engineFile) {
        const EngineChoice choice = LoadEngineChoice();
        const bool software = engineFile == "wqvarn.exe" || engineFile == "winquake.exe";
        return software ? choice.software : choice.openGl;
    };
    InstallMediaHooks(context);
}

}  // namespace ost
