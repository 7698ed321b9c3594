// The editing forms of a group's sources: URL and include lists as text, masters, kinds.
#include <gtest/gtest.h>

#include "browser/model/cq_server_group.h"
#include "browser/model/default_sources.h"
#include "browser/model/group_sources.h"
#include "browser/model/ipv4.h"

namespace pellix {
namespace {

TEST(UrlList, PrintedWithCrLfAndReadBackWithoutEmptyLines)
{
    const std::vector<std::string> urls = {"http://a.example/servers.html", "http://b.example/list.txt"};
    // Every URL, the last one included, ends with CR LF.
    EXPECT_EQ(urlListText(urls), "http://a.example/servers.html\r\nhttp://b.example/list.txt\r\n");
    EXPECT_EQ(parseUrlList(urlListText(urls)), urls);
    // Empty lines are dropped whether they end in LF or CR LF, a line of only spaces is kept as it
    // is, and a last line with no line end is still read.
    EXPECT_EQ(parseUrlList("\r\nhttp://x\n\n  \r\nhttp://y"), (std::vector<std::string>{"http://x", "  ", "http://y"}));
    EXPECT_TRUE(parseUrlList("").empty());
}

struct IncludePrintCase {
    AddressEntry entry;
    const char* line;
};

class IncludePrint : public testing::TestWithParam<IncludePrintCase> {};

TEST_P(IncludePrint, Line) { EXPECT_EQ(includeLine(GetParam().entry), GetParam().line); }

// A set name is printed instead of the address; a zero port is left off only in the address form,
// while the name form prints it even when it is 0.
INSTANTIATE_TEST_SUITE_P(Entries, IncludePrint,
                         testing::Values(IncludePrintCase{{ipFromOctets(10, 0, 0, 5), 27500, ""}, "10.0.0.5:27500"},
                                         IncludePrintCase{{ipFromOctets(10, 0, 0, 5), 0, ""}, "10.0.0.5"},
                                         IncludePrintCase{{ipFromOctets(10, 0, 0, 5), 26000, "quake.example.org"},
                                                          "quake.example.org:26000"},
                                         IncludePrintCase{{0, 0, "quake.example.org"}, "quake.example.org:0"}));

struct IncludeParseCase {
    const char* line;
    std::uint32_t ip;
    std::uint16_t port;
    const char* name;
};

class IncludeParse : public testing::TestWithParam<IncludeParseCase> {};

TEST_P(IncludeParse, Entry)
{
    const auto& c = GetParam();
    const AddressEntry e = parseIncludeLine(c.line);
    EXPECT_EQ(e.ip, c.ip) << c.line;
    EXPECT_EQ(e.port, c.port) << c.line;
    EXPECT_EQ(e.name, c.name) << c.line;
}

// A missing port, or a colon with nothing after it, reads as 26000; a name entry keeps ip 0.
INSTANTIATE_TEST_SUITE_P(Lines, IncludeParse,
                         testing::Values(IncludeParseCase{"10.0.0.5:27500", ipFromOctets(10, 0, 0, 5), 27500, ""},
                                         IncludeParseCase{"10.0.0.5", ipFromOctets(10, 0, 0, 5), 26000, ""},
                                         IncludeParseCase{"10.0.0.5:", ipFromOctets(10, 0, 0, 5), 26000, ""},
                                         IncludeParseCase{"quake.example.org:26001", 0, 26001, "quake.example.org"},
                                         IncludeParseCase{"quake.example.org", 0, 26000, "quake.example.org"},
                                         IncludeParseCase{"quake.example.org:", 0, 26000, "quake.example.org"},
                                         // Not four octets up to 255: a name.
                                         IncludeParseCase{"10.0.0.256:27500", 0, 27500, "10.0.0.256"},
                                         IncludeParseCase{"10.0.0:27500", 0, 27500, "10.0.0"}));

TEST(IncludeList, ReadsEveryNonEmptyLineInOrder)
{
    // The blank CR LF line is skipped, and the last line ends with LF only.
    const auto entries = parseIncludeList("1.2.3.4:27500\r\n\r\nhost.example\r\n5.6.7.8\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].port, 27500);
    EXPECT_EQ(entries[1].name, "host.example");
    EXPECT_EQ(entries[2].ip, ipFromOctets(5, 6, 7, 8));
    // Entries read without a port are written with 26000, the port the parse filled in, and each
    // line ends with CR LF.
    EXPECT_EQ(includeListText(entries), "1.2.3.4:27500\r\nhost.example:26000\r\n5.6.7.8:26000\r\n");
}

TEST(MastersPage, ChoicesFollowTheSettingsListAndDropOthers)
{
    const auto settings = formerDefaultMasters();
    ASSERT_EQ(settings.size(), 9u);
    EXPECT_EQ(masterChoiceText(settings[1]), "id Deathmatch 192.246.40.37:27006");
    // The group holds settings[4], an entry that is not in the settings list, and settings[0], in
    // that order.
    std::vector<AddressEntry> group = {settings[4], {ipFromOctets(9, 9, 9, 9), 27000, "gone"}, settings[0]};
    std::vector<bool> chosen;
    for (const auto& m : settings)
        chosen.push_back(groupUsesMaster(group, m));
    // Only indices 0 and 4 are chosen; the "gone" entry has no choice of its own, so chosenMasters
    // drops it.
    EXPECT_EQ(chosen, (std::vector<bool>{true, false, false, false, true, false, false, false, false}));
    const auto result = chosenMasters(settings, chosen);
    ASSERT_EQ(result.size(), 2u);
    // settings[0] comes first even though the group listed settings[4] before it.
    EXPECT_EQ(result[0].port, 27000);  // settings order, not the group's
    EXPECT_EQ(result[1].port, 27004);
    // A master named by host is offered as typed, and chosen by its name.
    const auto today = defaultMasters();
    EXPECT_EQ(masterChoiceText(today[0]), "QuakeWorld.nu master.quakeworld.nu:27000");
    // Today's masters all have ip 0 and port 27000, so only the host text can tell today[2] from
    // today[3].
    EXPECT_TRUE(groupUsesMaster({today[2]}, today[2]));
    EXPECT_FALSE(groupUsesMaster({today[2]}, today[3]));
}

// Masters as typed: an address or a host name with a port; anything else is refused
// before it could reach a resolver.
TEST(MasterAddress, ParsedAsTyped)
{
    // When ok is false, parsing must give no value and the other fields go unused.
    struct Case {
        const char* text;
        bool ok;
        std::uint32_t ip;
        const char* host;
        std::uint16_t port;
    };
    // A missing port takes the 27000 passed in and outer spaces are trimmed; bad characters, an
    // empty, zero or out-of-range port, an octet above 255, an empty label, empty text and
    // bracketed IPv6 are all refused.
    for (const Case& c :
         {Case{"1.2.3.4", true, ipFromOctets(1, 2, 3, 4), "", 27000},
          Case{"1.2.3.4:27001", true, ipFromOctets(1, 2, 3, 4), "", 27001},
          Case{" master.quakeworld.nu:27000 ", true, 0, "master.quakeworld.nu", 27000},
          Case{"localhost", true, 0, "localhost", 27000}, Case{"bad name!", false, 0, "", 0},
          Case{"host:", false, 0, "", 0}, Case{"host:70000", false, 0, "", 0}, Case{"host:0", false, 0, "", 0},
          Case{"1.2.3.400", false, 0, "", 0}, Case{"a..b", false, 0, "", 0}, Case{"", false, 0, "", 0},
          Case{"[::1]:27000", false, 0, "", 0}}) {
        SCOPED_TRACE(c.text);
        auto entry = parseMasterAddress(c.text, 27000);
        ASSERT_EQ(entry.has_value(), c.ok);
        if (!entry)
            continue;
        EXPECT_EQ(entry->ip, c.ip);
        EXPECT_EQ(entry->host, c.host);
        EXPECT_EQ(entry->port, c.port);
    }
    // The Quake and Quake II pages' lists: lines as typed, each with its kind's port.
    const auto list =
        parseMasterList("dpmaster.example\r\n\r\n9.9.9.9:27901\nnot a master!\n", defaultMasterPort(kQuake));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(masterListText(list), "dpmaster.example:27950\r\n9.9.9.9:27901\r\n");
    EXPECT_EQ(defaultMasterPort(kQuake2), 27900);
}

TEST(GeneralPage, KindChoicesRoundTrip)
{
    // Bit i of the mask sets choice i: 5 sets bits 0 and 2, and choices 1 and 3 give 8 + 2 = 10.
    EXPECT_EQ(rebuildKindChoices(5), (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(rebuildKindsFromChoices({false, true, false, true}), 10);
    EXPECT_EQ(rebuildKindsFromChoices(rebuildKindChoices(15)), 15);
}

TEST(DefaultMasters, TodaysMastersByHostName)
{
    const auto masters = defaultMasters();
    std::vector<std::string> typed;
    for (const auto& m : masters) {
        EXPECT_EQ(m.ip, 0u);  // resolved when asked
        // masterAddressText prints host:port for these entries.
        typed.push_back(masterAddressText(m));
    }
    EXPECT_EQ(typed, (std::vector<std::string>{"master.quakeworld.nu:27000", "master.quakeservers.net:27000",
                                               "qwmaster.ocrana.de:27000", "qwmaster.fodquake.net:27000"}));
}

TEST(DefaultMasters, FormerFirstFiveShareIdsAddressOnTheirPorts)
{
    const auto masters = formerDefaultMasters();
    ASSERT_EQ(masters.size(), 9u);
    // The first five share one address and differ only in port and name; the last four are on port
    // 27000 at other addresses.
    const std::uint16_t ports[] = {27000, 27006, 27002, 27003, 27004, 27000, 27000, 27000, 27000};
    const char* aliases[] = {"id Master", "id Deathmatch", "id CTF", "id TF", "id Experimental"};
    for (std::size_t i = 0; i < masters.size(); ++i) {
        EXPECT_EQ(masters[i].port, ports[i]);
        if (i < 5) {
            EXPECT_EQ(masters[i].ip, masters[0].ip);
            EXPECT_EQ(masters[i].name, aliases[i]);
        } else {
            // Each of the last four is only checked against the first address, not against one
            // another.
            EXPECT_NE(masters[i].ip, masters[0].ip);
        }
    }
}

TEST(NewGroup, HasTheDefaultSources)
{
    CQServerGroup g;
    // initNewGroup sets the name, rebuildKinds 15 (all four kind bits), one URL in each kind's
    // list, today's masters and refreshOnLoad 1.
    initNewGroup(g);
    EXPECT_EQ(g.name, "Game Server Group");
    EXPECT_EQ(g.rebuildKinds, 15);
    EXPECT_EQ(g.urlsQuake.size(), 1u);
    EXPECT_EQ(g.urlsHexen2.size(), 1u);
    EXPECT_EQ(g.urlsQuake2.size(), 1u);
    // Today's masters: the ones of the first releases stopped answering long ago.
    EXPECT_EQ(g.masters, defaultMasters());
    EXPECT_EQ(g.refreshOnLoad, 1);
}

}  // namespace
}  // namespace pellix
