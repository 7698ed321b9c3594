#pragma once
// Many fake game servers in one process: one socket each on 127.0.0.1, all served by a
// single thread, with an optional reply delay (replies wait in a timer queue, so a
// delay never holds up other servers) and an optional loss rate.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp.h"
#include "tests/peers/gameservers/fake_game_server.h"

namespace peers {

struct FarmConfig {
    FakeGame game = FakeGame::QuakeWorld;
    int count = 100;
    int players = 8;
    int rules = 8;
    int delayMs = 0;         // before every reply
    double lossPercent = 0;  // replies dropped at random
    std::uint32_t seed = 1;
    std::string namePrefix = "Farm";
};

// The configuration of the farm's server number i (names, players and rules).
FakeServerConfig farmServerConfig(const FarmConfig& farm, int i);

class FakeServerFarm {
public:
    explicit FakeServerFarm(FarmConfig config);
    ~FakeServerFarm();
    FakeServerFarm(const FakeServerFarm&) = delete;
    FakeServerFarm& operator=(const FakeServerFarm&) = delete;

    // Binds every socket and starts the thread; false when a socket cannot be made.
    bool start();
    void stop();
    std::vector<platform::Ipv4Endpoint> endpoints() const;
    long long requests() const { return requests_; }
    long long replies() const { return replies_; }

private:
    struct Server {
        int fd = -1;
        std::uint16_t port = 0;
        FakeServerConfig config;
        Packet fixedReply;  // status replies do not change: made once
    };
    void loop();

    FarmConfig config_;
    std::vector<Server> servers_;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<long long> requests_{0};
    std::atomic<long long> replies_{0};
};

}  // namespace peers
