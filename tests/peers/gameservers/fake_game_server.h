#pragma once
// In-process stand-ins for Quake, QuakeWorld, Hexen II and Quake II servers and a
// QuakeWorld master, on 127.0.0.x. They answer the native queries and can misbehave on
// purpose: delays, dropped or duplicated replies, replies from another port or address,
// malformed or oversized replies, rules that never end, replies dripped out late, junk
// sent ahead of each reply.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/udp.h"

namespace peers {

// Master: a QuakeWorld master; Quake2Master answers "query", GetserversMaster answers
// "getservers" (the masters of the NetQuake family).
enum class FakeGame { Quake, QuakeWorld, Hexen2, Quake2, Master, Quake2Master, GetserversMaster };

struct FakePlayer {
    std::string name;
    int userId = 0;
    int frags = 0;
    int seconds = 0;  // connected time
    int ping = 0;
    std::string skin;
    int top = 0, bottom = 0;
    std::string address = "127.0.0.2:50427";
};

using Packet = std::vector<std::uint8_t>;

enum class ReplySource { Same, OtherPort, OtherAddress };

struct FakeBehaviour {
    int delayMs = 0;       // before every reply
    int dripMs = 0;        // before every reply but the first request's: an answer dripped out
    int junkFirstMs = -1;  // >= 0: a junk datagram first, then the reply this much later
    int dropFirst = 0;     // requests ignored at the start
    // Quake, Hexen II: server-info and player requests from an address that come within
    // this long of the last such request answered for it are dropped (rule requests are
    // not counted), as stock darkplaces does.
    int floodWindowMs = 0;
    bool duplicate = false;  // every reply twice
    ReplySource source = ReplySource::Same;
    bool endlessRules = false;                          // never send the end-of-rules reply
    std::set<int> silentPlayers;                        // player indexes never answered
    std::optional<Packet> fixedReply;                   // answer every request with these bytes
    std::function<bool(const Packet& request)> ignore;  // requests left unanswered
    // Last word: a reply of its own for a request (nullopt: the normal answer).
    std::function<std::optional<Packet>(const Packet& request)> override;
};

struct FakeServerConfig {
    FakeGame game = FakeGame::Quake;
    std::string hostName = "Fake Server";
    std::string map = "start";
    int maxPlayers = 16;
    std::vector<std::pair<std::string, std::string>> rules;  // in send order
    std::vector<FakePlayer> players;
    std::vector<platform::Ipv4Endpoint> masterList;  // masters: the servers they list
    std::size_t masterRecordsPerDatagram = 0;        // masters: records per datagram (0: all in one)
    bool quake2MapInStatus = true;                   // Quake II: "mapname" in status
    int quake2Protocol = 34;                         // Quake II: "info N" of another N is "wrong version"
    std::uint32_t bindAddress = platform::ipv4(127, 0, 0, 1);
    FakeBehaviour behaviour;
};

class FakeGameServer {
public:
    explicit FakeGameServer(FakeServerConfig config);
    ~FakeGameServer();
    FakeGameServer(const FakeGameServer&) = delete;
    FakeGameServer& operator=(const FakeGameServer&) = delete;

    bool start(std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const { return port_; }
    platform::Ipv4Endpoint endpoint() const { return {config_.bindAddress, port_}; }

    // Requests received so far, by the first byte of their command (control code, or
    // the first letter of an out-of-band command; 'c' for master requests).
    int requestsOf(int code) const;
    int totalRequests() const;
    // Requests dropped inside the flood window.
    int floodDropped() const;
    std::vector<Packet> requests() const;

    // The normal reply to a request; nullopt when the server would stay silent.
    std::optional<Packet> answer(const Packet& request);
    // The same for any configuration and port (the farm answers for many servers).
    static std::optional<Packet> answerFor(const FakeServerConfig& config, std::uint16_t port, const Packet& request);

    // Reply builders, usable without a running server.
    static Packet serverInfoReply(const FakeServerConfig& c, std::uint16_t port);
    static Packet ruleReply(const std::string& name, const std::string& value);
    static Packet endOfRules();
    static Packet playerReply(int index, const FakePlayer& p);
    static Packet quakeWorldStatus(const FakeServerConfig& c);
    static Packet quake2Status(const FakeServerConfig& c);
    static Packet quake2Info(const FakeServerConfig& c);
    static Packet masterReply(const std::vector<platform::Ipv4Endpoint>& list);
    // Every datagram of a master's reply for a configuration (each with the header).
    static std::vector<Packet> masterReplies(const FakeServerConfig& c);

private:
    void loop();
    void reply(const Packet& packet, const platform::Ipv4Endpoint& to);

    FakeServerConfig config_;
    platform::UdpSocket socket_;
    platform::UdpSocket other_;  // for replies from another port or address
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
    mutable std::mutex lock_;
    std::vector<Packet> requests_;
    std::map<int, int> counts_;
    int floodDropped_ = 0;  // guarded by lock_
    // The loop thread's alone: when each address's last counted request was answered.
    std::map<std::uint32_t, std::chrono::steady_clock::time_point> lastCounted_;
};

// Bytes of text, for tests.
inline Packet packetOf(std::string_view text) { return Packet(text.begin(), text.end()); }

}  // namespace peers
