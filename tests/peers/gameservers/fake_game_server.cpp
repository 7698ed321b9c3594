#include "tests/peers/gameservers/fake_game_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace peers {

namespace {

void put16be(Packet& p, std::size_t at, std::uint16_t v)
{
    p[at] = std::uint8_t(v >> 8);
    p[at + 1] = std::uint8_t(v);
}
void add32le(Packet& p, std::int32_t value)
{
    auto v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        p.push_back(std::uint8_t(v >> (8 * i)));
}
void addText(Packet& p, std::string_view s) { p.insert(p.end(), s.begin(), s.end()); }
void addCString(Packet& p, std::string_view s)
{
    addText(p, s);
    p.push_back(0);
}
Packet control(std::uint8_t code) { return {0x80, 0x00, 0x00, 0x00, code}; }
Packet& sealControl(Packet& p)
{
    put16be(p, 2, std::uint16_t(p.size()));
    return p;
}
Packet oob(std::string_view text)
{
    std::string all = "\xFF\xFF\xFF\xFF" + std::string(text);
    return Packet(all.begin(), all.end());
}
std::string infoString(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string s;
    for (const auto& [k, v] : pairs)
        s += "\\" + k + "\\" + v;
    return s;
}

}  // namespace

FakeGameServer::FakeGameServer(FakeServerConfig config) : config_(std::move(config)) {}
FakeGameServer::~FakeGameServer() { stop(); }

bool FakeGameServer::start(std::uint16_t port)
{
    if (!socket_.open({config_.bindAddress, port}))
        return false;
    port_ = socket_.localEndpoint().port;
    if (config_.behaviour.source != ReplySource::Same) {
        std::uint32_t other =
            config_.behaviour.source == ReplySource::OtherAddress ? platform::ipv4(127, 0, 0, 2) : config_.bindAddress;
        if (!other_.open({other, 0}))
            return false;
    }
    running_ = true;
    thread_ = std::thread([this] { loop(); });
    return true;
}

void FakeGameServer::stop()
{
    running_ = false;
    socket_.interrupt();
    if (thread_.joinable())
        thread_.join();
    socket_.close();
    other_.close();
}

int FakeGameServer::requestsOf(int code) const
{
    std::lock_guard lock(lock_);
    auto it = counts_.find(code);
    return it == counts_.end() ? 0 : it->second;
}

int FakeGameServer::totalRequests() const
{
    std::lock_guard lock(lock_);
    return int(requests_.size());
}

int FakeGameServer::floodDropped() const
{
    std::lock_guard lock(lock_);
    return floodDropped_;
}

std::vector<Packet> FakeGameServer::requests() const
{
    std::lock_guard lock(lock_);
    return requests_;
}

void FakeGameServer::loop()
{
    Packet buffer(4096);
    int seen = 0;
    while (running_) {
        std::size_t length = 0;
        platform::Ipv4Endpoint from;
        auto status = socket_.receive(buffer.data(), buffer.size(), length, from);
        if (status != platform::UdpSocket::Status::Ok)
            break;
        Packet request(buffer.begin(), buffer.begin() + std::ptrdiff_t(length));
        int code = length >= 5 && request[0] == 0x80   ? request[4]
                   : length >= 5 && request[0] == 0xFF ? request[4]
                   : length > 0                        ? request[0]
                                                       : -1;
        {
            std::lock_guard lock(lock_);
            requests_.push_back(request);
            ++counts_[code];
        }
        if (seen++ < config_.behaviour.dropFirst)
            continue;
        if (config_.behaviour.ignore && config_.behaviour.ignore(request))
            continue;
        if (config_.behaviour.floodWindowMs > 0 && request.size() >= 5 && request[0] == 0x80 &&
            (request[4] == 0x02 || request[4] == 0x03)) {
            const auto now = std::chrono::steady_clock::now();
            auto [last, fresh] = lastCounted_.try_emplace(from.address, now);
            if (!fresh && now - last->second < std::chrono::milliseconds(config_.behaviour.floodWindowMs)) {
                std::lock_guard lock(lock_);
                ++floodDropped_;
                continue;
            }
            last->second = now;
        }
        const bool master = config_.game == FakeGame::Master || config_.game == FakeGame::Quake2Master ||
                            config_.game == FakeGame::GetserversMaster;
        if (master && !config_.behaviour.override && !config_.behaviour.fixedReply && answer(request)) {
            for (const Packet& part : masterReplies(config_))
                reply(part, from);
            continue;
        }
        std::optional<Packet> out;
        if (config_.behaviour.override)
            out = config_.behaviour.override(request);
        if (!out && config_.behaviour.fixedReply)
            out = config_.behaviour.fixedReply;
        if (!out)
            out = answer(request);
        if (!out)
            continue;
        if (config_.behaviour.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(config_.behaviour.delayMs));
        if (config_.behaviour.dripMs > 0 && seen > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(config_.behaviour.dripMs));
        if (config_.behaviour.junkFirstMs >= 0) {
            static const Packet junk = packetOf("\xFF\xFF\xFF\xFFjunk");
            reply(junk, from);
            std::this_thread::sleep_for(std::chrono::milliseconds(config_.behaviour.junkFirstMs));
        }
        reply(*out, from);
        if (config_.behaviour.duplicate)
            reply(*out, from);
    }
}

