#include "browser/net/game_query.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "browser/model/cq_server.h"
#include "browser/net/control_protocol.h"
#include "browser/net/oob_protocol.h"

namespace pellix {

namespace {

// Under the server's lock: copyQueryResults reads the whole address from other threads.
platform::Ipv4Endpoint target(CQServer& server)
{
    std::lock_guard lock(server.lock);
    server.address.zero.fill(0);
    return {server.ip(), server.port()};
}

int pingOf(const Datagram& reply) { return static_cast<int>(reply.pingMs()); }

void setNoResponse(CQServer& server)
{
    server.responded = false;
    server.ping = kNoResponsePing;
}

// Replies of the right kind that are not trusted (a quick answer to a later send) start
// a new exchange, but not for ever: this many exchanges per step at most.
constexpr int kMaxExchangesPerStep = 16;

using Clock = UdpEngine::Clock;

std::int64_t nsOf(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}
Clock::time_point timeOfNs(std::int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); }

// Lets time pass until `until` (never past the query's deadline); datagrams that come
// meanwhile are dropped. -1 stopped, 0 otherwise.
int pause(UdpEngine& engine, Clock::time_point until)
{
    Datagram dropped;
    while (Clock::now() < until) {
        const int got = engine.waitDatagramUntil(dropped, until);
        if (got < 0)
            return -1;
        if (got == 0)
            return 0;
    }
    return 0;
}

// Sends request until a reply passes accept() and then trust(); 1 accepted, 0 failed,
// -1 stopped. Replies accept() turns down wait out the send's wait, they never use up sends.
// After a reply that is not trusted the next exchange waits out the server's flood
// window: a server that dropped the first send would drop a request sent at once too.
int exchange(UdpEngine& engine, CQServer& server, const std::vector<std::uint8_t>& request, Datagram& reply,
             const UdpEngine::Accept& accept, const UdpEngine::Accept& trust = {})
{
    for (int round = 0; round < kMaxExchangesPerStep; ++round) {
        int attemptUsed = 0;
        if (!engine.transact(target(server), request.data(), request.size(), reply, &attemptUsed, accept))
            return attemptUsed == -1 ? -1 : 0;
        if (!trust || trust(reply, attemptUsed))
            return 1;
        if (pause(engine, Clock::now() + std::chrono::milliseconds(kFloodWindowMs + kFloodMarginMs)) < 0)
            return -1;
    }
    return 0;
}

// The server-info step shared by the three protocols: failure handling as the
// workers expect it (a stop changes nothing, silence marks the server).
int firstExchange(UdpEngine& engine, CQServer& server, const std::vector<std::uint8_t>& request, Datagram& reply,
                  const UdpEngine::Accept& accept, const UdpEngine::Accept& trust = {})
{
    int got = exchange(engine, server, request, reply, accept, trust);
    if (got == 0)
        setNoResponse(server);
    return got;
}

// 1 every rule came, 0 the walk was cut (the rules that came are kept), -1 stopped.
int queryRules(UdpEngine& engine, CQServer& server)
{
    {
        std::lock_guard lock(server.lock);
        server.rules.clear();
    }
    std::string previous;
    Datagram reply;
    RuleReply rule;
    const UdpEngine::Accept isRule = [&rule](const Datagram& d, int) {
        rule = decodeRuleReply(d.bytes());
        return rule.ok;
    };
    for (int exchanges = 0; exchanges < kMaxRuleExchanges; ++exchanges) {
        auto request = buildRuleRequest(previous);
        int got = exchange(engine, server, request, reply, isRule);
        if (got <= 0)
            return got;
        if (rule.end)
            return 1;
        {
            std::lock_guard lock(server.lock);
            server.rules.set(rule.name, rule.value);
        }
        previous = std::move(rule.name);
    }
    return 1;  // a server that never ends its rules keeps what it sent
}

// Players whose records never came are not players of the list.
void dropMissingPlayers(CQServer& server, const std::vector<bool>& missing)
{
    std::lock_guard lock(server.lock);
    auto& list = server.playerList;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (i >= missing.size() || !missing[i])
            list[kept++] = std::move(list[i]);
    list.resize(kept);
}

// The player walk: every index is asked at once; indexes left unanswered are asked again
// one at a time, each request sent when the server's flood window since the last reply
// it gave has passed.
class PlayerWalk {
public:
    // knownWindow: the server showed a flood window before; the walk paces itself at once.
    PlayerWalk(UdpEngine& engine, CQServer& server, int count, Clock::time_point lastCounted, bool knownWindow)
        : engine_(engine), server_(server), to_(target(server)), missing_(count, true), stillMissing_(count),
          lastCounted_(lastCounted), knownWindow_(knownWindow)
    {
        // Long enough for a reply and the server's frame; short enough that a dropped
        // request costs little more than the window itself.
        const int ping = std::max(0, server.ping.load());
        replyWait_ = std::chrono::milliseconds(std::clamp(3 * ping + kPacedReplySlackMs, kPacedReplySlackMs,
                                                          std::max(engine.waitMs(), kPacedReplySlackMs)));
    }

