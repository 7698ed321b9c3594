#pragma once
// Find Next: a pre-order walk of the tree from the selected node, round the end back to
// the root, testing server and player labels for the find text.
#include <string>
#include <string_view>

namespace pellix {

class ServerTree;
struct TreeNode;

struct FindOptions {
    std::string text;
    bool wholeWord = false;
    bool matchCase = false;
    bool servers = true;
    bool players = true;
};

inline constexpr const char* kFindFinishedText = "Pellix finished searching.";
inline constexpr const char* kFindNextCaption = "Find Next";

// Whether text occurs in label. Without matchCase both are compared in upper case; with
// wholeWord an occurrence counts only between non-letters (or the ends), and the search
// goes on after a rejected one. An empty text matches nothing.
bool labelMatches(std::string_view label, std::string_view text, bool wholeWord, bool matchCase);

// The next matching node after start (the root when start is null), or nullptr when the
// walk came back to start without a match. Labels are compared as the tree shows them.
TreeNode* findNext(const ServerTree& tree, const TreeNode* start, const FindOptions& options, bool showAddresses,
                   bool showPorts);

}  // namespace pellix
