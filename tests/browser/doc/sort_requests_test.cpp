// Server and player sort requests: column, direction and rule after a sequence of
// requests, and what they do to a group's order.
#include <gtest/gtest.h>

#include "browser/model/cq_server_group.h"
#include "browser/doc/sort_requests.h"

using namespace pellix;

namespace {

// A request marked player goes to requestPlayerSort, which takes only the column and force. A null
// rule is passed to the server request as std::nullopt.
struct Request {
    bool player;
    int column;
    bool force = false;
    const char* rule = nullptr;
};

// A sequence of requests and the SortState fields expected after it. showAddresses is passed to
// every server request.
struct SortCase {
    const char* what;
    bool showAddresses;
    std::vector<Request> requests;
    int serverColumn, playerColumn, direction;
    const char* rule;
};

// The cases show these rules. Repeating a server column flips the direction. A new column restarts
// ascending, except column 4, which starts descending. Force counts as a new column. Column 0 with
// addresses shown becomes column 7. Column 6 keeps its old rule when none is given and restarts on
// a different one. Player columns 1 and 2 start descending and column 0 ascending. Servers and
// players share the one direction.
const SortCase kCases[] = {
    {"players twice: descending then ascending", false, {{false, 4}, {false, 4}}, 4, 1, 1, ""},
    {"players once: descending", false, {{false, 4}}, 4, 1, -1, ""},
    {"ping twice flips", false, {{false, 3, false}, {false, 5}, {false, 3}, {false, 3}}, 3, 1, -1, ""},
    {"forced request resets the direction", false, {{false, 2}, {false, 2}, {false, 2, true}}, 2, 1, 1, ""},
    {"forced players column is descending again", false, {{false, 4}, {false, 4}, {false, 4, true}}, 4, 1, -1, ""},
    {"name with addresses shown sorts by address and name", true, {{false, 0}}, 7, 1, 1, ""},
    {"name column 7 twice flips", true, {{false, 7}, {false, 7}}, 7, 1, -1, ""},
    {"rule column stores its rule", false, {{false, 6, false, "*gamedir"}}, 6, 1, 1, "*gamedir"},
    {"same rule twice flips",
     false,
     {{false, 6, false, "*gamedir"}, {false, 6, false, "*gamedir"}},
     6,
     1,
     -1,
     "*gamedir"},
    {"another rule restarts ascending",
     false,
     {{false, 6, false, "*gamedir"}, {false, 6, false, "*gamedir"}, {false, 6, false, "fraglimit"}},
     6,
     1,
     1,
     "fraglimit"},
    {"rule column without a rule keeps the old rule",
     false,
     {{false, 6, false, "dq"}, {false, 3}, {false, 6}},
     6,
     1,
     1,
     "dq"},
    {"player frags: descending", false, {{true, 0}, {true, 1}}, 3, 1, -1, ""},
    {"player frags twice: ascending", false, {{true, 0}, {true, 1}, {true, 1}}, 3, 1, 1, ""},
    {"player connect time: descending", false, {{true, 2}}, 3, 2, -1, ""},
    {"player name: ascending", false, {{true, 0}}, 3, 0, 1, ""},
    // A refresh re-sorts servers with force: the shared direction is +1 again.
    {"players by frags then a refresh", false, {{true, 0}, {true, 1}, {false, 3, true}}, 3, 1, 1, ""},
};

class SortTable : public testing::TestWithParam<SortCase> {};

}  // namespace

TEST_P(SortTable, EndsIn)
{
    const SortCase& c = GetParam();
    SortState state;  // ping, frags, ascending
    for (const Request& r : c.requests) {
        // Player requests ignore the rule and showAddresses fields.
        if (r.player)
            requestPlayerSort(state, r.column, r.force);
        else
            requestServerSort(state, r.column, r.force, r.rule ? std::optional<std::string>(r.rule) : std::nullopt,
                              c.showAddresses);
    }
    EXPECT_EQ(state.serverSortColumn, c.serverColumn) << c.what;
    EXPECT_EQ(state.playerSortColumn, c.playerColumn) << c.what;
    EXPECT_EQ(state.sortDirection, c.direction) << c.what;
    EXPECT_EQ(state.sortRule, c.rule) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SortTable, testing::ValuesIn(kCases));

namespace {
// The group's server names in their current order, used to check the order sortGroup leaves.
std::vector<std::string> names(const CQServerGroup& g)
{
    std::vector<std::string> out;
    for (const auto& s : g.servers)
        out.push_back(s->name);
    return out;
}
}  // namespace

// The servers are s0 to s4 with pings 40, 20, 40, 20, 40, all responded. Ascending ping gives the
// 20s (s1, s3) before the 40s (s0, s2, s4). Each tie stays in insertion order, so sorting is
// stable and repeating it moves nothing.
TEST(SortGroup, EqualKeysKeepTheirOrderAcrossSorts)
{
    CQServerGroup group;
    const int pings[] = {40, 20, 40, 20, 40};
    for (int i = 0; i < 5; ++i) {
        CQServer* s = group.addAddress(0x0100007F, static_cast<std::uint16_t>(27500 + i), false, kQuakeWorld);
        s->name = "s" + std::to_string(i);
        s->ping = pings[i];
        s->responded = true;
    }
    SortState state;
    sortGroup(group, state);
    EXPECT_EQ(names(group), (std::vector<std::string>{"s1", "s3", "s0", "s2", "s4"}));
    sortGroup(group, state);  // again: nothing moves
    EXPECT_EQ(names(group), (std::vector<std::string>{"s1", "s3", "s0", "s2", "s4"}));
    // Column 3 is already the server column (ping by default), so this flips to descending. The
    // 40s come first, each tie group still in its old order, and sortGroup copies -1 to the group.
    requestServerSort(state, 3, false, std::nullopt, false);  // flip: ties still keep their order
    sortGroup(group, state);
    EXPECT_EQ(names(group), (std::vector<std::string>{"s0", "s2", "s4", "s1", "s3"}));
    EXPECT_EQ(group.sortDirection, -1);
}

// The values "10", "9" and "100" compare as numbers: 9, 10, 100 gives s1, s0, s3. As text, "100"
// would come before "9". s2 has no fraglimit and sorts after them.
TEST(SortGroup, RuleValuesThatAreNumbersCompareAsNumbers)
{
    CQServerGroup group;
    const char* values[] = {"10", "9", nullptr, "100"};
    for (int i = 0; i < 4; ++i) {
        CQServer* s = group.addAddress(0x0100007F, static_cast<std::uint16_t>(27500 + i), false, kQuakeWorld);
        s->name = "s" + std::to_string(i);
        s->responded = true;
        if (values[i])
            s->rules.set("fraglimit", values[i]);
    }
    SortState state;
    requestServerSort(state, 6, false, std::string("fraglimit"), false);
    sortGroup(group, state);
    EXPECT_EQ(names(group), (std::vector<std::string>{"s1", "s0", "s3", "s2"}));
    // The same rule again flips to descending, giving s3, s0, s1, while s2 stays last instead of
    // moving first.
    requestServerSort(state, 6, false, std::string("fraglimit"), false);
    sortGroup(group, state);  // descending, and the server without the rule still last
    EXPECT_EQ(names(group), (std::vector<std::string>{"s3", "s0", "s1", "s2"}));
}
