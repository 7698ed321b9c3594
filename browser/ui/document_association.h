#pragma once
// pellix.exe as the desktop's opener of its server-list documents (.plx): a desktop
// entry that starts the program with the file as its one argument and a MIME type for the
// documents, written at every start where they differ, like the launcher's demo entry.
#include <string>
#include <string_view>

#include "platform/desktop_association.h"

namespace pellix::ui {

inline constexpr std::string_view kDocumentDesktopId = "pellix.desktop";
inline constexpr std::string_view kDocumentMimeType = "application/x-pellix-server-list";

// The entry, package and types for the program at programPath.
platform::DesktopAssociation DocumentAssociation(std::string_view programPath);

// Writes them under the user's XDG folders and, when something changed, starts the
// desktop's cache tools without waiting for them. Nothing when the path cannot be written
// into an entry (a line break in it) or the folders are unknown. True when written.
bool RegisterDocumentAssociation(std::string_view programPath);

}  // namespace pellix::ui
