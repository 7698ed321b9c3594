#include "browser/net/udp_engine.h"

#include <chrono>
#include <cstring>

namespace pellix {

std::uint32_t tickMs()
{
    using namespace std::chrono;
    return std::uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

UdpEngine::~UdpEngine() { stop(); }

bool UdpEngine::open()
{
    std::lock_guard guard(socketLock_);
    close();
    if (!socket_.open())
        return false;
    receiving_ = true;
    inService_ = true;
    {
        // The receiver starts with records made here: a thread's first allocation sets up
        // a heap arena of its own (a 128 MB reservation), which would otherwise be paid
        // before the first reply of every engine is queued.
        std::lock_guard lock(queueLock_);
        spare_.reserve(kMaxSpare);
        while (spare_.size() < kStartRecords)
            spare_.push_back(std::make_unique<Datagram>());
    }
    if (!receiver_.start(&UdpEngine::runReceiver, this, kReceiverStackBytes, receiverPlacement_)) {
        receiving_ = false;
        socket_.close();
        return false;
    }
    return true;
}

void UdpEngine::runReceiver(void* engine) { static_cast<UdpEngine*>(engine)->receiverLoop(); }

void UdpEngine::receiverLoop()
{
    std::unique_ptr<Datagram> record;
    {
        std::lock_guard lock(queueLock_);
        if (!spare_.empty()) {
            record = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!record)
        record = std::make_unique<Datagram>();
    while (receiving_) {
        std::size_t length = 0;
        platform::Ipv4Endpoint from;
        auto status = socket_.receive(record->payload.data(), record->payload.size(), length, from);
        if (status != platform::UdpSocket::Status::Ok || !receiving_)
            break;
        {
            std::lock_guard lock(queueLock_);
            record->receiveTime = tickMs();
            record->sourceAddress = from.address;
            record->sourcePort = from.port;
            record->length = std::uint32_t(length);
            if (queue_.size() >= kMaxQueued) {
                queue_.pop_front();
                ++dropped_;
            }
            queue_.push_back(std::move(record));
            // Records come back from the user thread: no allocation per datagram.
            if (!spare_.empty()) {
                record = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        arrivals_.notify_one();
        if (!record)
            record = std::make_unique<Datagram>();
    }
    // Kept for the next open rather than freed here, for the same reason.
    std::lock_guard lock(queueLock_);
    if (spare_.size() < kMaxSpare)
        spare_.push_back(std::move(record));
}

// Callers hold socketLock_.
void UdpEngine::close()
{
    receiving_ = false;
    socket_.interrupt();
    receiver_.join();
    socket_.close();
}

void UdpEngine::stop()
{
    inService_ = false;
    {
        std::lock_guard lock(queueLock_);
        stopSignal_ = true;
    }
    arrivals_.notify_all();
    {
        std::lock_guard guard(socketLock_);
        close();
    }
    flush();
}

void UdpEngine::resetStop()
{
    std::lock_guard lock(queueLock_);
    stopSignal_ = false;
}

bool UdpEngine::stopped() const
{
    std::lock_guard lock(queueLock_);
    return stopSignal_;
}

void UdpEngine::setAttempts(int n) { attempts_ = n < 1 ? 1 : n > 10 ? 10 : n; }
void UdpEngine::setWait(int ms) { waitMs_ = ms < 100 ? 100 : ms > 5000 ? 5000 : ms; }

bool UdpEngine::send(const platform::Ipv4Endpoint& to, const void* bytes, std::size_t length)
{
    std::lock_guard guard(socketLock_);
    return socket_.sendTo(to, bytes, length);
}

void UdpEngine::setDeadline(Clock::time_point end)
{
    deadline_ = end;
    deadlineReached_ = false;
}

void UdpEngine::clearDeadline() { deadline_.reset(); }

UdpEngine::Clock::time_point UdpEngine::waitEnd() const
{
    const auto end = Clock::now() + std::chrono::milliseconds(waitMs_.load());
    return deadline_ && *deadline_ < end ? *deadline_ : end;
}

int UdpEngine::waitDatagram(Datagram& out) { return waitDatagramUntil(out, waitEnd()); }

int UdpEngine::waitDatagramUntil(Datagram& out, Clock::time_point end)
{
    if (deadline_ && *deadline_ < end)
        end = *deadline_;
    std::unique_lock lock(queueLock_);
    bool woken = arrivals_.wait_until(lock, end, [this] { return stopSignal_ || !queue_.empty(); });
    if (stopSignal_)
        return -1;
    // Past the deadline even queued datagrams are left: a flood must not keep a step going.
    if (deadline_ && Clock::now() >= *deadline_) {
        deadlineReached_ = true;
        return 0;
    }
    if (!woken)
        return 0;
    // Only the stored bytes are copied; the record goes back to the receiver.
    Datagram& head = *queue_.front();
    out.sourceAddress = head.sourceAddress;
    out.sendTime = head.sendTime;
    out.receiveTime = head.receiveTime;
    out.length = head.length;
    out.sourcePort = head.sourcePort;
    std::memcpy(out.payload.data(), head.payload.data(), head.length);
    if (spare_.size() < kMaxSpare)
        spare_.push_back(std::move(queue_.front()));
    queue_.pop_front();
    return 1;
}

void UdpEngine::flush()
{
    std::lock_guard lock(queueLock_);
    for (auto& record : queue_)
        if (spare_.size() < kMaxSpare)
            spare_.push_back(std::move(record));
    queue_.clear();
}

std::size_t UdpEngine::queued() const
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

platform::Ipv4Endpoint UdpEngine::localEndpoint() const
{
    std::lock_guard guard(socketLock_);
    return socket_.localEndpoint();
}

std::size_t UdpEngine::dropped() const
{
    std::lock_guard lock(queueLock_);
    return dropped_;
}

int UdpEngine::transact(const platform::Ipv4Endpoint& to, const void* request, std::size_t length, Datagram& reply,
                        int* attemptsUsed, const Accept& accept)
{
    flush();
    for (int attempt = 0; attempt < attempts_; ++attempt) {
        if (stopped()) {
            // A send on a stopped engine fails; report it as a stop, not as silence.
            if (attemptsUsed)
                *attemptsUsed = -1;
            return 0;
        }
        if (deadline_ && Clock::now() >= *deadline_) {
            deadlineReached_ = true;
            return 0;
        }
        std::uint32_t sendTime = tickMs();
        if (!send(to, request, length)) {
            // A stop from another thread may close the socket just after the check above.
            if (attemptsUsed && stopped())
                *attemptsUsed = -1;
            return 0;
        }
        // A reply from the target that accept() turns down leaves the wait running from
        // the send; a datagram from elsewhere starts the full wait again.
        Clock::time_point end = waitEnd();
        for (;;) {
            int got = waitDatagramUntil(reply, end);
            if (got < 0) {
                if (attemptsUsed)
                    *attemptsUsed = -1;
                return 0;
            }
            if (got == 0)
                break;
            // Matched by address; the protocol layers check the content.
            if (reply.sourceAddress != to.address) {
                end = waitEnd();
                continue;
            }
            reply.sendTime = sendTime;
            if (accept && !accept(reply, attempt))
                continue;
            if (attemptsUsed)
                *attemptsUsed = attempt;
            return 1;
        }
    }
    return 0;
}

}  // namespace pellix
