#pragma once
// The server-list document (".plx") and the clipboard/drag data block.
//
// Loading never touches an open document: it builds a new one and reports either that or
// a message; the caller swaps it in on success.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browser/model/cq_server_group.h"

namespace pellix {

inline constexpr const char* kUnexpectedFileFormat = "Unexpected file format.";
inline constexpr const char* kFailedToOpenDocument = "Failed to open document.";
inline constexpr const char* kFailedToSaveDocument = "Failed to save document.";
// Far beyond any real list of servers; a larger file is refused before it is read.
inline constexpr std::size_t kMaxDocumentBytes = 512u << 20;

// What the document file keeps.
struct DocumentModel {
    int refreshMode = 0;  // written for the record; a loaded document starts in manual mode (0)
    int serverSortColumn = 3;
    int playerSortColumn = 1;
    std::vector<std::unique_ptr<CQServerGroup>> groups;
};

// A new document: one group as the insert-group command makes it, sorted by ping
// (servers) and frags (players).
DocumentModel newDocument();

// Sorts each group's servers with the group's own sort settings, then writes.
std::string saveDocument(DocumentModel& document);

struct DocumentLoad {
    bool ok = false;
    DocumentModel document;
    std::string error;   // a framework-style message when not ok
    std::string reason;  // why the file could not be read (the system's text), when it could not
};
DocumentLoad loadDocument(std::string_view bytes);

// The same through the file system: an unreadable file gives "Failed to open document.".
DocumentLoad loadDocumentFile(std::string_view path);
// kSuccess (-1) or an errno value (the caller shows "Failed to save document.").
int saveDocumentFile(std::string_view path, DocumentModel& document);

// Said when a document is to be saved over a file that changed since it was opened or
// last saved (another window or program wrote it).
inline constexpr const char* kDocumentChangedOnDisk =
    "The document was changed on disk by another program since it was opened or saved here; it was not saved.";

// Clipboard and drag data: a count, then items of kind 1 (group) or 2 (server).
inline constexpr const char* kServersClipboardFormat = "Pellix Servers Format";
inline constexpr const char* kGroupsClipboardFormat = "Pellix Groups Format";
inline constexpr std::int32_t kClipItemGroup = 1;
inline constexpr std::int32_t kClipItemServer = 2;

// One item to copy: a group or a server.
struct ClipSource {
    const CQServerGroup* group = nullptr;
    const CQServer* server = nullptr;
};

struct ClipItem {
    std::unique_ptr<CQServerGroup> group;
    std::unique_ptr<CQServer> server;
};

std::string writeClipboardBlock(const std::vector<ClipSource>& items);
// Data that holds at least one group goes under the groups format.
const char* clipboardFormatFor(const std::vector<ClipSource>& items);
// The format a paste reads: groups when offered, else servers; nullptr when neither.
const char* pasteFormat(bool hasGroupsFormat, bool hasServersFormat);

struct ClipboardRead {
    bool ok = false;
    std::vector<ClipItem> items;
};
ClipboardRead readClipboardBlock(std::string_view bytes);

// Where a paste goes: the drop target's group, else the selection's group, else the
// document's first group; nullptr when there is no group (then nothing is pasted).
CQServerGroup* pasteTarget(DocumentModel& document, CQServerGroup* dropGroup, CQServerGroup* selectionGroup);

struct PasteResult {
    std::vector<CQServerGroup*> newGroups;  // appended to the document, in order
    std::vector<CQServer*> newServers;      // added to the target group, in order
    bool modified = false;                  // the data held any item
};

// Groups become new groups at the document's end; servers join the target unless it
// already holds the same server. Nothing happens without a target.
PasteResult pasteItems(DocumentModel& document, std::vector<ClipItem> items, CQServerGroup* target);

}  // namespace pellix
