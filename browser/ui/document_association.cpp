#include "browser/ui/document_association.h"

#include "platform/process.h"

namespace pellix::ui {

namespace {

// Refreshes a desktop cache when its tool is installed; its absence changes nothing.
void startCacheTool(const char* program, const std::string& folder)
{
    platform::ProcessOptions options;
    options.stdoutPath = "/dev/null";
    options.detached = true;
    platform::startProcess({program, folder}, options);
}

}  // namespace

platform::DesktopAssociation DocumentAssociation(std::string_view programPath)
{
    platform::DesktopAssociation a;
    a.desktopId = std::string(kDocumentDesktopId);
    a.packageName = "pellix.xml";
    a.mimeTypes = {std::string(kDocumentMimeType)};
    // The file arrives through %f as the program's one argument: no file name can add
    // arguments of its own.
    a.entry = "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Pellix\n"
              "Comment=Pellix Server List\n"
              "Exec=" +
              platform::desktopExecArgument(programPath) +
              " %f\n"
              "MimeType=" +
              std::string(kDocumentMimeType) +
              ";\n"
              "NoDisplay=true\n"
              "Terminal=false\n";
    a.package = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                "  <mime-type type=\"" +
                std::string(kDocumentMimeType) +
                "\">\n"
                "    <comment>Pellix Server List</comment>\n"
                "    <glob pattern=\"*.plx\"/>\n"
                "  </mime-type>\n"
                "</mime-info>\n";
    return a;
}

bool RegisterDocumentAssociation(std::string_view programPath)
{
    // A desktop entry holds one line per key: a path that breaks a line cannot be written.
    for (char c : programPath)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    const platform::AssociationWrite written = platform::writeDesktopAssociation(DocumentAssociation(programPath));
    if (!written.done)
        return false;
    if (written.typesChanged)
        startCacheTool("update-mime-database", written.dataFolder + "/mime");
    if (written.entryChanged)
        startCacheTool("update-desktop-database", written.dataFolder + "/applications");
    return true;
}

}  // namespace pellix::ui
