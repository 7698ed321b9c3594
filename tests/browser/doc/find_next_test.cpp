// Find Next: the label test (whole word, match case), the walk over the tree and the
// command's answer; the name sort when addresses are shown or hidden.
#include <gtest/gtest.h>

#include "browser/model/cq_server_group.h"
#include "browser/doc/find_next.h"
#include "browser/doc/server_tree.h"
#include "tests/browser/doc/refresh_fixture.h"

using namespace pellix;

namespace {

struct MatchCase {
    const char* label;
    const char* text;
    bool wholeWord, matchCase, matches;
};

const MatchCase kMatches[] = {
    {"Deathmatch Arena", "arena", false, false, true},
    {"Deathmatch Arena", "arena", false, true, false},
    {"Deathmatch Arena", "Arena", false, true, true},
    {"Deathmatch Arena", "match", false, false, true},
    {"Deathmatch Arena", "match", true, false, false},  // a letter before it
    {"Arena2", "arena", true, false, true},             // a digit after it is no letter
    {"Arenas", "arena", true, false, false},            // a letter after it
    {"arenas arena", "arena", true, false, true},       // the search goes on after a rejected one
    {"x_arena_y", "arena", true, false, true},
    {"[arena]", "arena", true, false, true},
    {"ARENA", "arena", true, false, true},
    {"anything", "", false, false, false},  // an empty text finds nothing
    {"", "a", false, false, false},
    {"aaa", "aa", true, false, false},
};

class LabelMatch : public testing::TestWithParam<MatchCase> {};

}  // namespace

TEST_P(LabelMatch, Table)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(labelMatches(c.label, c.text, c.wholeWord, c.matchCase), c.matches)
        << c.label << " / " << c.text << " whole " << c.wholeWord << " case " << c.matchCase;
}

INSTANTIATE_TEST_SUITE_P(Cases, LabelMatch, testing::ValuesIn(kMatches));

namespace {

// Two groups: alpha (servers "one", "two hosts", players under "two hosts") and
// beta (server "three").
struct FindTree : testing::Test {
    void SetUp() override
    {
        CQServer* s = alpha.addAddress(0x0100007F, 27500, false, kQuakeWorld);
        s->name = "one";
        s = alpha.addAddress(0x0100007F, 27501, false, kQuakeWorld);
        s->name = "two hosts";
        for (const char* p : {"player one", "Player Two"}) {
            s->playerList.push_back(std::make_unique<CQPlayer>());
            s->playerList.back()->name = p;
        }
        beta.addAddress(0x0200007F, 27500, false, kQuakeWorld)->name = "three";
        alpha.name = "alpha";
        beta.name = "beta";
        tree.buildGroupChildren(tree.addGroup(alpha));
        tree.buildGroupChildren(tree.addGroup(beta));
    }
    std::string find(const TreeNode* start, const std::string& text)
    {
        options.text = text;
        TreeNode* n = findNext(tree, start, options, false, false);
        return n ? ServerTree::label(*n, false, false) : "<none>";
    }
    TreeNode& node(const std::string& label)
    {
        for (TreeNode* n = tree.nextPreOrder(tree.root()); n != &tree.root(); n = tree.nextPreOrder(*n))
            if (ServerTree::label(*n, false, false) == label)
                return *n;
        throw std::runtime_error("no node " + label);
    }
    CQServerGroup alpha, beta;
    ServerTree tree;
    FindOptions options;
};

}  // namespace

TEST_F(FindTree, WalksInPreOrderFromTheSelection)
{
    EXPECT_EQ(find(nullptr, "one"), "one");
    EXPECT_EQ(find(&node("one"), "one"), "player one");  // players come under their server
    EXPECT_EQ(find(&node("player one"), "t"), "Player Two");
    EXPECT_EQ(find(&node("Player Two"), "t"), "three");  // on to the next group
}

TEST_F(FindTree, WrapsToTheFirstMatchFromTheTop) { EXPECT_EQ(find(&node("three"), "o"), "one"); }

TEST_F(FindTree, SingleMatchSelectedFindsNothingElse) { EXPECT_EQ(find(&node("three"), "three"), "<none>"); }

TEST_F(FindTree, GroupLabelsAreNeverTested) { EXPECT_EQ(find(nullptr, "alpha"), "<none>"); }

TEST_F(FindTree, ServersAndPlayersOptions)
{
    options.players = false;
    EXPECT_EQ(find(&node("one"), "one"), "<none>");  // "player one" is skipped, the start is never tested
    EXPECT_EQ(find(&node("one"), "o"), "two hosts");
    options.players = true;
    options.servers = false;
    EXPECT_EQ(find(nullptr, "t"), "Player Two");
}

TEST_F(FindTree, HiddenServersAndTheirPlayersAreSkipped)
{
    node("two hosts").shown = false;
    EXPECT_EQ(find(nullptr, "two"), "<none>");
    // A start the walk cannot reach still ends.
    EXPECT_EQ(find(&node("one"), "zzz"), "<none>");
    TreeNode& hidden = *tree.findServerNode(alpha.servers[1].get());
    EXPECT_EQ(find(&hidden, "zzz"), "<none>");
}

TEST_F(FindTree, ComparesTheShownTextOfQuakeNames)
{
    alpha.servers[0]->name = "\xC1\xE2\x12";  // shows as "Ab0"
    EXPECT_EQ(find(nullptr, "ab0"), "\xC1\xE2\x12");
}

TEST(FindNextCommand, SelectsTheMatchOrSaysTheSearchIsOver)
{
    DocumentModel doc;
    CQServerGroup& group = refreshtest::addGroup(doc, "Find");
    group.addAddress(0x0100007F, 27500, false, kQuakeWorld)->name = "Duel Arena";
    group.addAddress(0x0100007F, 27501, false, kQuakeWorld)->name = "Team Fortress";
    refreshtest::RecordingView view;
    PellixDocCore core(doc, BrowserSettings{}, view);  // no workers are started
    core.buildTree(false);
    core.findOptions().text = "arena";
    TreeNode* match = core.findNext();
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(view.selected, match);
    EXPECT_EQ(match->item.server->name, "Duel Arena");
    EXPECT_EQ(core.findNext(), nullptr);  // the only match is the selection
    EXPECT_EQ(view.messages, (std::vector<std::string>{"Find Next: Pellix finished searching."}));
    EXPECT_EQ(view.selected, match);
}

TEST(ShowAddresses, NameSortFollowsTheSettingWithItsDirectionReset)
{
    DocumentModel doc;
    refreshtest::RecordingView view;
    PellixDocCore core(doc, BrowserSettings{}, view);
    core.serverSortRequest(nameSortColumn(false), false);
    core.serverSortRequest(nameSortColumn(false), false);
    EXPECT_EQ(core.sortState().sortDirection, -1);
    core.setShowAddresses(true);
    EXPECT_EQ(core.sortState().serverSortColumn, kSortByAddressName);
    EXPECT_EQ(core.sortState().sortDirection, 1);
    EXPECT_EQ(doc.serverSortColumn, kSortByAddressName);  // saved with the document
    core.setShowAddresses(false);
    EXPECT_EQ(core.sortState().serverSortColumn, kSortByName);
    core.serverSortRequest(kSortByPing, false);
    core.setShowAddresses(true);  // another column: left alone
    EXPECT_EQ(core.sortState().serverSortColumn, kSortByPing);
}
