#include "launcher/launching/demo_association.h"

#include <vector>

#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/core/text.h"
#include "platform/desktop_association.h"
#include "platform/fs.h"

namespace ost {

namespace {

constexpr std::string_view kMimePackageName = "varnel-launcher.xml";

// Runs a cache tool when it is installed; its absence or failure changes nothing.
void RunCacheTool(Dialogs& dialogs, const char* program, const std::string& folder)
{
    RunProgramAndWait(dialogs, {program, folder}, "", "/dev/null");
}

}  // namespace

std::string DesktopExecArgument(std::string_view argument) { return platform::desktopExecArgument(argument); }

std::string DemoDesktopEntry(std::string_view programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kDisplayName) +
           "\n"
           "Comment=Quake Demo\n"
           "Exec=" +
           DesktopExecArgument(programPath) + " " + DesktopExecArgument("demo|") +
           " %f\n"
           "MimeType=" +
           std::string(kDemoMimeType) + ";" + std::string(kDemoArchiveMimeType) +
           ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string DemoMimePackage()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kDemoMimeType) +
           "\">\n"
           "    <comment>Quake Demo</comment>\n"
           "    <glob pattern=\"*.dem\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"" +
           std::string(kDemoArchiveMimeType) +
           "\">\n"
           "    <comment>Quake Demo Archive</comment>\n"
           "    <glob pattern=\"*.dz\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string MergeMimeApps(std::string_view existing)
{
    return platform::mergeMimeApps(existing, kDemoDesktopId,
                                   {std::string(kDemoMimeType), std::string(kDemoArchiveMimeType)});
}

void RegisterDemoAssociation(Dialogs& dialogs)
{
    WriteLog("Setting autoplay ...");
    const std::string program = platform::resolvePath(GameFolder(LauncherExeName()));
    // A desktop entry holds one line per key: a program path that breaks a line cannot
    // be written into one.
    for (char c : program)
        if (static_cast<unsigned char>(c) < 0x20)
            return;
    platform::DesktopAssociation association;
    association.desktopId = std::string(kDemoDesktopId);
    association.packageName = std::string(kMimePackageName);
    association.entry = DemoDesktopEntry(program);
    association.package = DemoMimePackage();
    association.mimeTypes = {std::string(kDemoMimeType), std::string(kDemoArchiveMimeType)};
    const platform::AssociationWrite written = platform::writeDesktopAssociation(association);
    if (written.typesChanged)
        RunCacheTool(dialogs, "update-mime-database", written.dataFolder + "/mime");
    if (written.entryChanged)
        RunCacheTool(dialogs, "update-desktop-database", written.dataFolder + "/applications");
}

}  // namespace ost
