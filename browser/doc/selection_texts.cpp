/*
 * Builds the main window's server line, group line and count text from the tree selection and the
 * server list's report. The server comes from a selected server or player node first, otherwise
 * from the list when exactly one row is selected. The count text follows the list while it has
 * focus, otherwise it depends on the kind of the selected tree node.
 */
#include "browser/doc/selection_texts.h"

#include <cstdio>

#include "browser/model/document_format.h"
#include "browser/doc/server_tree.h"

namespace pellix {

namespace {

// Returns the singular text only for exactly 1; any other n, 0 included, is formatted into the
// plural pattern, which must take one %lld. For example, 3 with "%lld total servers" gives "3
// total servers".
std::string counted(long long n, const char* one, const char* many)
{
    if (n == 1)
        return one;
    char text[96];
    std::snprintf(text, sizeof text, many, n);
    return text;
}

std::string treeCountText(const DocumentModel& document, const TreeNode* node)
{
    // A null node counts as nothing selected.
    if (!node)
        return "0 objects selected";
    switch (node->kind()) {
    case ItemKind::Root: {
        long long total = 0;
        for (const auto& group : document.groups)
            total += static_cast<long long>(group->servers.size());
        return counted(total, "1 total server", "%lld total servers");
    }
    case ItemKind::Group:
        return counted(static_cast<long long>(node->item.group->servers.size()), "1 server in group",
                       "%lld servers in group");
    case ItemKind::Server:
        return counted(node->item.server->players.load(), "1 player in server", "%lld players in server");
    case ItemKind::Player:
        return "1 player selected";
    }
    // Reached only for a kind value the switch does not list.
    return {};
}

}  // namespace

std::string serverLine(const CQServer& server)
{
    const std::string address = server.addressLabel(true, true);
    std::string name, map;
    {
        // Name and map are strings, so they are copied under the server's lock; the player counts
        // are atomics and are read with load instead.
        std::lock_guard guard(server.lock);
        name = server.name;
        map = server.map;
    }
    const std::string players =
        std::to_string(server.players.load()) + " / " + std::to_string(server.maxPlayers.load());
    // Ping is read once, so the zero test and the printed number cannot disagree.
    const int ping = server.ping;
    const std::string pingText = ping == 0 ? "<10" : std::to_string(ping);
    return address + "  " + pingText + "  " + name + "  " + map + "  " + players;
}

SelectionTexts selectionTexts(const DocumentModel& document, const TreeNode* selected, const ListSelection& list)
{
    SelectionTexts texts;
    // A player node carries its server pointer, so selecting a player shows its server's line.
    if (selected && (selected->kind() == ItemKind::Server || selected->kind() == ItemKind::Player))
        texts.server = selected->item.server;
    else if (list.selectedServer && list.selectedRows == 1)
        texts.server = list.selectedServer;
    if (texts.server)
        texts.serverLine = serverLine(*texts.server);

    if (selected && selected->kind() == ItemKind::Root)
        texts.groupLine = "All Servers";
    else if (selected && selected->item.group)
        texts.groupLine = selected->item.group->name;

    if (list.hasFocus)
        texts.countText = counted(list.selectedRows, "1 object selected", "%lld objects selected");
    else
        texts.countText = treeCountText(document, selected);
    return texts;
}

}  // namespace pellix
