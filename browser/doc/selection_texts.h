#pragma once
// The three texts the main window shows for the current selection: the server line, the
// group line and the count text.
#include <string>

namespace pellix {

class CQServer;
struct DocumentModel;
struct TreeNode;

// What the server list reports about itself.
struct ListSelection {
    bool hasFocus = false;
    int selectedRows = 0;
    const CQServer* selectedServer = nullptr;  // server mode: the selected row when there is one
};

struct SelectionTexts {
    std::string serverLine;  // Quake text for the name and map
    std::string groupLine;
    std::string countText;
    const CQServer* server = nullptr;  // the server the line describes (the rules view's)
};

// "%s  %d  %s  %s  %d / %d", or "<10" in place of a ping of 0.
std::string serverLine(const CQServer& server);

SelectionTexts selectionTexts(const DocumentModel& document, const TreeNode* selected, const ListSelection& list);

}  // namespace pellix
