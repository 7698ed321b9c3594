#include "tests/peers/gameservers/fake_server_farm.h"

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <queue>
#include <random>

namespace peers {

FakeServerConfig farmServerConfig(const FarmConfig& farm, int i)
{
    FakeServerConfig c;
    c.game = farm.game;
    c.hostName = farm.namePrefix + " " + std::to_string(i);
    c.map = i % 3 == 0 ? "dm4" : i % 3 == 1 ? "e1m2" : "aerowalk";
    c.maxPlayers = 16;
    for (int r = 0; r < farm.rules; ++r)
        c.rules.emplace_back("rule" + std::to_string(r), std::to_string((i + r) % 50));
    for (int p = 0; p < farm.players; ++p) {
        FakePlayer player;
        player.name = "player" + std::to_string(p);
        player.userId = p + 1;
        player.frags = (i * 7 + p * 3) % 60;
        player.seconds = 60 * (p + 1);
        player.ping = 20 + (i + p) % 80;
        player.skin = "base";
        player.top = p % 14;
        player.bottom = (p + 5) % 14;
        player.address = "127.0.0." + std::to_string(2 + p) + ":27001";
        c.players.push_back(player);
    }
    return c;
}

FakeServerFarm::FakeServerFarm(FarmConfig config) : config_(std::move(config)) {}

FakeServerFarm::~FakeServerFarm() { stop(); }

bool FakeServerFarm::start()
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0)
        return false;
    epoll_event wakeEvent{};
    wakeEvent.events = EPOLLIN;
    wakeEvent.data.u64 = UINT64_MAX;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wakeEvent);
    servers_.resize(static_cast<std::size_t>(config_.count));
    for (int i = 0; i < config_.count; ++i) {
        Server& s = servers_[static_cast<std::size_t>(i)];
        s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sin{};
        sin.sin_family = AF_INET;
        sin.sin_addr.s_addr = platform::ipv4(127, 0, 0, 1);
        socklen_t len = sizeof sin;
        if (s.fd < 0 || ::bind(s.fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0 ||
            ::getsockname(s.fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
            return false;
        s.port = ntohs(sin.sin_port);
        s.config = farmServerConfig(config_, i);
        if (config_.game == FakeGame::QuakeWorld)
            s.fixedReply = FakeGameServer::quakeWorldStatus(s.config);
        else if (config_.game == FakeGame::Quake2)
            s.fixedReply = FakeGameServer::quake2Status(s.config);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = static_cast<std::uint64_t>(i);
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, s.fd, &event) != 0)
            return false;
    }
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void FakeServerFarm::stop()
{
    if (running_.exchange(false)) {
        std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    for (Server& s : servers_)
        if (s.fd >= 0)
            ::close(s.fd), s.fd = -1;
    if (epoll_ >= 0)
        ::close(epoll_), epoll_ = -1;
    if (wake_ >= 0)
        ::close(wake_), wake_ = -1;
}

std::vector<platform::Ipv4Endpoint> FakeServerFarm::endpoints() const
{
    std::vector<platform::Ipv4Endpoint> out;
    out.reserve(servers_.size());
    for (const Server& s : servers_)
        out.push_back({platform::ipv4(127, 0, 0, 1), s.port});
    return out;
}

void FakeServerFarm::loop()
{
    using Clock = std::chrono::steady_clock;
    struct Pending {
        Clock::time_point due;
        int fd;
        sockaddr_in to;
        Packet packet;
        bool operator>(const Pending& o) const { return due > o.due; }
    };
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> delayed;
    std::mt19937 random(config_.seed);
    std::uniform_real_distribution<double> percent(0.0, 100.0);
    std::vector<epoll_event> ready(256);
    std::vector<std::uint8_t> buffer(4096);

    while (running_) {
        // A timeout to the microsecond: delayed replies neither go late nor spin.
        timespec timeout{};
        timespec* until = nullptr;
        if (!delayed.empty()) {
            auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(delayed.top().due - Clock::now()).count();
            wait = std::max<long long>(0, wait);
            timeout.tv_sec = static_cast<time_t>(wait / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait % 1'000'000'000);
            until = &timeout;
        }
        const int n = ::epoll_pwait2(epoll_, ready.data(), static_cast<int>(ready.size()), until, nullptr);
        for (int e = 0; e < n; ++e) {
            if (ready[e].data.u64 == UINT64_MAX)
                continue;
            Server& s = servers_[ready[e].data.u64];
            for (;;) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t got =
                    ::recvfrom(s.fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (got < 0)
                    break;
                ++requests_;
                if (config_.lossPercent > 0 && percent(random) < config_.lossPercent)
                    continue;
                Packet request(buffer.begin(), buffer.begin() + got);
                std::optional<Packet> reply;
                const bool status =
                    request.size() >= 10 && std::memcmp(request.data(), "\xFF\xFF\xFF\xFFstatus", 10) == 0;
                if (status && !s.fixedReply.empty())
                    reply = s.fixedReply;
                else
                    reply = FakeGameServer::answerFor(s.config, s.port, request);
                if (!reply)
                    continue;
                if (config_.delayMs > 0) {
                    delayed.push(
                        {Clock::now() + std::chrono::milliseconds(config_.delayMs), s.fd, from, std::move(*reply)});
                } else {
                    ::sendto(s.fd, reply->data(), reply->size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
                    ++replies_;
                }
            }
        }
        const auto now = Clock::now();
        while (!delayed.empty() && delayed.top().due <= now) {
            const Pending& p = delayed.top();
            ::sendto(p.fd, p.packet.data(), p.packet.size(), 0, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
            ++replies_;
            delayed.pop();
        }
    }
}

}  // namespace peers