    // 1 every player came, 0 cut by time or tries, -1 stopped.
    int run()
    {
        if (stillMissing_ == 0)
            return 1;
        engine_.flush();
        int got = 0;
        if (!knownWindow_) {
            const Clock::time_point burstStart = Clock::now();
            for (int i = 0; i < count(); ++i)
                if (!sendRequest(i))
                    return engine_.stopped() ? -1 : 0;
            // Replies that keep coming (a server answering one request per frame) keep the
            // burst going, within one wait from the sends.
            const Clock::time_point burstEnd = engine_.waitEnd();
            got = collect([&] { return std::min(burstEnd, lastArrival(burstStart) + replyWait_); }, -1);
            if (got != 0)
                return got;
            if (engine_.deadlineReached())
                return 0;
        }
        // Left unanswered: the server drops requests inside a window of its own. Each
        // request now waits for it, and the query's time grows by what that needs.
        extendDeadline();
        int misses = 0;
        const int rounds = std::max(engine_.attempts(), 2);
        for (int round = 0; round < rounds && stillMissing_ > 0; ++round) {
            for (int i = 0; i < count() && stillMissing_ > 0; ++i) {
                if (!missing_[i])
                    continue;
                const auto sendAt = lastCounted_ + std::chrono::milliseconds((kFloodWindowMs + kFloodMarginMs) *
                                                                             (1 + std::min(misses, 3)));
                got = collect([&] { return sendAt; }, -1);
                if (got != 0)
                    return got;
                if (engine_.deadlineReached())
                    return 0;
                if (!missing_[i])
                    continue;  // a late reply to an earlier request
                if (!sendRequest(i))
                    return engine_.stopped() ? -1 : 0;
                const auto replyEnd = Clock::now() + replyWait_;
                got = collect([&] { return replyEnd; }, i);
                if (got < 0)
                    return got;
                if (got == 1 && stillMissing_ == 0)
                    return 1;
                misses = missing_[i] ? misses + 1 : 0;
                if (engine_.deadlineReached())
                    return 0;
            }
        }
        return 0;
    }

    const std::vector<bool>& missing() const { return missing_; }
    bool paced() const { return paced_; }
    Clock::time_point lastCounted() const { return lastCounted_; }

private:
    int count() const { return static_cast<int>(missing_.size()); }

    bool sendRequest(int index)
    {
        auto request = buildPlayerRequest(static_cast<std::uint8_t>(index));
        if (engine_.deadline() && Clock::now() >= *engine_.deadline())
            return true;  // the collect that follows reports the deadline
        return engine_.send(to_, request.data(), request.size());
    }

    Clock::time_point lastArrival(Clock::time_point since) const { return std::max(since, lastReply_); }

    // Takes replies until end() or, with `index` >= 0, until that index was answered;
    // 1 when the awaited replies came, 0 time ran out, -1 stopped.
    template <typename End> int collect(End end, int index)
    {
        Datagram reply;
        for (;;) {
            if (stillMissing_ == 0 || (index >= 0 && !missing_[index]))
                return 1;
            const int got = engine_.waitDatagramUntil(reply, end());
            if (got <= 0)
                return got;
            take(reply);
        }
    }

    void take(const Datagram& reply)
    {
        if (reply.sourceAddress != to_.address || controlReplyCode(reply.bytes()) != kCcRepPlayerInfo)
            return;
        PlayerReply p = decodePlayerReply(reply.bytes());
        if (!p.ok || p.index >= 128 || p.index >= count() || !missing_[p.index])
            return;
        {
            std::lock_guard lock(server_.lock);
            if (p.index < static_cast<int>(server_.playerList.size())) {
                CQPlayer& player = *server_.playerList[p.index];
                player.number = p.index;
                player.name = std::move(p.name);
                player.topColor = p.topColor;
                player.bottomColor = p.bottomColor;
                player.frags = p.frags;
                player.connectTime = p.connectTime;
                player.address = std::move(p.address);
            }
        }
        missing_[p.index] = false;
        --stillMissing_;
        lastReply_ = lastCounted_ = Clock::now();
    }

