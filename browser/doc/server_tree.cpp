/*
 * Keeps the node tree the views show (root, groups, servers, players) as owning unique_ptr
 * children, with three indexes into it: by id, by server and by group. Each node's index must
 * equal its position among its parent's children, so every removal or reorder renumbers. forget
 * takes a subtree out of the indexes and must run while its nodes still exist. buildGroupChildren
 * and syncPlayers reuse existing nodes where they can, so a kept node keeps its id and address.
 */
#include "browser/doc/server_tree.h"

#include <algorithm>

#include "browser/model/cq_server_group.h"

namespace pellix {

ServerTree::ServerTree() : root_(makeNode(ItemKind::Root, nullptr)) {}

std::unique_ptr<TreeNode> ServerTree::makeNode(ItemKind kind, TreeNode* parent)
{
    auto node = std::make_unique<TreeNode>();
    // Ids come from a counter that only grows. Player nodes are never put in byId_, so findById
    // never returns one.
    node->id = nextId_++;
    node->parent = parent;
    node->item.itemKind = kind;
    node->item.node = node.get();
    if (kind != ItemKind::Player)
        byId_[node->id] = node.get();
    return node;
}

void ServerTree::forget(TreeNode& node)
{
    // Children first, so a group's server and player nodes leave the indexes with it.
    for (auto& child : node.children)
        forget(*child);
    byId_.erase(node.id);
    if (node.kind() == ItemKind::Server) {
        auto it = byServer_.find(node.item.server);
        // Erased only while the entry still points at this node, so a newer node registered for
        // the same server keeps its entry.
        if (it != byServer_.end() && it->second == &node)
            byServer_.erase(it);
    } else if (node.kind() == ItemKind::Group) {
        auto it = byGroup_.find(node.item.group);
        if (it != byGroup_.end() && it->second == &node)
            byGroup_.erase(it);
    }
}

void ServerTree::renumber(TreeNode& parent)
{
    for (std::size_t i = 0; i < parent.children.size(); ++i)
        parent.children[i]->index = i;
}

TreeNode& ServerTree::addGroup(CQServerGroup& group)
{
    auto node = makeNode(ItemKind::Group, root_.get());
    node->item.group = &group;
    // Set before the push, so it equals the new node's position.
    node->index = root_->children.size();
    byGroup_[&group] = node.get();
    root_->children.push_back(std::move(node));
    return *root_->children.back();
}

void ServerTree::removeGroup(TreeNode& groupNode)
{
    // Forgotten before the erase, because the erase destroys groupNode and its subtree; groupNode
    // must not be used after it.
    forget(groupNode);
    auto& siblings = root_->children;
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(groupNode.index));
    renumber(*root_);
}

void ServerTree::buildGroupChildren(TreeNode& groupNode)
{
    CQServerGroup& group = *groupNode.item.group;
    std::unordered_map<const CQServer*, std::unique_ptr<TreeNode>> old;
    for (auto& child : groupNode.children)
        old.emplace(child->item.server, std::move(child));
    groupNode.children.clear();
    groupNode.children.reserve(group.servers.size());
    // For example, old children A and B with group servers now B and C: B's node is moved across,
    // C gets a fresh node, and A is left in old.
    for (const auto& server : group.servers) {
        std::unique_ptr<TreeNode> node;
        bool fresh = false;
        if (auto it = old.find(server.get()); it != old.end()) {
            node = std::move(it->second);
            old.erase(it);
        } else {
            fresh = true;
            node = makeNode(ItemKind::Server, &groupNode);
            node->item.group = &group;
            node->item.server = server.get();
            node->item.parentNode = &groupNode;
            byServer_[server.get()] = node.get();
        }
        node->shown = true;
        groupNode.children.push_back(std::move(node));
        // A new node has no player nodes a view could hold yet. A kept node keeps its
        // player nodes until its next completion brings them in line, so none goes
        // without the views being told.
        if (fresh)
            (void)syncPlayers(*groupNode.children.back());
    }
    // Nodes still in old belong to servers no longer in the group; they leave the indexes here and
    // are destroyed when old goes out of scope.
    for (auto& [server, node] : old)
        forget(*node);
    renumber(groupNode);
}

void ServerTree::clearGroupChildren(TreeNode& groupNode)
{
    for (auto& child : groupNode.children)
        forget(*child);
    groupNode.children.clear();
}

