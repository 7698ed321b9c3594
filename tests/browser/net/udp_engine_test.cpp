// UdpEngine against real sockets on 127.0.0.1 (port 0).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "browser/net/udp_engine.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using namespace peers;
using namespace std::chrono;

namespace {

const std::uint32_t kLocal = platform::ipv4(127, 0, 0, 1);

// An echo peer that answers every datagram with its own bytes.
FakeServerConfig echoConfig(FakeBehaviour behaviour = {})
{
    FakeServerConfig c;
    c.game = FakeGame::Quake;
    c.behaviour = std::move(behaviour);
    c.behaviour.override = [](const Packet& request) { return std::optional<Packet>(request); };
    return c;
}

struct Engine : UdpEngine {
    Engine(int attempts, int waitMs, platform::Thread::Placement receiver = platform::Thread::Placement::Anywhere)
    {
        setAttempts(attempts);
        setWait(waitMs);
        setReceiverPlacement(receiver);
        EXPECT_TRUE(open());
    }
};

}  // namespace

TEST(UdpEngine, ClampsAttemptsAndWait)
{
    struct Row {
        int in, attempts;
        int waitIn, wait;
    };
    for (Row r : {Row{0, 1, 50, 100}, Row{-5, 1, 99, 100}, Row{1, 1, 100, 100}, Row{10, 10, 5000, 5000},
                  Row{11, 10, 5001, 5000}, Row{3, 3, 1500, 1500}}) {
        UdpEngine e;
        e.setAttempts(r.in);
        e.setWait(r.waitIn);
        EXPECT_EQ(e.attempts(), r.attempts) << r.in;
        EXPECT_EQ(e.waitMs(), r.wait) << r.waitIn;
    }
}

TEST(UdpEngine, TransactReturnsReplyWithPingAndFirstAttempt)
{
    FakeGameServer peer(echoConfig());
    ASSERT_TRUE(peer.start());
    Engine engine(2, 500);
    Datagram reply;
    int used = -2;
    const char request[] = "hello";
    ASSERT_EQ(engine.transact(peer.endpoint(), request, 5, reply, &used), 1);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.payload.data()), reply.length), "hello");
    EXPECT_EQ(reply.sourceAddress, kLocal);
    EXPECT_LT(reply.pingMs(), 400u);
}

// A receiver kept on the opening thread's processor serves the same exchanges and stops
// the same way.
TEST(UdpEngine, ReceiverPlacementsAnswerAndStop)
{
    FakeGameServer peer(echoConfig());
    ASSERT_TRUE(peer.start());
    for (auto placement : {platform::Thread::Placement::Anywhere, platform::Thread::Placement::StartersProcessor}) {
        Engine engine(2, 500, placement);
        Datagram reply;
        for (int round = 0; round < 3; ++round) {
            int used = -2;
            ASSERT_EQ(engine.transact(peer.endpoint(), "ping", 4, reply, &used), 1);
            EXPECT_EQ(used, 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.payload.data()), reply.length), "ping");
        }
        std::thread stopper([&] { engine.stop(); });
        stopper.join();
        int used = 0;
        EXPECT_EQ(engine.transact(peer.endpoint(), "ping", 4, reply, &used), 0);
        EXPECT_EQ(used, -1);
        EXPECT_FALSE(engine.receiving());
    }
}

TEST(UdpEngine, AcceptsReplyFromAnotherPortOfTheSameAddress)
{
    FakeBehaviour b;
    b.source = ReplySource::OtherPort;
    FakeGameServer peer(echoConfig(b));
    ASSERT_TRUE(peer.start());
    Engine engine(1, 500);
    Datagram reply;
    ASSERT_EQ(engine.transact(peer.endpoint(), "x", 1, reply), 1);
    EXPECT_NE(reply.sourcePort, peer.port());
}

TEST(UdpEngine, IgnoresReplyFromAnotherAddress)
{
    FakeBehaviour b;
    b.source = ReplySource::OtherAddress;
    FakeGameServer peer(echoConfig(b));
    ASSERT_TRUE(peer.start());
    Engine engine(2, 150);
    Datagram reply;
    int used = -2;
    EXPECT_EQ(engine.transact(peer.endpoint(), "x", 1, reply, &used), 0);
    EXPECT_EQ(peer.totalRequests(), 2);  // both attempts were sent
}

