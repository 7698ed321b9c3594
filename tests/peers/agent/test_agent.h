#pragma once
// A Tolvane agent for tests, on 127.0.0.1: users with rights, passwords and ports, a
// logon state per client address, launch settings per game-server port, a five-page
// console, vitals and system information. It speaks the agent's side of the protocol
// with its own reading and writing of the datagrams (nothing shared with the client),
// and can misbehave on purpose.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp.h"

namespace peers {

struct AgentUser {
    std::string name;
    std::string password;
    std::uint32_t rights = 0x006;
    std::vector<std::uint16_t> ports;  // at most ten are kept
};

struct AgentGamePort {
    std::uint16_t port = 0;
    bool running = false;
    bool startWithAgent = false;
    bool dailyStart = false;
    std::uint32_t dailyStartSeconds = 0;
    bool dailyStop = false;
    std::uint32_t dailyStopSeconds = 0;
    std::string commandLine;
    std::uint64_t lastStart = 0;  // Windows file time
    std::uint32_t startedBy = 0;
    std::uint64_t lastStop = 0;
    std::uint32_t stoppedBy = 0;
};

struct AgentConfig {
    std::uint32_t credentialKey = 0;  // must match the client's
    std::vector<AgentUser> users;
    std::vector<AgentGamePort> ports;
    std::array<std::string, 5> console;  // page 4 is the newest
    std::uint32_t totalMemory = 0;
    std::uint32_t availableMemory = 0;
    std::vector<std::uint32_t> processorLoad;        // sent as given (count too)
    std::uint32_t processorCountField = 0xFFFFFFFF;  // overrides the count sent when set
    std::uint32_t majorVersion = 5, minorVersion = 0, buildNumber = 2195, platform = 2, serverEdition = 1;
    std::uint32_t physicalMemory = 0, processorCount = 1, speedMhz = 0, featureFlags = 0, signature = 0;
    std::string vendor = "GenuineIntel";  // 12 characters
    std::string systemText;               // computer name "\n" processor description
    std::uint32_t bindAddress = platform::ipv4(127, 0, 0, 1);
};

struct AgentBehaviour {
    int ignoreNext = 0;               // requests dropped without a reply
    int foreignReplies = 0;           // the next requests answered with another command code
    bool onlyForeignReplies = false;  // every request answered with another command code
    bool replyFromOtherPort = false;
    bool reportZeroAddress = false;                     // QueryLogonState leaves the client address 0
    std::map<std::uint32_t, std::int32_t> forcedError;  // command -> status 0 with this code
    std::set<std::uint32_t> silentPages;                // console pages never answered
    std::set<std::uint32_t> lateOncePages;              // console pages not answered the first time
    bool duplicatePages = false;
    std::uint32_t listPortsCountField = 0xFFFFFFFF;  // overrides the count sent when set
    std::uint32_t logonPortCountField = 0xFFFFFFFF;  // overrides the Logon reply's count
};

struct AgentRequest {
    std::uint32_t command = 0;
    std::uint16_t port = 0;
    std::uint32_t from = 0;
    std::string text;  // console command, start command line, user name of details
    std::vector<std::uint8_t> bytes;
};

class TestAgent {
public:
    explicit TestAgent(AgentConfig config);
    ~TestAgent();
    TestAgent(const TestAgent&) = delete;
    TestAgent& operator=(const TestAgent&) = delete;

    bool start(std::uint16_t port = 0);
    void stop();
    std::uint16_t port() const { return port_; }

    void setBehaviour(const AgentBehaviour& behaviour);
    std::vector<AgentRequest> requests() const;
    int requestsOf(std::uint32_t command) const;
    void clearRequests();
    // The user logged on from this client address (network order), empty when none.
    std::string loggedOnUser(std::uint32_t client) const;
    void logOn(std::uint32_t client, const std::string& user);
    AgentGamePort gamePort(std::uint16_t port) const;
    void addGamePort(const AgentGamePort& port);
    bool hasGamePort(std::uint16_t port) const;
    std::vector<AgentUser> users() const;

private:
    using Bytes = std::vector<std::uint8_t>;
    void loop();
    void handle(const Bytes& request, const platform::Ipv4Endpoint& from);
    void send(const Bytes& reply, const platform::Ipv4Endpoint& to);
    Bytes answer(const Bytes& request, std::uint32_t client, std::vector<Bytes>& extra);

    AgentConfig config_;
    AgentBehaviour behaviour_;
    std::map<std::uint32_t, std::string> logons_;
    std::map<std::uint16_t, AgentGamePort> ports_;
    std::vector<AgentRequest> requests_;
    std::map<std::uint32_t, int> pageRequests_;
    mutable std::mutex lock_;
    platform::UdpSocket socket_;
    platform::UdpSocket other_;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace peers
