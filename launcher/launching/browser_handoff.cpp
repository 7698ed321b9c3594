#include "launcher/launching/browser_handoff.h"

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/program_command.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/text.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace ost {

void SeedBrowserRegistry()
{
    WriteLog("Setting Pellix parameters ...");
    const std::string directory = PathWithoutSlash(GameFolder(""));
    // One locked change of the store: the browser never sees half of the values.
    platform::Registry::forCurrentUser().update([&](platform::RegistryTree& tree) {
        for (const char* key : kBrowserKeys)
            tree.createKey(key);
        tree.setString("Software\\Ambrel\\Pellix\\Quake", "Directory", directory);
        tree.setString("Software\\Ambrel\\Pellix\\Quake\\Command Lines", "L0", kBrowserQuakeCommandLine);
        for (const char* key : {"Software\\Ambrel\\Pellix\\Quake II", "Software\\Ambrel\\Pellix\\QuakeWorld",
                                "Software\\Ambrel\\Pellix\\Hexen II"})
            tree.setString(key, "Directory", directory);
    });
}

void StartServerBrowser(LauncherContext& context)
{
    // The browser's path and its document's, each one argument: a folder name with
    // blanks never splits into another program.
    ProgramCommand command;
    command.program = GameFolder("pellix.exe");
    command.add(GameFolder("tarnhollow.plx"));
    WriteLog(command.text());
    platform::ProcessOptions options;
    options.workingFolder = platform::currentDirectory();
    if (!platform::startProcess(command.argv(), options).ok())
        context.dialogs.messageBox(
            "Error starting up the server browser!  Check and ensure that pellix.exe is located in "
            "your Quake folder.",
            "Server Browser Could Not Be Started", MessageKind::OkCancel);
    FinishAndExit(context);
}

}  // namespace ost
