#include "launcher/launching/install.h"

#include "launcher/core/startup.h"
#include "launcher/launching/browser_handoff.h"
#include "launcher/launching/demo_command.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/lists.h"
#include "launcher/launching/media_hooks.h"

namespace ost {

void InstallLaunching(Dialogs& dialogs)
{
    StartupHooks& hooks = LauncherHooks();
    hooks.generateLists = [] { WriteMapAndDemoLists(); };
    hooks.runDemoCommand = [&dialogs](const std::string& argument) { RunDemoCommand(dialogs, argument); };
    hooks.buildJoinCommandLine = [] { return BuildEngineCommandLine(LaunchKind::Multiplayer, "", -1, "", ""); };
    hooks.seedBrowserRegistry = [] { SeedBrowserRegistry(); };
    hooks.startEngine = [&dialogs](const std::string& commandLine) { return StartEngine(commandLine, dialogs); };
    InstallMediaHooks(dialogs);
}

}  // namespace ost