void FakeGameServer::reply(const Packet& packet, const platform::Ipv4Endpoint& to)
{
    platform::UdpSocket& via = other_.isOpen() ? other_ : socket_;
    via.sendTo(to, packet.data(), packet.size());
}

std::optional<Packet> FakeGameServer::answer(const Packet& request) { return answerFor(config_, port_, request); }

std::optional<Packet> FakeGameServer::answerFor(const FakeServerConfig& c, std::uint16_t port, const Packet& request)
{
    auto text = [&](std::size_t from) {
        return std::string(request.begin() + std::ptrdiff_t(std::min(from, request.size())), request.end());
    };
    switch (c.game) {
    case FakeGame::Quake:
    case FakeGame::Hexen2: {
        if (request.size() < 5 || request[0] != 0x80)
            return std::nullopt;
        switch (request[4]) {
        case 0x02:
            return serverInfoReply(c, port);
        case 0x04: {
            std::string previous = text(5);
            if (c.behaviour.endlessRules) {
                // An endless stream of distinct rules.
                int n = previous.empty() ? 0 : std::atoi(previous.c_str() + 1) + 1;
                return ruleReply("r" + std::to_string(n), "1");
            }
            std::size_t next = 0;
            if (!previous.empty()) {
                next = c.rules.size();
                for (std::size_t i = 0; i < c.rules.size(); ++i)
                    if (c.rules[i].first == previous)
                        next = i + 1;
            }
            if (next >= c.rules.size())
                return endOfRules();
            return ruleReply(c.rules[next].first, c.rules[next].second);
        }
        case 0x03: {
            if (request.size() < 6)
                return std::nullopt;
            int index = request[5];
            if (index >= int(c.players.size()) || c.behaviour.silentPlayers.count(index))
                return std::nullopt;
            return playerReply(index, c.players[std::size_t(index)]);
        }
        default:
            return std::nullopt;
        }
    }
    case FakeGame::QuakeWorld:
        if (text(0).rfind("\xFF\xFF\xFF\xFFstatus", 0) == 0)
            return quakeWorldStatus(c);
        return std::nullopt;
    case FakeGame::Quake2:
        if (text(0).rfind("\xFF\xFF\xFF\xFFstatus", 0) == 0)
            return quake2Status(c);
        if (text(0).rfind("\xFF\xFF\xFF\xFFinfo", 0) == 0) {
            // As a server of the final protocol answers: its own version or nothing useful.
            if (std::atoi(text(9).c_str()) != c.quake2Protocol)
                return oob("info\n" + c.hostName + ": wrong version\n");
            return quake2Info(c);
        }
        return std::nullopt;
    case FakeGame::Master:
        if (request.size() >= 2 && request[0] == 'c' && request[1] == '\n')
            return masterReply(c.masterList);
        return std::nullopt;
    case FakeGame::Quake2Master:
    case FakeGame::GetserversMaster: {
        const bool quake2 = c.game == FakeGame::Quake2Master;
        if (quake2 ? text(0).rfind("query", 0) == 0 : text(0).rfind("\xFF\xFF\xFF\xFFgetservers ", 0) == 0)
            return masterReplies(c).front();
        return std::nullopt;
    }
    }
    return std::nullopt;
}

Packet FakeGameServer::serverInfoReply(const FakeServerConfig& c, std::uint16_t port)
{
    Packet p = control(0x83);
    addCString(p, platform::formatIpv4(c.bindAddress) + ":" + std::to_string(port));
    addCString(p, c.hostName);
    addCString(p, c.map);
    p.push_back(std::uint8_t(c.players.size()));
    p.push_back(std::uint8_t(c.maxPlayers));
    p.push_back(c.game == FakeGame::Hexen2 ? 19 : 3);
    return sealControl(p);
}

