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
    EXPECT_EQ(urlListText(urls), "http://a.example/servers.html\r\nhttp://b.example/list.txt\r\n");
    EXPECT_EQ(parseUrlList(urlListText(urls)), urls);
    EXPECT_EQ(parseUrlList("\r\nhttp://x\n\n  \r\nhttp://y"), (std::vector<std::string>{"http://x", "  ", "http://y"}));
    EXPECT_TRUE(parseUrlList("").empty());
}

struct IncludePrintCase {
    AddressEntry entry;
    const char* line;
};

class IncludePrint : public testing::TestWithParam<IncludePrintCase> {};

TEST_P(IncludePrint, Line) { EXPECT_EQ(includeLine(GetParam().entry), GetParam().line); }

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
    const auto entries = parseIncludeList("1.2.3.4:27500\r\n\r\nhost.example\r\n5.6.7.8\n");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].port, 27500);
    EXPECT_EQ(entries[1].name, "host.example");
    EXPECT_EQ(entries[2].ip, ipFromOctets(5, 6, 7, 8));
    EXPECT_EQ(includeListText(entries), "1.2.3.4:27500\r\nhost.example:26000\r\n5.6.7.8:26000\r\n");
}

TEST(MastersPage, ChoicesFollowTheSettingsListAndDropOthers)
{
    const auto settings = defaultMasters();
    ASSERT_EQ(settings.size(), 9u);
    EXPECT_EQ(masterChoiceText(settings[1]), "id Deathmatch 192.246.40.37:27006");
    std::vector<AddressEntry> group = {settings[4], {ipFromOctets(9, 9, 9, 9), 27000, "gone"}, settings[0]};
    std::vector<bool> chosen;
    for (const auto& m : settings)
        chosen.push_back(groupUsesMaster(group, m));
    EXPECT_EQ(chosen, (std::vector<bool>{true, false, false, false, true, false, false, false, false}));
    const auto result = chosenMasters(settings, chosen);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].port, 27000);  // settings order, not the group's
    EXPECT_EQ(result[1].port, 27004);
}

TEST(GeneralPage, KindChoicesRoundTrip)
{
    EXPECT_EQ(rebuildKindChoices(5), (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(rebuildKindsFromChoices({false, true, false, true}), 10);
    EXPECT_EQ(rebuildKindsFromChoices(rebuildKindChoices(15)), 15);
}

TEST(DefaultMasters, FirstFiveShareIdsAddressOnTheirPorts)
{
    const auto masters = defaultMasters();
    const std::uint16_t ports[] = {27000, 27006, 27002, 27003, 27004, 27000, 27000, 27000, 27000};
    const char* aliases[] = {"id Master", "id Deathmatch", "id CTF", "id TF", "id Experimental"};
    for (std::size_t i = 0; i < masters.size(); ++i) {
        EXPECT_EQ(masters[i].port, ports[i]);
        if (i < 5) {
            EXPECT_EQ(masters[i].ip, masters[0].ip);
            EXPECT_EQ(masters[i].name, aliases[i]);
        } else {
            EXPECT_NE(masters[i].ip, masters[0].ip);
        }
    }
}

TEST(NewGroup, HasTheDefaultSources)
{
    CQServerGroup g;
    initNewGroup(g);
    EXPECT_EQ(g.name, "Game Server Group");
    EXPECT_EQ(g.rebuildKinds, 15);
    EXPECT_EQ(g.urlsQuake.size(), 1u);
    EXPECT_EQ(g.urlsHexen2.size(), 1u);
    EXPECT_EQ(g.urlsQuake2.size(), 1u);
    ASSERT_EQ(g.masters.size(), 2u);
    EXPECT_EQ(g.masters[0].port, 27000);
    EXPECT_EQ(g.masters[1].port, 27006);
    EXPECT_EQ(g.masters[0].ip, defaultMasterIp());
    EXPECT_EQ(g.refreshOnLoad, 1);
}

}  // namespace
}  // namespace pellix
