#include "launcher/launching/demo_command.h"

#include "launcher/core/context.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/launching/demo_archives.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/lists.h"

namespace ost {

namespace {

// Hands the playback to the finish routine, which starts it and ends the run.
void FinishWithPlayback(LauncherContext& context, const std::string& playName)
{
    StartupState& state = context.state;
    state.pendingCommand = BuildEngineCommand(context, LaunchKind::DemoWindowed, "", -1, "", playName);
    WriteMapAndDemoLists();  // a demo that just arrived in id1 is listed too
    state.launchPending = true;
    FinishAndExit(context);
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

void RunDemoCommand(LauncherContext& context, std::string_view path)
{
    if (ExtensionOf(path) == ".dz") {
        const std::string playName = UnpackDemoArchive(context, path);
        if (playName.empty())
            return;  // the archive handling has finished the run
        FinishWithPlayback(context, playName);
        return;
    }
    if (ExtensionOf(path) != ".dem") {
        // Anything but a demo or a demo archive is no demo.
        WriteLog("Not a demo file: " + std::string(path));
        WriteMapAndDemoLists();
        FinishAndExit(context);
        return;
    }
    std::string playName = DemoPlayNameInGameFolder(path);
    if (EndIfDemoNameUnplayable(context, playName.empty() ? FileNameOf(path) : playName))
        return;  // refused before anything is copied
    if (playName.empty()) {
        const std::string copy = CopyIntoFolder(context, path, Id1Folder(""));
        if (copy.empty())
            return;  // the copy failed and the run has been finished
        playName = RelativePath(copy, Id1Folder(""));
    }
    FinishWithPlayback(context, playName);
}

}  // namespace ost