    void extendDeadline()
    {
        paced_ = true;
        const auto current = engine_.deadline();
        if (!current)
            return;
        const int asked = std::min(stillMissing_, kMaxPacedPlayers);
        const auto need = Clock::now() +
                          asked * (std::chrono::milliseconds(kFloodWindowMs + kFloodMarginMs) + replyWait_) +
                          std::chrono::milliseconds(engine_.waitMs());
        if (need > *current)
            engine_.setDeadline(need);
    }

    UdpEngine& engine_;
    CQServer& server_;
    platform::Ipv4Endpoint to_;
    std::vector<bool> missing_;
    int stillMissing_;
    Clock::time_point lastCounted_;
    Clock::time_point lastReply_{};
    std::chrono::milliseconds replyWait_{};
    bool knownWindow_ = false;
    bool paced_ = false;
};

// 1 every player came, 0 the walk was cut (the players that came are kept), -1 stopped.
int queryControlPlayers(UdpEngine& engine, CQServer& server, Clock::time_point infoAnswered, bool knownWindow)
{
    const int count = server.players;
    {
        std::lock_guard lock(server.lock);
        auto& list = server.playerList;
        if (static_cast<int>(list.size()) > count)
            list.resize(count);
        while (static_cast<int>(list.size()) < count)
            list.push_back(std::make_unique<CQPlayer>());
    }
    if (count == 0)
        return 1;
    PlayerWalk walk(engine, server, count, infoAnswered, knownWindow);
    const int got = walk.run();
    // A server that showed a flood window is not asked again before it has passed.
    server.floodQuietUntilNs =
        walk.paced() ? nsOf(walk.lastCounted() + std::chrono::milliseconds(kFloodWindowMs + kFloodMarginMs)) : 0;
    if (got != 1)
        dropMissingPlayers(server, walk.missing());
    return got;
}

int queryControl(UdpEngine& engine, CQServer& server, bool withRules, bool withPlayers, std::string_view game,
                 std::uint8_t version)
{
    // The last query found a flood window still open: wait it out rather than be dropped.
    const bool knownWindow = server.floodQuietUntilNs.load() != 0;
    if (const std::int64_t quiet = server.floodQuietUntilNs.load(); quiet != 0) {
        const auto until = timeOfNs(quiet);
        if (until > Clock::now() &&
            until - Clock::now() <= std::chrono::milliseconds(kFloodWindowMs + kFloodMarginMs)) {
            if (pause(engine, until) < 0)
                return -1;
        }
    }
    auto request = buildServerInfoRequest(game, version);
    Datagram reply;
    int got = firstExchange(
        engine, server, request, reply,
        [](const Datagram& d, int) { return controlReplyCode(d.bytes()) == kCcRepServerInfo; },
        // A quick reply to a later send may be the late answer to an earlier one.
        [](const Datagram& d, int attemptUsed) { return attemptUsed == 0 || d.pingMs() >= kLateReplyGuardMs; });
    if (got <= 0)
        return got;
    const Clock::time_point infoAnswered = Clock::now();
    ServerInfoReply info = decodeServerInfoReply(reply.bytes());
    server.ping = pingOf(reply);
    server.responded = true;
    {
        std::lock_guard lock(server.lock);
        server.addressText = info.addressText;
        server.name = info.hostName;
        server.map = info.map;
    }
    server.players = info.players;
    server.maxPlayers = info.maxPlayers;
    server.protocolVersion = info.protocolVersion;
    // The server answered: whatever the walk brings, it is shown, marked when cut short.
    if (withRules) {
        int rules = queryRules(engine, server);
        if (rules < 0)
            return rules;
        if (rules == 0)
            server.complete = false;
    }
    if (withPlayers) {
        int players = queryControlPlayers(engine, server, infoAnswered, knownWindow);
        if (players < 0)
            return players;
        if (players == 0)
            server.complete = false;
    }
    return 1;
}

// Copies a status reply's players into the server's list, reusing existing entries.
void applyStatusPlayers(CQServer& server, std::vector<StatusPlayer>& players, bool quake2)
{
    auto& list = server.playerList;
    for (std::size_t i = 0; i < players.size(); ++i) {
        if (i >= list.size())
            list.push_back(std::make_unique<CQPlayer>());
        CQPlayer& player = *list[i];
        StatusPlayer& p = players[i];
        player.frags = p.frags;
        player.ping = p.ping;
        player.name = std::move(p.name);
        if (quake2) {
            player.number = player.connectTime = player.topColor = player.bottomColor = 0;
            player.skin.clear();
        } else {
            player.number = p.number;
            player.connectTime = p.connectTime;
            player.skin = std::move(p.skin);
            player.topColor = p.topColor;
            player.bottomColor = p.bottomColor;
        }
    }
    list.resize(players.size());
}

int queryQuakeWorld(UdpEngine& engine, CQServer& server)
{
    auto request = buildStatusRequest();
    Datagram reply;
    int got = firstExchange(engine, server, request, reply,
                            [](const Datagram& d, int) { return hasOobPrefix(d.bytes(), "n"); });
    if (got <= 0)
        return got;
    StatusReply status = decodeQuakeWorldStatus(reply.bytes());
    {
        std::lock_guard lock(server.lock);
        server.rules.clear();
        for (auto& [key, value] : status.rules)
            server.rules.set(key, value);
        if (status.name)
            server.name = *status.name;
        if (status.map)
            server.map = *status.map;
        if (status.maxPlayers)
            server.maxPlayers = *status.maxPlayers;
        // A reply without "hostname" keeps the last name, which may carry the mark already.
        constexpr std::string_view kPrivate = " (private)";
        const std::string* needpass = server.rules.find("needpass");
        if (needpass && decimalValue(*needpass) != 0 && (status.name || !server.name.ends_with(kPrivate)))
            server.name += kPrivate;
        applyStatusPlayers(server, status.players, false);
    }
    server.players = static_cast<int>(status.players.size());
    server.ping = pingOf(reply);
    server.responded = true;
    return 1;
}

int queryQuake2(UdpEngine& engine, CQServer& server)
{
    auto request = buildStatusRequest();
    Datagram reply;
    int got = firstExchange(engine, server, request, reply,
                            [](const Datagram& d, int) { return hasOobPrefix(d.bytes(), "print\n"); });
    if (got <= 0)
        return got;
    StatusReply status = decodeQuake2Status(reply.bytes());
    bool mapMissing;
    {
        std::lock_guard lock(server.lock);
        server.rules.clear();
        server.map.clear();
        for (auto& [key, value] : status.rules)
            server.rules.set(key, value);
        if (status.name)
            server.name = *status.name;
        if (status.map)
            server.map = *status.map;
        if (status.maxPlayers)
            server.maxPlayers = *status.maxPlayers;
        applyStatusPlayers(server, status.players, true);
        mapMissing = server.map.empty();
    }
    server.players = static_cast<int>(status.players.size());
    server.ping = pingOf(reply);
    server.responded = true;
    if (mapMissing) {
        // Older servers name the map only in their "info" reply, and answer it only in
        // their own protocol: the final one first, then the older one.
        for (int protocol : kQuake2Protocols) {
            auto info = buildQuake2InfoRequest(protocol);
            Datagram infoReply;
            if (exchange(engine, server, info, infoReply,
                         [](const Datagram& d, int) { return hasOobPrefix(d.bytes(), "info\n"); }) != 1)
                break;
            const std::string_view text(reinterpret_cast<const char*>(infoReply.payload.data()), infoReply.length);
            if (text.find(": wrong version") != std::string_view::npos)
                continue;
            if (auto map = decodeQuake2InfoMap(infoReply.bytes()); map && !map->empty()) {
                std::lock_guard lock(server.lock);
                server.map = *map;
                break;
            }
        }
    }
    return 1;
}

}  // namespace

int queryServer(UdpEngine& engine, CQServer& server, bool withRules, bool withPlayers)
{
    struct Budget {
        explicit Budget(UdpEngine& e) : engine(e)
        {
            engine.setDeadline(UdpEngine::Clock::now() +
                               std::chrono::milliseconds(kQueryBudgetFactor * engine.attempts() * engine.waitMs()));
        }
        ~Budget() { engine.clearDeadline(); }
        UdpEngine& engine;
    } budget(engine);
    server.complete = true;
    switch (server.kind) {
    case kQuake:
        return queryControl(engine, server, withRules, withPlayers, "QUAKE", 3);
    case kQuakeWorld:
        return queryQuakeWorld(engine, server);
    case kHexen2:
        return queryControl(engine, server, withRules, withPlayers, "HEXENII", 4);
    case kQuake2:
        return queryQuake2(engine, server);
    default:
        setNoResponse(server);
        return 0;
    }
}

}  // namespace pellix
