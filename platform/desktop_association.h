#pragma once
// A program as the desktop's opener of its file types, the freedesktop way: a desktop
// entry whose command is the program with the file as an argument of its own, a
// shared-mime-info package that names the types, and the default-application entries of
// mimeapps.list. Rooted at $XDG_DATA_HOME and $XDG_CONFIG_HOME (or their defaults under
// $HOME), so tests can point them at a folder of their own.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DesktopAssociation {
    std::string desktopId;               // file name of the entry, "name.desktop"
    std::string packageName;             // file name of the MIME package, "name.xml"
    std::string entry;                   // the entry's text
    std::string package;                 // the package's text
    std::vector<std::string> mimeTypes;  // made the program's default in mimeapps.list
};

// One argument of a desktop entry's Exec line: always quoted, with the characters that
// quoting and the entry's string escapes reserve escaped, so that the desktop hands the
// program exactly this text as one argument.
std::string desktopExecArgument(std::string_view argument);

// mimeapps.list text with desktopId first in the [Default Applications] and [Added
// Associations] entries of each type; every other line stays as it was.
std::string mergeMimeApps(std::string_view existing, std::string_view desktopId,
                          const std::vector<std::string>& mimeTypes);

// $variable when it holds an absolute path, else $HOME + fallback; empty without either.
std::string userFolder(const char* variable, std::string_view fallback);

// Writes text over path only when it differs, through a file beside it renamed over it
// (a link is followed); a read-only file is left alone. True when the file changed.
bool writeIfChanged(const std::string& path, const std::string& text);

struct AssociationWrite {
    bool done = false;          // the folders were known
    bool entryChanged = false;  // the desktop entry was written
    bool typesChanged = false;  // the MIME package was written
    std::string dataFolder;     // $XDG_DATA_HOME or its default
};

// Writes the entry, the package and mimeapps.list (only what changes). Failures are
// ignored: the association is a convenience. The caller refreshes the desktop's caches
// (update-mime-database, update-desktop-database) when something changed.
AssociationWrite writeDesktopAssociation(const DesktopAssociation& association);

}  // namespace platform
