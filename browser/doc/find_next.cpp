#include "browser/doc/find_next.h"

#include "browser/model/quake_text.h"
#include "browser/doc/server_tree.h"

namespace pellix {

namespace {

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

bool labelMatches(std::string_view label, std::string_view text, bool wholeWord, bool matchCase)
{
    if (text.empty())
        return false;
    std::string haystack, needle;
    if (!matchCase) {
        haystack = upper(label);
        needle = upper(text);
        label = haystack;
        text = needle;
    }
    for (std::size_t at = label.find(text); at != std::string_view::npos; at = label.find(text, at + 1)) {
        if (!wholeWord)
            return true;
        const std::size_t end = at + text.size();
        const bool before = at > 0 && isLetter(static_cast<unsigned char>(label[at - 1]));
        const bool after = end < label.size() && isLetter(static_cast<unsigned char>(label[end]));
        if (!before && !after)
            return true;
    }
    return false;
}

TreeNode* findNext(const ServerTree& tree, const TreeNode* start, const FindOptions& options, bool showAddresses,
                   bool showPorts)
{
    const TreeNode* from = start ? start : &tree.root();
    int rootPasses = 0;  // a start the walk cannot reach (not shown) ends after one round
    for (TreeNode* node = tree.nextPreOrder(*from); node != from; node = tree.nextPreOrder(*node)) {
        if (node == &tree.root() && ++rootPasses > 1)
            break;
        const bool tested = (node->kind() == ItemKind::Server && options.servers) ||
                            (node->kind() == ItemKind::Player && options.players);
        if (!tested)
            continue;
        const std::string shown = translateQuakeText(ServerTree::label(*node, showAddresses, showPorts));
        if (labelMatches(shown, options.text, options.wholeWord, options.matchCase))
            return node;
    }
    return nullptr;
}

}  // namespace pellix