// Ten datagrams from another address, 100 ms apart, each restart the 300 ms wait; the
// real reply arrives after all of them (1 s later) and is still taken on attempt 0.
TEST(UdpEngine, UnrelatedDatagramsRestartTheWait)
{
    Engine engine(1, 300);
    platform::UdpSocket stranger, target;
    ASSERT_TRUE(stranger.open({platform::ipv4(127, 0, 0, 2), 0}));
    ASSERT_TRUE(target.open({kLocal, 0}));
    platform::Ipv4Endpoint me{kLocal, engine.localEndpoint().port};
    std::thread noise([&] {
        char buf[64];
        std::size_t len;
        platform::Ipv4Endpoint from;
        target.receive(buf, sizeof buf, len, from, 2000);
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(milliseconds(100));
            stranger.sendTo(me, "noise", 5);
        }
        std::this_thread::sleep_for(milliseconds(100));
        target.sendTo(me, "reply", 5);
    });
    Datagram reply;
    int used = -2;
    auto t0 = steady_clock::now();
    int got = engine.transact(target.localEndpoint(), "q", 1, reply, &used);
    noise.join();
    EXPECT_EQ(got, 1);
    EXPECT_EQ(used, 0);
    EXPECT_GE(steady_clock::now() - t0, milliseconds(1000));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.payload.data()), reply.length), "reply");
}

// The reply to the first send arrives after the second send: it is taken as the
// answer to the second, with the ping measured from there.
TEST(UdpEngine, LateReplyIsCreditedToTheLaterSend)
{
    FakeBehaviour b;
    b.delayMs = 250;
    b.override = [n = 0](const Packet& request) mutable {
        // Only the first send is answered (late); the second stays silent.
        return n++ == 0 ? std::optional<Packet>(request) : std::nullopt;
    };
    FakeServerConfig c;
    c.behaviour = b;
    FakeGameServer peer(c);
    ASSERT_TRUE(peer.start());
    Engine engine(2, 200);
    Datagram reply;
    int used = -2;
    ASSERT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used), 1);
    EXPECT_EQ(used, 1);
    EXPECT_LT(reply.pingMs(), 150u);  // 250 ms after the first send, ~50 after the second
}

TEST(UdpEngine, StoresAtMost2048BytesOfALongDatagram)
{
    FakeBehaviour b;
    b.fixedReply = Packet(3000, 0xAB);
    FakeServerConfig c;
    c.behaviour = b;
    FakeGameServer peer(c);
    ASSERT_TRUE(peer.start());
    Engine engine(1, 500);
    Datagram reply;
    ASSERT_EQ(engine.transact(peer.endpoint(), "q", 1, reply), 1);
    EXPECT_EQ(reply.length, 2048u);
    EXPECT_EQ(reply.payload[2047], 0xAB);
}

TEST(UdpEngine, StopEndsAWaitingTransactionAtOnce)
{
    FakeServerConfig silent;
    silent.behaviour.override = [](const Packet&) { return std::optional<Packet>(); };
    silent.behaviour.dropFirst = 1000;
    FakeGameServer peer(silent);
    ASSERT_TRUE(peer.start());
    Engine engine(10, 5000);
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        engine.stop();
    });
    Datagram reply;
    int used = 0;
    auto t0 = steady_clock::now();
    EXPECT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used), 0);
    auto waited = steady_clock::now() - t0;
    stopper.join();
    EXPECT_EQ(used, -1);
    EXPECT_LT(waited, milliseconds(1000));
    EXPECT_FALSE(engine.inService());
    // A stopped engine stays cancelled until its stop signal is reset after reopening.
    EXPECT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used), 0);
    EXPECT_EQ(used, -1);
    ASSERT_TRUE(engine.open());
    engine.resetStop();
    engine.setAttempts(1);
    engine.setWait(100);
    used = 0;
    EXPECT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used), 0);
    EXPECT_EQ(used, 0);
}

// stop() comes from other threads (the interface cancelling a refresh, the owner
// finishing) while the owner may still be sending: the socket is closed once, the owner's
// sends then fail, and the receiver is joined once (the tsan preset checks the rest).
TEST(UdpEngine, StopFromTwoThreadsWhileTheOwnerSends)
{
    FakeServerConfig silent;
    silent.behaviour.override = [](const Packet&) { return std::optional<Packet>(); };
    FakeGameServer peer(silent);
    ASSERT_TRUE(peer.start());
    for (int round = 0; round < 20; ++round) {
        Engine engine(1, 100);
        std::atomic<int> sent{0};
        std::thread owner([&] {
            for (int i = 0; i < 2000 && engine.send(peer.endpoint(), "x", 1); ++i)
                ++sent;
        });
        for (int i = 0; i < 100000 && sent < 5; ++i)
            std::this_thread::yield();
        std::thread other([&] { engine.stop(); });
        engine.stop();
        other.join();
        owner.join();
        EXPECT_FALSE(engine.inService());
        EXPECT_FALSE(engine.send(peer.endpoint(), "x", 1));
    }
}

