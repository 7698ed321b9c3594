// The server line, group line and count text for each kind of selection.
#include <gtest/gtest.h>

#include "browser/model/document_format.h"
#include "browser/doc/selection_texts.h"
#include "browser/doc/server_tree.h"

using namespace pellix;

namespace {

// Fixture with two groups: "First" holds two servers and "Second" holds one. The first server has
// every field filled in: a name, a map, ping 37, 1 of 16 players and one entry in its player list.
// SetUp then gives each group a tree node with its children built, so that root().children[i]
// matches doc.groups[i].
struct Selection : testing::Test {
    void SetUp() override
    {
        for (const char* name : {"First", "Second"}) {
            doc.groups.push_back(std::make_unique<CQServerGroup>());
            doc.groups.back()->name = name;
        }
        CQServer* s = doc.groups[0]->addAddress(0x0A01A8C0, 27500, false, kQuakeWorld);  // 192.168.1.10
        s->name = "Host";
        s->map = "dm6";
        s->ping = 37;
        s->players = 1;
        s->maxPlayers = 16;
        s->playerList.push_back(std::make_unique<CQPlayer>());
        doc.groups[0]->addAddress(0x0B01A8C0, 27500, false, kQuakeWorld);
        doc.groups[1]->addAddress(0x0C01A8C0, 27500, false, kQuakeWorld);
        for (auto& g : doc.groups)
            tree.buildGroupChildren(tree.addGroup(*g));
    }
    DocumentModel doc;
    ServerTree tree;
};

}  // namespace

TEST_F(Selection, ByTreeNode)
{
    TreeNode& group = *tree.root().children[0];
    TreeNode& server = *group.children[0];
    // at(0) throws if buildGroupChildren made no node for the server's one player-list entry.
    TreeNode& player = *server.children.at(0);
    // Expected texts for each selected node. A null node gives empty lines. The root counts all
    // three servers. A player node takes its server's line and group. The address prints with
    // three digits per part.
    struct Row {
        const TreeNode* node;
        std::string serverLine, groupLine, count;
    } rows[] = {
        {nullptr, "", "", "0 objects selected"},
        {&tree.root(), "", "All Servers", "3 total servers"},
        {&group, "", "First", "2 servers in group"},
        {tree.root().children[1].get(), "", "Second", "1 server in group"},
        {&server, "192.168.001.010:27500  37  Host  dm6  1 / 16", "First", "1 player in server"},
        {&player, "192.168.001.010:27500  37  Host  dm6  1 / 16", "First", "1 player selected"},
    };
    for (const Row& r : rows) {
        SelectionTexts t = selectionTexts(doc, r.node, {});
        EXPECT_EQ(t.serverLine, r.serverLine);
        EXPECT_EQ(t.groupLine, r.groupLine);
        EXPECT_EQ(t.countText, r.count);
    }
    // The in-server count follows the players field, not the player list, which still holds one
    // entry. "player" takes a plural once the count passes one.
    doc.groups[0]->servers[0]->players = 3;
    EXPECT_EQ(selectionTexts(doc, &server, {}).countText, "3 players in server");
}

TEST_F(Selection, PingZeroShowsBelowTen)
{
    CQServer& s = *doc.groups[0]->servers[0];
    s.ping = 0;
    // A ping of 0 is printed as "<10", not as "0".
    EXPECT_EQ(serverLine(s), "192.168.001.010:27500  <10  Host  dm6  1 / 16");
}

TEST_F(Selection, ListWithFocusCountsRows)
{
    TreeNode& group = *tree.root().children[0];
    // With the list's flag set, the count comes from the list's row count (here 1) instead of the
    // tree node. The server line and server come from the server given in the list.
    ListSelection list{true, 1, doc.groups[0]->servers[0].get()};
    SelectionTexts t = selectionTexts(doc, &group, list);
    EXPECT_EQ(t.countText, "1 object selected");
    EXPECT_EQ(t.serverLine, "192.168.001.010:27500  37  Host  dm6  1 / 16");
    EXPECT_EQ(t.server, doc.groups[0]->servers[0].get());
    // With two rows and no server the server line is empty. Zero rows still reads "0 objects
    // selected".
    list = {true, 2, nullptr};
    t = selectionTexts(doc, &group, list);
    EXPECT_EQ(t.countText, "2 objects selected");
    EXPECT_EQ(t.serverLine, "");
    list = {true, 0, nullptr};
    EXPECT_EQ(selectionTexts(doc, &group, list).countText, "0 objects selected");
}