Packet FakeGameServer::ruleReply(const std::string& name, const std::string& value)
{
    Packet p = control(0x85);
    addCString(p, name);
    addCString(p, value);
    return sealControl(p);
}

Packet FakeGameServer::endOfRules()
{
    Packet p = control(0x85);
    return sealControl(p);
}

Packet FakeGameServer::playerReply(int index, const FakePlayer& player)
{
    Packet p = control(0x84);
    p.push_back(std::uint8_t(index));
    addCString(p, player.name);
    add32le(p, player.top * 16 + player.bottom);
    add32le(p, player.frags);
    add32le(p, player.seconds);
    addCString(p, player.address);
    return sealControl(p);
}

Packet FakeGameServer::quakeWorldStatus(const FakeServerConfig& c)
{
    std::vector<std::pair<std::string, std::string>> info = {
        {"maxclients", std::to_string(c.maxPlayers)}, {"map", c.map}, {"hostname", c.hostName}};
    info.insert(info.end(), c.rules.begin(), c.rules.end());
    std::string body = "n" + infoString(info) + "\n";
    for (const auto& pl : c.players) {
        char line[512];
        std::snprintf(line, sizeof line, "%d %d %d %d \"%s\" \"%s\" %d %d\n", pl.userId, pl.frags, pl.seconds / 60,
                      pl.ping, pl.name.c_str(), pl.skin.c_str(), pl.top, pl.bottom);
        body += line;
    }
    Packet p = oob(body);
    p.push_back(0);  // real servers end the text with a zero byte
    return p;
}

Packet FakeGameServer::quake2Status(const FakeServerConfig& c)
{
    std::vector<std::pair<std::string, std::string>> info = {{"hostname", c.hostName},
                                                             {"maxclients", std::to_string(c.maxPlayers)}};
    if (c.quake2MapInStatus)
        info.emplace_back("mapname", c.map);
    info.insert(info.end(), c.rules.begin(), c.rules.end());
    std::string body = "print\n" + infoString(info) + "\n";
    for (const auto& pl : c.players) {
        char line[512];
        std::snprintf(line, sizeof line, "%d %d \"%s\"\n", pl.frags, pl.ping, pl.name.c_str());
        body += line;
    }
    return oob(body);
}

Packet FakeGameServer::quake2Info(const FakeServerConfig& c)
{
    char line[256];
    std::snprintf(line, sizeof line, "info\n%16s %8s %2d/%2d\n", c.hostName.c_str(), c.map.c_str(),
                  int(c.players.size()), c.maxPlayers);
    return oob(line);
}

std::vector<Packet> FakeGameServer::masterReplies(const FakeServerConfig& c)
{
    const std::size_t per = c.masterRecordsPerDatagram ? c.masterRecordsPerDatagram : c.masterList.size() + 1;
    std::vector<Packet> out;
    for (std::size_t first = 0; first < c.masterList.size() || out.empty(); first += per) {
        const std::vector<platform::Ipv4Endpoint> part(
            c.masterList.begin() + std::ptrdiff_t(std::min(first, c.masterList.size())),
            c.masterList.begin() + std::ptrdiff_t(std::min(first + per, c.masterList.size())));
        auto record = [](Packet& p, const platform::Ipv4Endpoint& ep) {
            std::uint8_t a[4];
            std::memcpy(a, &ep.address, 4);
            p.insert(p.end(), a, a + 4);
            p.push_back(std::uint8_t(ep.port >> 8));
            p.push_back(std::uint8_t(ep.port));
        };
        if (c.game == FakeGame::Quake2Master) {
            Packet p = oob("servers ");
            for (const auto& ep : part)
                record(p, ep);
            out.push_back(std::move(p));
        } else if (c.game == FakeGame::GetserversMaster) {
            Packet p = oob("getserversResponse");
            for (const auto& ep : part) {
                p.push_back('\\');
                record(p, ep);
            }
            for (char ch : std::string_view("\\EOT\0\0\0", 7))
                p.push_back(std::uint8_t(ch));
            out.push_back(std::move(p));
        } else {
            out.push_back(masterReply(part));
        }
        if (c.masterList.empty())
            break;
    }
    return out;
}

Packet FakeGameServer::masterReply(const std::vector<platform::Ipv4Endpoint>& list)
{
    Packet p = oob("d\n");
    for (const auto& ep : list) {
        std::uint8_t a[4];
        std::memcpy(a, &ep.address, 4);
        p.insert(p.end(), a, a + 4);
        p.push_back(std::uint8_t(ep.port >> 8));
        p.push_back(std::uint8_t(ep.port));
    }
    return p;
}

}  // namespace peers
