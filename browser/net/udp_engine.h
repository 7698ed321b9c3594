#pragma once
// UdpEngine: one unconnected UDP socket, a receiver thread that queues every arriving
// datagram with its source and arrival tick, and a send-and-wait transaction with a
// bounded wait and a bounded number of sends. One engine serves one user thread at a
// time; stop() may come from any thread and wakes every waiter at once.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/thread.h"
#include "platform/udp.h"

namespace pellix {

constexpr std::size_t kMaxDatagram = 2048;

// Milliseconds from a monotonic clock, as a wrapping 32-bit tick.
std::uint32_t tickMs();

struct Datagram {
    std::array<std::uint8_t, kMaxDatagram> payload{};
    std::uint32_t sourceAddress = 0;  // network byte order
    std::uint32_t sendTime = 0;       // tick of the send this reply answers (set by transact)
    std::uint32_t receiveTime = 0;    // tick at arrival
    std::uint32_t length = 0;         // stored payload bytes
    std::uint16_t sourcePort = 0;     // host byte order

    std::span<const std::uint8_t> bytes() const { return {payload.data(), length}; }
    std::uint32_t pingMs() const { return receiveTime - sendTime; }
};

class UdpEngine {
public:
    using Clock = std::chrono::steady_clock;
    // Whether a reply from the target is the one awaited; attempt is the send it follows
    // (0 = first). Replies it turns down do not end the attempt's wait.
    using Accept = std::function<bool(const Datagram& reply, int attempt)>;

    static constexpr int kDefaultWaitMs = 1500;
    static constexpr int kDefaultAttempts = 2;
    // Datagrams kept while nobody takes them (a player step expects at most 255 replies);
    // when a flood fills the queue the oldest are dropped, so memory stays bounded.
    static constexpr std::size_t kMaxQueued = 1024;
    // Taken records kept for the receiver to reuse.
    static constexpr std::size_t kMaxSpare = 64;
    // Records handed to the receiver when the engine opens (a status reply and the next).
    static constexpr std::size_t kStartRecords = 4;
    // The receiver's stack: it only waits on the socket and moves records.
    static constexpr std::size_t kReceiverStackBytes = 64 * 1024;

    UdpEngine() = default;
    ~UdpEngine();
    UdpEngine(const UdpEngine&) = delete;
    UdpEngine& operator=(const UdpEngine&) = delete;

    // False when the socket cannot be opened or the receiver cannot be started.
    bool open();
    void stop();
    // A stopped engine that is opened again keeps its stop signal until this is called.
    void resetStop();

    // Where open() starts the receiver. StartersProcessor suits an engine whose user thread
    // mostly waits on it (one query): their hand-offs then stay on one processor.
    void setReceiverPlacement(platform::Thread::Placement placement) { receiverPlacement_ = placement; }
    void setAttempts(int n);
    void setWait(int ms);
    int attempts() const { return attempts_.load(); }
    int waitMs() const { return waitMs_.load(); }
    bool inService() const { return inService_.load(); }
    bool receiving() const { return receiving_.load(); }
    platform::Ipv4Endpoint localEndpoint() const;

    // A total time limit for the user thread's exchanges: until clearDeadline(), every
    // wait ends at `end` at the latest and no send is made after it. deadlineReached()
    // tells, until the next setDeadline(), whether an exchange was cut by it.
    void setDeadline(Clock::time_point end);
    void clearDeadline();
    bool deadlineReached() const { return deadlineReached_; }
    std::optional<Clock::time_point> deadline() const { return deadline_; }
    // Now plus the wait, or the deadline when that comes first.
    Clock::time_point waitEnd() const;

    bool send(const platform::Ipv4Endpoint& to, const void* bytes, std::size_t length);
    // -1 stopped, 0 time ran out, 1 a datagram was taken from the head of the queue.
    int waitDatagram(Datagram& out);
    // The same with the wait ending at `end` (and never after the deadline).
    int waitDatagramUntil(Datagram& out, Clock::time_point end);
    void flush();
    // 1 with reply filled, or 0; attemptsUsed gets the answering send (0 = first) or -1
    // when the engine was stopped meanwhile. Each send waits for a reply from the target
    // that accept() takes (any reply when accept is empty): replies it turns down do not
    // use up sends, the send's wait runs on; a datagram from another address starts the
    // wait again. The deadline, when set, ends it all.
    int transact(const platform::Ipv4Endpoint& to, const void* request, std::size_t length, Datagram& reply,
                 int* attemptsUsed = nullptr, const Accept& accept = {});
    bool stopped() const;
    // Datagrams queued and not yet taken (for tests).
    std::size_t queued() const;
    // Datagrams dropped because the queue was full.
    std::size_t dropped() const;

private:
    void receiverLoop();
    static void runReceiver(void* engine);
    void close();

    // Guards the socket and the receiver's handle: stop() may come from another thread
    // while the owner sends, opens or stops the engine itself.
    mutable std::mutex socketLock_;
    platform::UdpSocket socket_;
    // Started without heap allocation, so that a receiver that takes its records from
    // spare_ never touches the heap and glibc gives it no arena of its own.
    platform::Thread receiver_;
    platform::Thread::Placement receiverPlacement_ = platform::Thread::Placement::Anywhere;
    std::atomic<bool> receiving_{false};
    std::atomic<bool> inService_{true};
    std::atomic<int> waitMs_{kDefaultWaitMs};
    std::atomic<int> attempts_{kDefaultAttempts};
    // The user thread's alone.
    std::optional<Clock::time_point> deadline_;
    bool deadlineReached_ = false;

    mutable std::mutex queueLock_;
    std::condition_variable arrivals_;  // signalled per datagram and on stop
    std::deque<std::unique_ptr<Datagram>> queue_;
    std::vector<std::unique_ptr<Datagram>> spare_;
    bool stopSignal_ = false;  // guarded by queueLock_
    std::size_t dropped_ = 0;  // guarded by queueLock_
};

}  // namespace pellix
