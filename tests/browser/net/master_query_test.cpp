/*
 * Runs queryMaster against fake masters on loopback and checks what it adds to a CQServerGroup and
 * what it reports through a RecordingSink. Each listed endpoint becomes one server of the
 * requested game kind. Failures go to the sink as one message naming the master, then a blank
 * line, then the reason. The cases cover duplicates across masters, empty and silent masters,
 * non-list replies, long lists split over datagrams for three kinds of master, the exact request
 * bytes, and masters given by host name through an injected HostResolver.
 */
#include <gtest/gtest.h>

#include "browser/model/cq_server_group.h"
#include "browser/net/master_query.h"
#include "tests/browser/net/recording_sink.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using namespace peers;

namespace {

// Builds a fake master listing the given endpoints; callers that need a different kind of master
// change game afterwards.
FakeServerConfig master(std::vector<platform::Ipv4Endpoint> list)
{
    FakeServerConfig c;
    c.game = FakeGame::Master;
    c.masterList = std::move(list);
    return c;
}

// Points at the fake's bound address and port; the third field is only a label.
AddressEntry entryOf(const FakeGameServer& peer) { return {peer.endpoint().address, peer.port(), "test master"}; }

std::vector<std::string> serversOf(const CQServerGroup& g)
{
    std::vector<std::string> out;
    for (const auto& s : g.servers)
        out.push_back(s->addressLabel(true, false) + "/" + std::to_string(s->kind));
    return out;
}

}  // namespace

// m1 lists a:27500 twice and m2 repeats b:27501, yet the group ends with three servers in
// first-seen order: a repeated endpoint is dropped both within one reply and across masters, while
// the same address on another port is a separate server.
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
    // The first datagram the master received is the fixed three-byte request that masterRequest
    // builds.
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

// dropFirst of 1000 makes the master ignore every request, so the query gives up after exactly two
// sends and reports a single message.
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
    // Every request gets the same non-list reply, whose text after the blank line is all the
    // message shows.
    c.behaviour.fixedReply = packetOf("\xFF\xFF\xFF\xFFn\ngo away");
    FakeGameServer m(c);
    ASSERT_TRUE(m.start());
    CQServerGroup group;
    RecordingSink sink;
    EXPECT_FALSE(queryMaster(group, entryOf(m), &sink));
    ASSERT_EQ(sink.masterErrors.size(), 1u);
    EXPECT_EQ(sink.masterErrors[0].substr(sink.masterErrors[0].find("\n\n")), "\n\ngo away");
}

// With port 0 the address is followed directly by the colon; any other port is written between
// them.
TEST(MasterQuery, ErrorTextLeavesOutAZeroPort)
{
    AddressEntry e{platform::ipv4(1, 2, 3, 4), 0, "x"};
    EXPECT_EQ(masterErrorMessage(e, "No response."), "Error getting master server list from 1.2.3.4:\n\nNo response.");
    e.port = 27000;
    EXPECT_EQ(masterErrorMessage(e, "t"), "Error getting master server list from 1.2.3.4:27000:\n\nt");
}

namespace {

std::vector<platform::Ipv4Endpoint> manyServers(int n)
{
    std::vector<platform::Ipv4Endpoint> list;
    for (int k = 0; k < n; ++k)
        list.push_back({platform::ipv4(10, std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)),
                        std::uint16_t(26000 + k % 1000)});
    return list;
}

}  // namespace

// A long list comes whole: in one datagram far beyond 2,048 bytes, or in many datagrams
// of one reply, in each of the three kinds of master.
TEST(MasterQuery, WholeListsOfEveryKind)
{
    struct Case {
        FakeGame game;
        int gameKind;
        // Records per datagram of the fake's reply; the cases with 0 cover the single large
        // datagram and those with 233 or 180 the many-datagram reply named above.
        std::size_t perDatagram;
    };
    for (const Case& k : {Case{FakeGame::Master, kQuakeWorld, 0}, Case{FakeGame::Master, kQuakeWorld, 233},
                          Case{FakeGame::Quake2Master, kQuake2, 233}, Case{FakeGame::Quake2Master, kQuake2, 0},
                          Case{FakeGame::GetserversMaster, kQuake, 180}}) {
        // Combines game and split size into one trace number so a failing case can be told apart.
        SCOPED_TRACE(int(k.game) * 1000 + int(k.perDatagram));
        FakeServerConfig c = master(manyServers(5000));
        c.game = k.game;
        c.masterRecordsPerDatagram = k.perDatagram;
        FakeGameServer m(c);
        ASSERT_TRUE(m.start());
        CQServerGroup group;
        RecordingSink sink;
        // The fifth argument is the kind given to every added server, as the front server's kind
        // confirms.
        ASSERT_TRUE(queryMaster(group, entryOf(m), &sink, nullptr, k.gameKind));
        ASSERT_EQ(group.servers.size(), 5000u);
        EXPECT_EQ(group.servers.front()->kind, k.gameKind);
        EXPECT_EQ(group.servers.back()->addressLabel(true, false), "10.0.19.135:26999");
        EXPECT_EQ(m.totalRequests(), 1);  // one request, every datagram of its reply taken
    }
}

