// The server tree's group nodes follow their group's order after a sort, whatever the
// permutation, with their places renumbered; a node whose server has left the group
// goes last.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "browser/doc/server_tree.h"
#include "browser/model/cq_server_group.h"

using namespace pellix;

namespace {

constexpr int kServers = 7;

struct Permutation {
    const char* what;
    std::vector<int> order;  // the group's new order, as places of the first build
};

const Permutation kPermutations[] = {
    {"unchanged", {0, 1, 2, 3, 4, 5, 6}},
    {"reversed", {6, 5, 4, 3, 2, 1, 0}},
    {"rotated", {2, 3, 4, 5, 6, 0, 1}},
    {"ends swapped", {6, 1, 2, 3, 4, 5, 0}},
    {"neighbours swapped", {1, 0, 3, 2, 5, 4, 6}},
};

class OrderServerNodes : public testing::TestWithParam<Permutation> {};

// The group filled with kServers servers, its nodes built.
TreeNode& GroupWithServers(ServerTree& tree, CQServerGroup& group)
{
    for (int i = 0; i < kServers; ++i)
        group.addAddress(0x0100007F, static_cast<std::uint16_t>(27500 + i), false, kQuakeWorld);
    TreeNode& groupNode = tree.addGroup(group);
    tree.buildGroupChildren(groupNode);
    return groupNode;
}

std::vector<const CQServer*> ServersOf(const CQServerGroup& group)
{
    std::vector<const CQServer*> out;
    for (const auto& s : group.servers)
        out.push_back(s.get());
    return out;
}

std::vector<const CQServer*> childServers(const TreeNode& groupNode)
{
    std::vector<const CQServer*> out;
    for (std::size_t i = 0; i < groupNode.children.size(); ++i) {
        EXPECT_EQ(groupNode.children[i]->index, i);
        out.push_back(groupNode.children[i]->item.server);
    }
    return out;
}

}  // namespace

TEST_P(OrderServerNodes, FollowTheGroup)
{
    CQServerGroup group;
    ServerTree tree;
    TreeNode& groupNode = GroupWithServers(tree, group);
    std::vector<const TreeNode*> nodeOf;
    for (const auto& child : groupNode.children)
        nodeOf.push_back(child.get());

    CQServerGroup::ServerList reordered;
    for (int place : GetParam().order)
        reordered.push_back(std::move(group.servers[static_cast<std::size_t>(place)]));
    group.servers = std::move(reordered);
    tree.orderServerNodes(groupNode);

    std::vector<const CQServer*> expected = ServersOf(group);
    EXPECT_EQ(childServers(groupNode), expected) << GetParam().what;
    // The nodes themselves moved: each server keeps its node.
    for (int place : GetParam().order)
        EXPECT_EQ(tree.findServerNode(nodeOf[static_cast<std::size_t>(place)]->item.server),
                  nodeOf[static_cast<std::size_t>(place)]);
}

INSTANTIATE_TEST_SUITE_P(Cases, OrderServerNodes, testing::ValuesIn(kPermutations));

TEST(OrderServerNodesLeaving, ANodeWhoseServerLeftTheGroupGoesLast)
{
    CQServerGroup group;
    ServerTree tree;
    TreeNode& groupNode = GroupWithServers(tree, group);

    // The third server leaves the group (its node stays until it is deleted), and the
    // rest are reversed.
    std::unique_ptr<CQServer> leaving = std::move(group.servers[2]);
    group.servers.erase(group.servers.begin() + 2);
    std::reverse(group.servers.begin(), group.servers.end());
    tree.orderServerNodes(groupNode);

    std::vector<const CQServer*> expected = ServersOf(group);
    expected.push_back(leaving.get());
    EXPECT_EQ(childServers(groupNode), expected);
}
