/*
 * Checks the master-list codec: masterRequest builds a fixed three-byte request, and
 * decodeMasterReply turns a reply into server endpoints in their order, treats a bare header as a
 * successful empty list, and reports any other reply as not ok with its text taken from the
 * seventh byte.
 */
#include <gtest/gtest.h>

#include "browser/net/master_protocol.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using peers::Packet;

TEST(MasterProtocol, RequestIsThreeBytes) { EXPECT_EQ(masterRequest(), (Packet{0x63, 0x0A, 0x00})); }

TEST(MasterProtocol, RecordsInOrderAndIncompleteTailIgnored)
{
    Packet reply = peers::FakeGameServer::masterReply(
        {{platform::ipv4(10, 0, 0, 1), 27500}, {platform::ipv4(192, 168, 1, 2), 27501}});
    reply.insert(reply.end(), {1, 2, 3, 4, 5});  // five bytes of a sixth record
    // Only whole records are decoded, so the five trailing bytes add no server and do not make the
    // reply fail.
    auto r = decodeMasterReply(reply);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.servers.size(), 2u);
    EXPECT_EQ(platform::formatIpv4(r.servers[0].address), "10.0.0.1");
    EXPECT_EQ(r.servers[0].port, 27500);
    EXPECT_EQ(platform::formatIpv4(r.servers[1].address), "192.168.1.2");
    EXPECT_EQ(r.servers[1].port, 27501);
}

TEST(MasterProtocol, HeaderOnlyIsAnEmptyList)
{
    auto r = decodeMasterReply(Packet{0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x0A});
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.servers.empty());
}

TEST(MasterProtocol, OtherRepliesGiveTheirTextFromTheSeventhByte)
{
    auto r = decodeMasterReply(peers::packetOf("\xFF\xFF\xFF\xFFn\nbusy, try later"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorText, "busy, try later");
    // A packet too short to reach the seventh byte still decodes, with empty text.
    EXPECT_EQ(decodeMasterReply(Packet{0xFF, 0xFF}).errorText, "");
    EXPECT_FALSE(decodeMasterReply(Packet{}).ok);
}
