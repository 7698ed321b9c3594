/*
 * Tests the out-of-band packet codec, where every packet starts with four 0xFF bytes. It checks
 * the two 20-byte requests, QuakeWorld status decoding (a backslash-separated info string followed
 * by one line per player), Quake2 status and info decoding, and decimalValue. Quake2 inputs come
 * from the fake server's own reply builders, so the fake and the decoders are checked against each
 * other.
 */
#include <gtest/gtest.h>

#include "browser/net/oob_protocol.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using peers::FakeGameServer;
using peers::Packet;
using peers::packetOf;

namespace {
// Adds the four-byte out-of-band prefix; the decoders reject a packet whose prefix differs, as the
// wrong-prefix test shows.
Packet oob(std::string_view text) { return packetOf("\xFF\xFF\xFF\xFF" + std::string(text)); }
std::string rule(const StatusReply& r, const std::string& key)
{
    for (const auto& [k, v] : r.rules)
        if (k == key)
            return v;
    return "<none>";
}
}  // namespace

TEST(OobProtocol, RequestsAreTwentyBytes)
{
    // Layout is the four-byte prefix, seven bytes of command text, then nine zero bytes padding
    // the request to 20.
    Packet status = buildStatusRequest();
    ASSERT_EQ(status.size(), 20u);
    EXPECT_EQ(std::string(status.begin() + 4, status.begin() + 11), "status\n");
    EXPECT_EQ(Packet(status.begin() + 11, status.end()), Packet(9, 0));
    Packet info = buildQuake2InfoRequest();
    ASSERT_EQ(info.size(), 20u);
    EXPECT_EQ(std::string(info.begin() + 4, info.begin() + 11), "info 26");
    EXPECT_EQ(Packet(info.begin() + 11, info.end()), Packet(9, 0));
}

// As mvdsv sends it: a player without a skin has "" as its skin.
TEST(OobProtocol, QuakeWorldStatusAsARealServerSendsIt)
{
    // Each player line holds number, frags, time, ping, quoted name, quoted skin, top and bottom
    // colour; the time field 3 comes back as connectTime 180, sixty times its value.
    auto r = decodeQuakeWorldStatus(oob("n\\maxfps\\77\\hostname\\KTX \xC1rena\\map\\dm6\\maxclients\\8\\needpass\\0\n"
                                        "5 12 3 25 \"\xE2ob\" \"base\" 4 13\n"
                                        "6 -1 0 12 \"noskin\" \"\" 2 3\n"
                                        "7 0 1 99 \"\" \"\" 0 0\n"
                                        "\0"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.name, "KTX \xC1rena");
    EXPECT_EQ(r.map, "dm6");
    EXPECT_EQ(r.maxPlayers, 8);
    EXPECT_EQ(rule(r, "maxfps"), "77");
    EXPECT_EQ(rule(r, "needpass"), "0");
    EXPECT_EQ(rule(r, "hostname"), "<none>");  // hostname, map, maxclients are not rules
    ASSERT_EQ(r.players.size(), 3u);
    EXPECT_EQ(r.players[0].number, 5);
    EXPECT_EQ(r.players[0].frags, 12);
    EXPECT_EQ(r.players[0].connectTime, 180);
    EXPECT_EQ(r.players[0].ping, 25);
    EXPECT_EQ(r.players[0].name, "\xE2ob");
    EXPECT_EQ(r.players[0].skin, "base");
    EXPECT_EQ(r.players[0].topColor, 4);
    EXPECT_EQ(r.players[0].bottomColor, 13);
    EXPECT_EQ(r.players[1].name, "noskin");
    EXPECT_EQ(r.players[1].skin, "");
    EXPECT_EQ(r.players[1].topColor, 2);  // colours survive the empty skin
    EXPECT_EQ(r.players[1].bottomColor, 3);
    // A line whose name and skin are both empty still counts as a player.
    EXPECT_EQ(r.players[2].name, "");
    EXPECT_EQ(r.players[2].ping, 99);
}

// One info-string case: the text after the prefix, the expected player count, and the expected
// last rule, with null keys meaning no rules at all.
struct InfoRow {
    const char* text;
    int players;
    const char* lastKey;
    const char* lastValue;
};

class QuakeWorldInfoString : public testing::TestWithParam<InfoRow> {};

// Only the last rule is checked, which also shows that keys keep the order in which they appear.
TEST_P(QuakeWorldInfoString, SplitsKeysAndFindsPlayers)
{
    const auto& row = GetParam();
    auto r = decodeQuakeWorldStatus(oob(row.text));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(int(r.players.size()), row.players);
    if (row.lastKey) {
        ASSERT_FALSE(r.rules.empty());
        EXPECT_EQ(r.rules.back().first, row.lastKey);
        EXPECT_EQ(r.rules.back().second, row.lastValue);
    } else {
        EXPECT_TRUE(r.rules.empty());
    }
}

// In the seventh row, a line that does not read as a player ends the player list, so the valid
// line after it is not counted either.
INSTANTIATE_TEST_SUITE_P(
    Rows, QuakeWorldInfoString,
    testing::Values(InfoRow{"n\\a\\1\\b\\2", 0, "b", "2"},  // no line feed, no players
                    InfoRow{"n\\a\\1\\b", 0, "b", ""},      // key without value
                    InfoRow{"n\\a\\1\n1 2 3 4 \"x\" \"y\" 5 6\n", 1, "a", "1"},
                    InfoRow{"n\\a\\1\\\n1 2 3 4 \"x\" \"y\" 5 6", 1, "a", "1"},  // key starting with LF
                    InfoRow{"n", 0, nullptr, nullptr},
                    InfoRow{"n\n1 2 3 4 \"x\" \"y\" 5 6\n7 8 9 10 \"z\" \"w\" 1 1\n", 2, nullptr, nullptr},
                    InfoRow{"n\\a\\1\nnot a player\n1 2 3 4 \"x\" \"y\" 5 6\n", 0, "a", "1"},
                    InfoRow{"n\\a\\1\n1 2\n", 1, "a", "1"}));  // a partial line still counts

TEST(OobProtocol, QuakeWorldTruncatedPlayerLines)
{
    // A line cut inside its name still gives a player with the fields read so far.
    auto r = decodeQuakeWorldStatus(oob("n\\a\\1\n1 2 3 4 \"cut"));
    // The name runs to the end of the packet without its closing quote, and the skin that was
    // never reached stays empty.
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].name, "cut");
    EXPECT_EQ(r.players[0].skin, "");
}

