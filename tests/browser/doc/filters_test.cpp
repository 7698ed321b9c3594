// Filter evaluation: the table of exclusions in order, hide versus delete.
#include <gtest/gtest.h>

#include "browser/model/cq_server.h"
#include "browser/doc/filters.h"
#include "browser/doc/tree_item.h"

using namespace pellix;

namespace {

// One row of the table: the server's ping and player counts, the change applied to a default
// FilterSettings, and whether the server must stay visible.
struct FilterCase {
    const char* what;
    int ping, players, maxPlayers;
    void (*configure)(FilterSettings&);
    bool visible;
};

// Resets to the defaults, turns filtering on and switches off the max-ping and no-response rules,
// so each row below tests its one rule alone.
void enableOnly(FilterSettings& f)
{
    f = {};
    f.enableFilters = true;
    f.doMaxPing = false;
    f.doNoResponse = false;
}

// The captureless lambdas convert to the function pointer, and the comma operator chains several
// settings into one expression. A ping of 9999 is how these rows give a server that did not
// answer.
const FilterCase kCases[] = {
    {"filters off keeps everything", 9999, 0, 0, [](FilterSettings& f) { f.enableFilters = false; }, true},
    {"max ping excludes a slow server", 1001, 3, 8,
     [](FilterSettings& f) { enableOnly(f), f.doMaxPing = true, f.maxPing = 1000; }, false},
    {"max ping keeps a ping equal to the limit", 1000, 3, 8,
     [](FilterSettings& f) { enableOnly(f), f.doMaxPing = true, f.maxPing = 1000; }, true},
    {"max ping does not catch 9999", 9999, 0, 0,
     [](FilterSettings& f) { enableOnly(f), f.doMaxPing = true, f.maxPing = 1000; }, true},
    {"no response catches 9999", 9999, 0, 0,
     [](FilterSettings& f) { enableOnly(f), f.doMaxPing = true, f.doNoResponse = true; }, false},
    {"full server", 50, 8, 8, [](FilterSettings& f) { enableOnly(f), f.noFullServers = true; }, false},
    {"full test: 0 of 0 counts as full", 50, 0, 0, [](FilterSettings& f) { enableOnly(f), f.noFullServers = true; },
     false},
    {"not full", 50, 7, 8, [](FilterSettings& f) { enableOnly(f), f.noFullServers = true; }, true},
    {"empty server", 50, 0, 8, [](FilterSettings& f) { enableOnly(f), f.noEmptyServer = true; }, false},
    {"too empty below min", 50, 2, 16,
     [](FilterSettings& f) { enableOnly(f), f.noTooEmptyServers = true, f.minPlayers = 3; }, false},
    {"min players itself is kept", 50, 3, 16,
     [](FilterSettings& f) { enableOnly(f), f.noTooEmptyServers = true, f.minPlayers = 3; }, true},
    {"exactly max players is kept", 50, 12, 16,
     [](FilterSettings& f) { enableOnly(f), f.noTooFullServers = true, f.maxPlayers = 12; }, true},
    {"above max players", 50, 13, 16,
     [](FilterSettings& f) { enableOnly(f), f.noTooFullServers = true, f.maxPlayers = 12; }, false},
    {"defaults exclude no response", 9999, 0, 0, [](FilterSettings& f) { f = {}, f.enableFilters = true; }, false},
    {"defaults keep an answering server", 40, 0, 0, [](FilterSettings& f) { f = {}, f.enableFilters = true; }, true},
};

// GetParam gives the current row; no fixture state is needed.
class FilterTable : public testing::TestWithParam<FilterCase> {};

}  // namespace

TEST_P(FilterTable, Evaluates)
{
    const FilterCase& c = GetParam();
    CQServer server(0x0100007F, 26000, kQuake);
    server.ping = c.ping;
    server.players = c.players;
    server.maxPlayers = c.maxPlayers;
    FilterSettings settings;
    c.configure(settings);
    // Every row runs twice, because deleteBadResponse must change deleteWhenHidden but never the
    // visibility.
    for (bool deleteBad : {false, true}) {
        settings.deleteBadResponse = deleteBad;
        const FilterResult r = evaluateFilters(server, settings);
        // c.what names the failing row in the output.
        EXPECT_EQ(r.visible, c.visible) << c.what;
        // Only an excluded server is ever deleted, and only with "Delete Bad Response".
        EXPECT_EQ(r.deleteWhenHidden, !c.visible && deleteBad) << c.what;
    }
}

// Runs Evaluates once per entry of kCases.
INSTANTIATE_TEST_SUITE_P(Cases, FilterTable, testing::ValuesIn(kCases));

TEST(Filters, ApplyResetsAnEarlierExclusion)
{
    CQServer server(0x0100007F, 26000, kQuake);
    TreeItem item;
    item.itemKind = ItemKind::Server;
    item.server = &server;
    FilterSettings f;
    f.enableFilters = true;  // defaults: no response is excluded and deleted
    // The server has no response yet, so the default filters hide it and mark it for deletion.
    applyFilters(item, f);
    EXPECT_FALSE(item.visible);
    EXPECT_TRUE(item.deleteWhenHidden);
    server.ping = 30;
    // The second call must write both fields back, not only set them when a rule excludes the
    // server.
    applyFilters(item, f);
    EXPECT_TRUE(item.visible);
    EXPECT_FALSE(item.deleteWhenHidden);
}