// Matches player nodes to playerList by position under the server lock, then renames them. For
// example, 5 nodes and 3 players returns nodes 3 and 4 still alive, so the caller can tell the
// views before they are destroyed. Player nodes are in no index, so the removed ones need no
// forget.
std::vector<std::unique_ptr<TreeNode>> ServerTree::syncPlayers(TreeNode& serverNode)
{
    CQServer& server = *serverNode.item.server;
    std::lock_guard guard(server.lock);
    auto& nodes = serverNode.children;
    const std::size_t count = server.playerList.size();
    std::vector<std::unique_ptr<TreeNode>> removed;
    if (nodes.size() > count) {
        removed.assign(std::make_move_iterator(nodes.begin() + static_cast<std::ptrdiff_t>(count)),
                       std::make_move_iterator(nodes.end()));
        nodes.resize(count);
    }
    while (nodes.size() < count) {
        auto node = makeNode(ItemKind::Player, &serverNode);
        node->item.group = serverNode.item.group;
        node->item.server = &server;
        node->item.parentNode = serverNode.item.parentNode;
        node->index = nodes.size();
        node->item.player = static_cast<int>(nodes.size());
        nodes.push_back(std::move(node));
    }
    for (std::size_t i = 0; i < count; ++i)
        nodes[i]->playerName = server.playerList[i]->name;
    return removed;
}

void ServerTree::orderServerNodes(TreeNode& groupNode)
{
    const CQServerGroup& group = *groupNode.item.group;
    auto& children = groupNode.children;
    // Renumbered first so that the index checks below read current positions.
    renumber(groupNode);
    // A sort that moved nothing (a group not answered yet, a re-sort with no change)
    // leaves nothing to do.
    bool inOrder = children.size() == group.servers.size();
    for (std::size_t i = 0; inOrder && i < children.size(); ++i)
        inOrder = children[i]->item.server == group.servers[i].get();
    if (inOrder)
        return;
    // Each child's place in the group, found through the server index; children whose
    // server is not in the group go last, in their order.
    std::vector<std::size_t> rank(children.size(), group.servers.size());
    for (std::size_t i = 0; i < group.servers.size(); ++i) {
        const TreeNode* node = findServerNode(group.servers[i].get());
        // findServerNode maps a server to a single node that may sit in another group, so the rank
        // is used only for this group's child at its recorded index.
        if (node && node->parent == &groupNode && node->index < children.size() && children[node->index].get() == node)
            rank[node->index] = i;
    }
    std::vector<std::size_t> order(children.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rank[a] < rank[b]; });
    std::vector<std::unique_ptr<TreeNode>> sorted;
    sorted.reserve(children.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(children[i]));
    children = std::move(sorted);
    renumber(groupNode);
}

void ServerTree::removeServerNode(TreeNode& serverNode)
{
    // The parent is taken before forget and erase, because the erase destroys serverNode.
    TreeNode& parent = *serverNode.parent;
    forget(serverNode);
    parent.children.erase(parent.children.begin() + static_cast<std::ptrdiff_t>(serverNode.index));
    renumber(parent);
}

TreeNode* ServerTree::findGroupNode(const CQServerGroup* group) const
{
    auto it = byGroup_.find(group);
    return it == byGroup_.end() ? nullptr : it->second;
}

TreeNode* ServerTree::findServerNode(const CQServer* server) const
{
    auto it = byServer_.find(server);
    return it == byServer_.end() ? nullptr : it->second;
}

TreeNode* ServerTree::findById(std::uint64_t id) const
{
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second;
}

// Returns the next shown node in pre-order: the first shown child, otherwise the next shown
// sibling of the node or of its nearest ancestor. After the last node it wraps to the root, and
// the subtrees of hidden nodes are skipped.
TreeNode* ServerTree::nextPreOrder(const TreeNode& node) const
{
    for (const auto& child : node.children)
        if (child->shown)
            return child.get();
    const TreeNode* at = &node;
    while (at->parent) {
        const auto& siblings = at->parent->children;
        for (std::size_t i = at->index + 1; i < siblings.size(); ++i)
            if (siblings[i]->shown)
                return siblings[i].get();
        at = at->parent;
    }
    return root_.get();
}

std::string ServerTree::label(const TreeNode& node, bool showAddresses, bool showPorts)
{
    switch (node.kind()) {
    case ItemKind::Root:
        return kAllServersLabel;
    case ItemKind::Group:
        return node.item.group ? node.item.group->name : std::string();
    case ItemKind::Server:
        return node.item.server->treeLabel(showAddresses, showPorts);
    case ItemKind::Player:
        // The player's name is the copy syncPlayers made, so no server lock is taken here.
        return node.playerName;
    }
    return {};
}

}  // namespace pellix