// 400 player lines are sent, and the decoder stops at kMaxStatusPlayers.
TEST(OobProtocol, QuakeWorldCapsPlayerLines)
{
    std::string text = "n\\a\\1\n";
    for (int i = 0; i < 400; ++i)
        text += "1 1 1 1 \"p\" \"\" 1 1\n";
    EXPECT_EQ(decodeQuakeWorldStatus(oob(text)).players.size(), kMaxStatusPlayers);
}

// Rejects a prefix shorter than four bytes, a reply of another type, a QuakeWorld-form reply
// passed to the Quake2 decoder, and a prefix whose first byte differs.
TEST(OobProtocol, WrongPrefixesAreNotStatusReplies)
{
    EXPECT_FALSE(decodeQuakeWorldStatus(packetOf("\xFF\xFF\xFF")).ok);
    EXPECT_FALSE(decodeQuakeWorldStatus(oob("print\n\\a\\b")).ok);
    EXPECT_FALSE(decodeQuake2Status(oob("n\\a\\b")).ok);
    EXPECT_FALSE(decodeQuake2Status(packetOf("\xFE\xFF\xFF\xFFprint\n")).ok);
}

TEST(OobProtocol, Quake2Status)
{
    peers::FakeServerConfig c;
    c.hostName = "Q2 box";
    c.map = "q2dm1";
    c.maxPlayers = 12;
    c.rules = {{"dmflags", "16"}};
    peers::FakePlayer a;
    a.name = "Grunt";
    a.frags = 7;
    a.ping = 48;
    c.players = {a};
    auto r = decodeQuake2Status(FakeGameServer::quake2Status(c));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.name, "Q2 box");
    EXPECT_EQ(r.map, "q2dm1");
    EXPECT_EQ(r.maxPlayers, 12);
    // Name and map also fill their own fields, yet unlike QuakeWorld status no key is removed from
    // the rules.
    EXPECT_EQ(rule(r, "hostname"), "Q2 box");  // every key is also a rule
    EXPECT_EQ(rule(r, "mapname"), "q2dm1");
    EXPECT_EQ(rule(r, "dmflags"), "16");
    ASSERT_EQ(r.players.size(), 1u);
    EXPECT_EQ(r.players[0].name, "Grunt");
    EXPECT_EQ(r.players[0].frags, 7);
    EXPECT_EQ(r.players[0].ping, 48);
}

// The map is the word after a run of several spaces following the host name, where single spaces
// stay part of the host; an info reply with no such run still decodes, with an empty map.
TEST(OobProtocol, Quake2InfoMap)
{
    struct Row {
        const char* text;
        const char* map;
    };
    for (Row row : {Row{"info\n          Q2 box    q2dm1 0/12\n", "q2dm1"},
                    Row{"info\n    a b    map7 1/8", "map7"},  // the host name may hold single spaces
                    Row{"info\nhost     end", "end"}, Row{"info\nno run here", ""}}) {
        auto map = decodeQuake2InfoMap(oob(row.text));
        ASSERT_TRUE(map) << row.text;
        EXPECT_EQ(*map, row.map) << row.text;
    }
    // A reply that is not an info reply gives no value at all, unlike an info reply that only
    // lacks a map.
    EXPECT_FALSE(decodeQuake2InfoMap(oob("print\n")));
    peers::FakeServerConfig c;
    c.hostName = "Long host name";
    c.map = "base1";
    // The fake server's own info reply, with a host name of several words, gives back its map.
    EXPECT_EQ(decodeQuake2InfoMap(FakeGameServer::quake2Info(c)), "base1");
}

// Leading spaces are skipped and digits are read up to the first non-digit; a value with no digits
// gives 0, a minus sign is kept, and overflow saturates at 2147483647.
TEST(OobProtocol, DecimalValue)
{
    EXPECT_EQ(decimalValue("2"), 2);
    EXPECT_EQ(decimalValue(" 16x"), 16);
    EXPECT_EQ(decimalValue("x"), 0);
    EXPECT_EQ(decimalValue("-3"), -3);
    EXPECT_EQ(decimalValue("99999999999999"), 2147483647);
}