// Datagrams pile up while nobody waits (between refreshes, say); a flood from anyone
// must not grow the queue without end: the newest kMaxQueued stay, the oldest go.
TEST(UdpEngine, AFloodKeepsOnlyTheNewestDatagrams)
{
    Engine engine(1, 100);
    platform::UdpSocket sender;
    ASSERT_TRUE(sender.open({kLocal, 0}));
    const platform::Ipv4Endpoint to{kLocal, engine.localEndpoint().port};
    const std::uint32_t extra = 100;
    const std::uint32_t total = std::uint32_t(UdpEngine::kMaxQueued) + extra;
    for (std::uint32_t i = 0; i < total; ++i) {
        ASSERT_TRUE(sender.sendTo(to, &i, sizeof i));
        // One at a time, so that the system's own buffer never drops any.
        for (int k = 0; k < 1000000 && engine.queued() + engine.dropped() <= i; ++k)
            std::this_thread::yield();
        ASSERT_EQ(engine.queued() + engine.dropped(), i + 1);
    }
    EXPECT_EQ(engine.queued(), UdpEngine::kMaxQueued);
    EXPECT_EQ(engine.dropped(), extra);
    Datagram d;
    ASSERT_EQ(engine.waitDatagram(d), 1);
    std::uint32_t oldestKept = 0;
    std::memcpy(&oldestKept, d.payload.data(), sizeof oldestKept);
    EXPECT_EQ(oldestKept, extra);
}

TEST(UdpEngine, FlushDropsStaleReplies)
{
    FakeBehaviour b;
    b.duplicate = true;
    FakeGameServer peer(echoConfig(b));
    ASSERT_TRUE(peer.start());
    Engine engine(1, 300);
    Datagram reply;
    ASSERT_EQ(engine.transact(peer.endpoint(), "a", 1, reply), 1);
    // The duplicate of "a" arrives and is queued; the next transaction drops it.
    for (int i = 0; i < 50 && engine.queued() == 0; ++i)
        std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(engine.queued(), 1u);
    ASSERT_EQ(engine.transact(peer.endpoint(), "b", 1, reply), 1);
    EXPECT_EQ(reply.payload[0], 'b');
}

TEST(UdpEngine, WaitTimesOutWithoutDatagrams)
{
    Engine engine(1, 100);
    Datagram d;
    auto t0 = steady_clock::now();
    EXPECT_EQ(engine.waitDatagram(d), 0);
    EXPECT_GE(steady_clock::now() - t0, milliseconds(95));
}

// Replies the caller turns down neither end the send's wait nor use up sends; the
// deadline ends a transaction that a stream of such replies would keep going.
TEST(UdpEngine, RefusedRepliesKeepTheWaitAndTheDeadlineEndsIt)
{
    FakeBehaviour echoTwice;
    echoTwice.junkFirstMs = 40;  // junk, then the echo 40 ms later
    FakeGameServer peer(echoConfig(echoTwice));
    ASSERT_TRUE(peer.start());
    Engine engine(3, 300);
    Datagram reply;
    int used = -2;
    const UdpEngine::Accept echoOnly = [](const Datagram& d, int) {
        return std::string(reinterpret_cast<const char*>(d.payload.data()), d.length) == "q";
    };
    ASSERT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used, echoOnly), 1);
    EXPECT_EQ(used, 0);
    EXPECT_GE(reply.pingMs(), 35u);
    EXPECT_EQ(peer.totalRequests(), 1);

    // Nothing is ever accepted: three sends, each waiting its 300 ms, until the deadline
    // cuts the last one short.
    const auto t0 = steady_clock::now();
    engine.setDeadline(t0 + milliseconds(750));
    EXPECT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used, [](const Datagram&, int) { return false; }), 0);
    const auto took = steady_clock::now() - t0;
    EXPECT_TRUE(engine.deadlineReached());
    EXPECT_GE(took, milliseconds(740));
    EXPECT_LT(took, milliseconds(1000));
    EXPECT_EQ(peer.totalRequests(), 1 + 3);
    engine.clearDeadline();
    EXPECT_TRUE(engine.deadlineReached());  // until the next deadline is set
    EXPECT_EQ(engine.transact(peer.endpoint(), "q", 1, reply, &used, echoOnly), 1);
}
