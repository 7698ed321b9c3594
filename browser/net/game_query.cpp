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

// Sends request until a reply passes accept() and then trust(); 1 accepted, 0 failed,
// -1 stopped. Replies accept() turns down wait out the send's wait, they never use up sends.
int exchange(UdpEngine& engine, CQServer& server, const std::vector<std::uint8_t>& request, Datagram& reply,
             const UdpEngine::Accept& accept, const UdpEngine::Accept& trust = {})
{
    for (int round = 0; round < kMaxExchangesPerStep; ++round) {
        int attemptUsed = 0;
        if (!engine.transact(target(server), request.data(), request.size(), reply, &attemptUsed, accept))
            return attemptUsed == -1 ? -1 : 0;
        if (!trust || trust(reply, attemptUsed))
            return 1;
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
            // A server still sending when the query's time is up keeps the rules it sent.
            return got == 0 && engine.deadlineReached() ? 1 : got;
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

// All players are asked at once; replies are matched by index.
int queryControlPlayers(UdpEngine& engine, CQServer& server)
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
    engine.flush();
    std::vector<bool> missing(count, true);
    int stillMissing = count;
    const platform::Ipv4Endpoint to = target(server);
    Datagram reply;
    for (int pass = 0; pass < engine.attempts(); ++pass) {
        for (int i = 0; i < count; ++i) {
            if (!missing[i])
                continue;
            auto request = buildPlayerRequest(static_cast<std::uint8_t>(i));
            if (!engine.send(to, request.data(), request.size())) {
                dropMissingPlayers(server, missing);
                return engine.stopped() ? -1 : 0;
            }
        }
        // Each pass waits one wait from its sends, however many other datagrams come.
        const auto passEnd = engine.waitEnd();
        for (;;) {
            int got = engine.waitDatagramUntil(reply, passEnd);
            if (got < 0) {
                dropMissingPlayers(server, missing);
                return -1;
            }
            if (got == 0)
                break;
            if (reply.sourceAddress != to.address || controlReplyCode(reply.bytes()) != kCcRepPlayerInfo)
                continue;
            PlayerReply p = decodePlayerReply(reply.bytes());
            if (!p.ok || p.index >= 128 || p.index >= count || !missing[p.index])
                continue;
            {
                std::lock_guard lock(server.lock);
                if (p.index < static_cast<int>(server.playerList.size())) {
                    CQPlayer& player = *server.playerList[p.index];
                    player.number = p.index;
                    player.name = std::move(p.name);
                    player.topColor = p.topColor;
                    player.bottomColor = p.bottomColor;
                    player.frags = p.frags;
                    player.connectTime = p.connectTime;
                    player.address = std::move(p.address);
                }
            }
            missing[p.index] = false;
            if (--stillMissing == 0)
                return 1;
        }
        if (engine.deadlineReached())
            break;
    }
    dropMissingPlayers(server, missing);
    // Cut by the query's time: the players that came are the answer.
    return engine.deadlineReached() ? 1 : 0;
}

int queryControl(UdpEngine& engine, CQServer& server, bool withRules, bool withPlayers, std::string_view game,
                 std::uint8_t version)
{
    auto request = buildServerInfoRequest(game, version);
    Datagram reply;
    int got = firstExchange(
        engine, server, request, reply,
        [](const Datagram& d, int) { return controlReplyCode(d.bytes()) == kCcRepServerInfo; },
        // A quick reply to a later send may be the late answer to an earlier one.
        [](const Datagram& d, int attemptUsed) { return attemptUsed == 0 || d.pingMs() >= kLateReplyGuardMs; });
    if (got <= 0)
        return got;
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
    if (withRules) {
        int rules = queryRules(engine, server);
        if (rules <= 0)
            return rules;
    }
    if (withPlayers) {
        int players = queryControlPlayers(engine, server);
        if (players <= 0)
            return players;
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
        // Older servers name the map only in their "info" reply.
        auto info = buildQuake2InfoRequest();
        Datagram infoReply;
        if (exchange(engine, server, info, infoReply,
                     [](const Datagram& d, int) { return hasOobPrefix(d.bytes(), "info\n"); }) == 1) {
            if (auto map = decodeQuake2InfoMap(infoReply.bytes())) {
                std::lock_guard lock(server.lock);
                server.map = *map;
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
