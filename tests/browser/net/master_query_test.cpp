#include <gtest/gtest.h>

#include "browser/model/cq_server_group.h"
#include "browser/net/master_query.h"
#include "tests/browser/net/recording_sink.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using namespace peers;

namespace {

FakeServerConfig master(std::vector<platform::Ipv4Endpoint> list)
{
    FakeServerConfig c;
    c.game = FakeGame::Master;
    c.masterList = std::move(list);
    return c;
}

AddressEntry entryOf(const FakeGameServer& peer) { return {peer.endpoint().address, peer.port(), "test master"}; }

std::vector<std::string> serversOf(const CQServerGroup& g)
{
    std::vector<std::string> out;
    for (const auto& s : g.servers)
        out.push_back(s->addressLabel(true, false) + "/" + std::to_string(s->kind));
    return out;
}

}  // namespace

TEST(MasterQuery, AddsEveryAddressOnceAsQuakeWorld)
{
    const auto a = platform::ipv4(10, 0, 0, 1), b = platform::ipv4(10, 0, 0, 2);
    FakeGameServer m1(master({{a, 27500}, {b, 27501}, {a, 27500}}));
    FakeGameServer m2(master({{b, 27501}, {a, 28000}}));
    ASSERT_TRUE(m1.start());
    ASSERT_TRUE(m2.start());
    CQServerGroup group;
    RecordingSink sink;
    EXPECT_TRUE(queryMaster(group, entryOf(m1), &sink));
    EXPECT_TRUE(queryMaster(group, entryOf(m2), &sink));
    EXPECT_EQ(serversOf(group), (std::vector<std::string>{"10.0.0.1:27500/1", "10.0.0.2:27501/1", "10.0.0.1:28000/1"}));
    EXPECT_TRUE(group.includeQuakeWorld.empty());  // not remembered
    EXPECT_TRUE(sink.masterErrors.empty());
    auto request = m1.requests().at(0);
    EXPECT_EQ(request, (Packet{0x63, 0x0A, 0x00}));
}

TEST(MasterQuery, EmptyListIsSuccess)
{
    FakeGameServer m(master({}));
    ASSERT_TRUE(m.start());
    CQServerGroup group;
    RecordingSink sink;
    EXPECT_TRUE(queryMaster(group, entryOf(m), &sink));
    EXPECT_TRUE(group.servers.empty());
    EXPECT_TRUE(sink.masterErrors.empty());
}

TEST(MasterQuery, SilentMasterReportsNoResponseAfterTwoSends)
{
    FakeServerConfig c = master({});
    c.behaviour.dropFirst = 1000;
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    CQServerGroup group;
    RecordingSink sink;
    EXPECT_FALSE(queryMaster(group, entryOf(m), &sink));
    EXPECT_EQ(m.totalRequests(), 2);
    ASSERT_EQ(sink.masterErrors.size(), 1u);
    EXPECT_EQ(sink.masterErrors[0],
              "Error getting master server list from 127.0.0.1:" + std::to_string(m.port()) + ":\n\nNo response.");
}

TEST(MasterQuery, OtherReplyIsShownFromItsSeventhByte)
{
    FakeServerConfig c = master({});
    c.behaviour.fixedReply = packetOf("\xFF\xFF\xFF\xFFn\ngo away");
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    CQServerGroup group;
    RecordingSink sink;
    EXPECT_FALSE(queryMaster(group, entryOf(m), &sink));
    ASSERT_EQ(sink.masterErrors.size(), 1u);
    EXPECT_EQ(sink.masterErrors[0].substr(sink.masterErrors[0].find("\n\n")), "\n\ngo away");
}

TEST(MasterQuery, ErrorTextLeavesOutAZeroPort)
{
    AddressEntry e{platform::ipv4(1, 2, 3, 4), 0, "x"};
    EXPECT_EQ(masterErrorMessage(e, "No response."), "Error getting master server list from 1.2.3.4:\n\nNo response.");
    e.port = 27000;
    EXPECT_EQ(masterErrorMessage(e, "t"), "Error getting master server list from 1.2.3.4:27000:\n\nt");
}
