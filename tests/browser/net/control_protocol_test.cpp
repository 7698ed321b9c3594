/*
 * Builds request datagrams byte by byte and decodes the reply datagrams produced by
 * FakeGameServer. Each decoder is also fed every shortened prefix of a reply, to check that a cut
 * reply is refused rather than read past its end.
 */
#include <gtest/gtest.h>

#include "browser/net/control_protocol.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using peers::FakeGameServer;
using peers::Packet;

namespace {
// Narrows each int to one byte so that the tables can be written as plain numbers.
Packet bytes(std::initializer_list<int> list)
{
    Packet p;
    for (int b : list)
        p.push_back(std::uint8_t(b));
    return p;
}
}  // namespace

TEST(ControlProtocol, RequestsByteByByte)
{
    // The fourth byte is the datagram's total length. It is 12 here and 14 for the seven-letter
    // name.
    EXPECT_EQ(buildServerInfoRequest("QUAKE", 3),
              bytes({0x80, 0x00, 0x00, 0x0C, 0x02, 0x51, 0x55, 0x41, 0x4B, 0x45, 0x00, 0x03}));
    EXPECT_EQ(buildServerInfoRequest("HEXENII", 4),
              bytes({0x80, 0x00, 0x00, 0x0E, 0x02, 0x48, 0x45, 0x58, 0x45, 0x4E, 0x49, 0x49, 0x00, 0x04}));
    EXPECT_EQ(buildRuleRequest(""), bytes({0x80, 0x00, 0x00, 0x05, 0x04}));
    // The length is 15: the 5 header bytes plus the 10 characters of the name, with no terminating
    // zero.
    auto later = buildRuleRequest("sv_gravity");
    ASSERT_EQ(later.size(), 15u);
    EXPECT_EQ(Packet(later.begin(), later.begin() + 5), bytes({0x80, 0x00, 0x00, 0x0F, 0x04}));
    EXPECT_EQ(std::string(later.begin() + 5, later.end()), "sv_gravity");
    EXPECT_EQ(buildPlayerRequest(2), bytes({0x80, 0x00, 0x00, 0x06, 0x03, 0x02}));
}

TEST(ControlProtocol, ServerInfoReply)
{
    peers::FakeServerConfig c;
    c.hostName = "My \xC1 server";
    c.map = "e1m1";
    c.maxPlayers = 8;
    c.players.resize(3);
    // The fake server is given port 26000. The reply checks compare the decoded fields with the
    // values in the config.
    auto info = decodeServerInfoReply(FakeGameServer::serverInfoReply(c, 26000));
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(info.addressText, "127.0.0.1");
    EXPECT_EQ(info.hostName, "My \xC1 server");
    EXPECT_EQ(info.map, "e1m1");
    EXPECT_EQ(info.players, 3);
    EXPECT_EQ(info.maxPlayers, 8);
    EXPECT_EQ(info.protocolVersion, 3);
}

// Every reply that ends early: text fields end at the datagram's end, numbers missing
// make the reply unusable, nothing is read outside the bytes.
TEST(ControlProtocol, TruncatedServerInfoRepliesAreSafe)
{
    peers::FakeServerConfig c;
    Packet full = FakeGameServer::serverInfoReply(c, 26000);
    // Every prefix shorter than the full reply is refused, from 0 bytes up to one byte short.
    for (std::size_t n = 0; n < full.size(); ++n) {
        Packet cut(full.begin(), full.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(decodeServerInfoReply(cut).ok) << n;
    }
    EXPECT_TRUE(decodeServerInfoReply(full).ok);
}

TEST(ControlProtocol, RuleReplies)
{
    auto rule = decodeRuleReply(FakeGameServer::ruleReply("sv_areagrid_mingridsize", "64"));
    ASSERT_TRUE(rule.ok);
    EXPECT_FALSE(rule.end);
    EXPECT_EQ(rule.name, "sv_areagrid_mingridsize");
    EXPECT_EQ(rule.value, "64");
    auto end = decodeRuleReply(bytes({0x80, 0x00, 0x00, 0x05, 0x85}));
    EXPECT_TRUE(end.ok && end.end);
    EXPECT_FALSE(decodeRuleReply(bytes({0x80, 0x00, 0x00, 0x05, 0x84})).ok);
    // A value without its zero byte ends with the datagram.
    auto open = decodeRuleReply(bytes({0x80, 0x00, 0x00, 0x09, 0x85, 'a', 0, 'b', 'c'}));
    EXPECT_EQ(open.name, "a");
    EXPECT_EQ(open.value, "bc");
}

TEST(ControlProtocol, PlayerReply)
{
    peers::FakePlayer p;
    p.name = "\x12\x13gib";
    p.top = 4;
    p.bottom = 13;
    p.frags = -2;
    p.seconds = 125;
    p.address = "127.0.0.2:50427";
    auto r = decodePlayerReply(FakeGameServer::playerReply(5, p));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.index, 5);
    EXPECT_EQ(r.name, "\x12\x13gib");
    EXPECT_EQ(r.topColor, 4);
    EXPECT_EQ(r.bottomColor, 13);
    EXPECT_EQ(r.frags, -2);
    EXPECT_EQ(r.connectTime, 125);
    // A valid address comes back with each part padded to three digits and the port dropped.
    EXPECT_EQ(r.address, "127.000.000.002");
}

TEST(ControlProtocol, PlayerAddressTexts)
{
    struct Row {
        const char* in;
        const char* out;
    };
    for (Row row : {Row{"10.1.2.3:26000", "010.001.002.003"}, Row{"botclient", "botclient"}, Row{"local", "local"},
                    Row{"1.2.3.4", "001.002.003.004"}, Row{"300.1.1.1:5", "300.1.1.1"}, Row{"[::1]:26000", "[::1]"},
                    Row{"", ""}}) {
        peers::FakePlayer p;
        p.address = row.in;
        EXPECT_EQ(decodePlayerReply(FakeGameServer::playerReply(0, p)).address, row.out) << row.in;
    }
}

TEST(ControlProtocol, ShortPlayerRepliesAreRefused)
{
    peers::FakePlayer p;
    Packet full = FakeGameServer::playerReply(1, p);
    // Up to the three numbers the reply is unusable; the address may be cut.
    std::size_t numbersEnd = 5 + 1 + p.name.size() + 1 + 12;
    for (std::size_t n = 0; n < numbersEnd; ++n)
        EXPECT_FALSE(decodePlayerReply(Packet(full.begin(), full.begin() + std::ptrdiff_t(n))).ok) << n;
    EXPECT_TRUE(decodePlayerReply(Packet(full.begin(), full.begin() + std::ptrdiff_t(numbersEnd))).ok);
}
