#include "launcher/launching/demo_command.h"

#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/launching/demo_archives.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/lists.h"

namespace ost {

namespace {

// Hands the playback to the finish routine, which starts it and ends the run.
void FinishWithPlayback(Dialogs& dialogs, const std::string& playName)
{
    StartupState& state = Startup();
    state.pendingCommandLine = BuildEngineCommandLine(LaunchKind::DemoWindowed, "", -1, "", playName);
    WriteMapAndDemoLists();  // a demo that just arrived in id1 is listed too
    state.launchPending = true;
    FinishAndExit(dialogs);
}

}  // namespace

std::string DemoPlayNameInGameFolder(std::string_view path)
{
    const std::string folder = FolderOf(path);
    if (IsPathUnder(folder, Id1Folder("")))
        return RelativePath(path, Id1Folder(""));
    if (IsPathUnder(folder, GameFolder("")))
        return "../" + RelativePath(path, GameFolder(""));
    return {};
}

void RunDemoCommand(Dialogs& dialogs, std::string_view path)
{
    if (ExtensionOf(path) == ".dz") {
        const std::string playName = UnpackDemoArchive(dialogs, path);
        if (playName.empty())
            return;  // the archive handling has finished the run
        FinishWithPlayback(dialogs, playName);
        return;
    }
    if (ExtensionOf(path) != ".dem") {
        // Anything but a demo or a demo archive is no demo.
        WriteLog("Not a demo file: " + std::string(path));
        WriteMapAndDemoLists();
        FinishAndExit(dialogs);
        return;
    }
    std::string playName = DemoPlayNameInGameFolder(path);
    if (playName.empty()) {
        const std::string copy = CopyIntoFolder(dialogs, path, Id1Folder(""));
        if (copy.empty())
            return;  // the copy failed and the run has been finished
        playName = RelativePath(copy, Id1Folder(""));
    }
    FinishWithPlayback(dialogs, playName);
}

}  // namespace ost