// The requests of the other two kinds, byte by byte.
TEST(MasterQuery, RequestsOfQuake2AndGetserversMasters)
{
    // Each tuple holds the kind of master, the game kind to ask for, and the exact request bytes
    // that master must receive.
    for (auto [game, kind, request] :
         {std::tuple{FakeGame::Quake2Master, kQuake2, packetOf(std::string("query\n\0", 7))},
          std::tuple{FakeGame::GetserversMaster, kQuake,
                     packetOf("\xFF\xFF\xFF\xFFgetservers DarkPlaces-Quake 3 empty full")}}) {
        FakeServerConfig c = master({{platform::ipv4(10, 1, 1, 1), 26000}});
        c.game = game;
        FakeGameServer m(c);
        ASSERT_TRUE(m.start());
        CQServerGroup group;
        // Null sink and null error pointers are accepted.
        ASSERT_TRUE(queryMaster(group, entryOf(m), nullptr, nullptr, kind));
        EXPECT_EQ(serversOf(group), (std::vector<std::string>{"10.1.1.1:26000/" + std::to_string(kind)}));
        EXPECT_EQ(m.requests().at(0), request);
    }
}

// A master named by host is resolved when asked, and every address of the name is asked;
// a name that gives no address is a failed source with its own message.
TEST(MasterQuery, MastersByHostName)
{
    FakeGameServer m1(master({{platform::ipv4(10, 0, 0, 1), 27500}}));
    FakeServerConfig second = master({{platform::ipv4(10, 0, 0, 2), 27500}});
    second.bindAddress = platform::ipv4(127, 0, 0, 2);
    FakeGameServer m2(second);
    ASSERT_TRUE(m1.start());
    ASSERT_TRUE(m2.start(m1.port()));
    // Address 0 with a host name makes the entry resolved only when it is queried.
    AddressEntry named{0, m1.port(), "by name", "masters.test"};
    std::vector<std::string> asked;
    // Records every name asked and resolves it to both loopback masters.
    const HostResolver both = [&](std::string_view host) {
        asked.emplace_back(host);
        return std::vector<std::uint32_t>{platform::ipv4(127, 0, 0, 1), platform::ipv4(127, 0, 0, 2)};
    };
    CQServerGroup group;
    RecordingSink sink;
    ASSERT_TRUE(queryMaster(group, named, &sink, nullptr, kQuakeWorld, both));
    // The name is resolved once per query, and the lists from both addresses are merged in order.
    EXPECT_EQ(asked, (std::vector<std::string>{"masters.test"}));
    EXPECT_EQ(serversOf(group), (std::vector<std::string>{"10.0.0.1:27500/1", "10.0.0.2:27500/1"}));

    // The system's resolver, with the one name tests may look up.
    AddressEntry local{0, m1.port(), "", "localhost"};
    // Without an injected resolver the system's resolver is used, so localhost reaches the first
    // master.
    MasterResult result = fetchMasterList(local);
    EXPECT_TRUE(result.ok) << result.errorText;

    // A name that does not resolve: the failure names the master as typed.
    const HostResolver none = [](std::string_view) { return std::vector<std::uint32_t>{}; };
    std::string error;
    // The error out-parameter gets kMasterNotResolved, and the sink message names the host as
    // typed instead of an address.
    EXPECT_FALSE(queryMaster(group, named, &sink, &error, kQuakeWorld, none));
    EXPECT_EQ(error, kMasterNotResolved);
    ASSERT_EQ(sink.masterErrors.size(), 1u);
    EXPECT_EQ(sink.masterErrors[0], "Error getting master server list from masters.test:" + std::to_string(m1.port()) +
                                        ":\n\n" + kMasterNotResolved);
}
