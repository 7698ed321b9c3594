#pragma once
// The tree of nodes the browser shows: the root ("All Servers"), one node per group,
// one per server of a group and one per player of a server. Each node carries the
// TreeItem that is also its refresh request. The views draw what this tree holds; it
// has no widgets. Interface thread only, apart from lock() which the completion
// handling holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/doc/tree_item.h"

namespace pellix {

enum class GroupState { Idle, Refreshing, Rebuilding };

struct TreeNode {
    TreeItem item;
    std::uint64_t id = 0;  // unique for the tree's lifetime; events name nodes by it
    TreeNode* parent = nullptr;
    std::size_t index = 0;  // place among the parent's children
    std::vector<std::unique_ptr<TreeNode>> children;
    // A server excluded by the filters (and not deleted) keeps its node for its requests,
    // but the tree does not show it until its group's nodes are built again or it passes.
    bool shown = true;
    // Remove the server from its group once its last request has completed.
    bool deletePending = false;
    GroupState groupState = GroupState::Idle;
    std::string playerName;  // player nodes: the name at the last sync (Quake text)

    ItemKind kind() const { return item.itemKind; }
};

inline constexpr const char* kAllServersLabel = "All Servers";

class ServerTree {
public:
    ServerTree();
    ServerTree(const ServerTree&) = delete;
    ServerTree& operator=(const ServerTree&) = delete;

    TreeNode& root() { return *root_; }
    const TreeNode& root() const { return *root_; }
    std::mutex& lock() { return lock_; }

    // A group node at the end of the root's children, without server nodes.
    TreeNode& addGroup(CQServerGroup& group);
    void removeGroup(TreeNode& groupNode);
    // Server nodes for the group's servers in their order, every one shown; new nodes
    // get their player nodes; nodes of servers that stay are kept (their requests and
    // player nodes too).
    void buildGroupChildren(TreeNode& groupNode);
    void clearGroupChildren(TreeNode& groupNode);
    // Player nodes follow the server's player list (taken under the server's lock).
    // Returns the player nodes that no longer have a player, for the views to let go of
    // before they are destroyed.
    [[nodiscard]] std::vector<std::unique_ptr<TreeNode>> syncPlayers(TreeNode& serverNode);
    // Server nodes follow the group's server order.
    void orderServerNodes(TreeNode& groupNode);
    // The node is destroyed; the server itself is the caller's.
    void removeServerNode(TreeNode& serverNode);

    TreeNode* findGroupNode(const CQServerGroup* group) const;
    TreeNode* findServerNode(const CQServer* server) const;
    // Root, group and server nodes by id; nullptr once the node is gone.
    TreeNode* findById(std::uint64_t id) const;

    // Pre-order over shown nodes: children first, then the next sibling, then the next
    // sibling of the nearest ancestor; after the last node the root again.
    TreeNode* nextPreOrder(const TreeNode& node) const;

    // The text the tree shows for a node (Quake text for servers and players).
    static std::string label(const TreeNode& node, bool showAddresses, bool showPorts);

    std::size_t serverNodeCount() const { return byServer_.size(); }

private:
    std::unique_ptr<TreeNode> makeNode(ItemKind kind, TreeNode* parent);
    void forget(TreeNode& node);
    static void renumber(TreeNode& parent);

    std::mutex lock_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, TreeNode*> byId_;
    std::unordered_map<const CQServer*, TreeNode*> byServer_;
    std::unordered_map<const CQServerGroup*, TreeNode*> byGroup_;
    std::unique_ptr<TreeNode> root_;  // after the maps: making it registers it
};

}  // namespace pellix
