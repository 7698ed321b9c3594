// fake-gameserver: runs fake game servers (or a master) on 127.0.0.1 until SIGTERM or
// SIGINT, or for at most --seconds. Prints "PORT n" for each server once bound.
//   fake-gameserver --game quake|quakeworld|hexen2|quake2|master|quake2master|getservers
//                   [--port N] [--count N] [--generate N] [--per-datagram N]
//                   [--name TEXT] [--map TEXT] [--players N] [--rules N] [--delay MS]
//                   [--drip MS] [--junk-first MS] [--endless-rules 1]
//                   [--list a.b.c.d:port,...] [--seconds N]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/peers/gameservers/fake_game_server.h"

using namespace peers;

int main(int argc, char** argv)
{
    FakeServerConfig config;
    int port = 0, count = 1, players = 0, rules = 0, seconds = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string key = argv[i], value = argv[i + 1];
        if (key == "--game") {
            config.game = value == "quakeworld"     ? FakeGame::QuakeWorld
                          : value == "hexen2"       ? FakeGame::Hexen2
                          : value == "quake2"       ? FakeGame::Quake2
                          : value == "master"       ? FakeGame::Master
                          : value == "quake2master" ? FakeGame::Quake2Master
                          : value == "getservers"   ? FakeGame::GetserversMaster
                                                    : FakeGame::Quake;
        } else if (key == "--port") {
            port = std::atoi(value.c_str());
        } else if (key == "--count") {
            count = std::max(1, std::min(1000, std::atoi(value.c_str())));
        } else if (key == "--name") {
            config.hostName = value;
        } else if (key == "--map") {
            config.map = value;
        } else if (key == "--players") {
            players = std::max(0, std::min(255, std::atoi(value.c_str())));
        } else if (key == "--rules") {
            rules = std::max(0, std::min(500, std::atoi(value.c_str())));
        } else if (key == "--delay") {
            config.behaviour.delayMs = std::atoi(value.c_str());
        } else if (key == "--drip") {
            config.behaviour.dripMs = std::atoi(value.c_str());
        } else if (key == "--junk-first") {
            config.behaviour.junkFirstMs = std::atoi(value.c_str());
        } else if (key == "--endless-rules") {
            config.behaviour.endlessRules = value == "1";
        } else if (key == "--generate") {
            // A master listing this many servers: 10.x.y.z:26000 and up.
            const int n = std::max(0, std::min(100000, std::atoi(value.c_str())));
            for (int k = 0; k < n; ++k)
                config.masterList.push_back(
                    {platform::ipv4(10, std::uint8_t(k >> 16), std::uint8_t(k >> 8), std::uint8_t(k)),
                     std::uint16_t(26000 + k % 1000)});
        } else if (key == "--per-datagram") {
            config.masterRecordsPerDatagram = std::size_t(std::max(0, std::atoi(value.c_str())));
        } else if (key == "--seconds") {
            seconds = std::max(1, std::atoi(value.c_str()));
        } else if (key == "--list") {
            std::size_t pos = 0;
            while (pos < value.size()) {
                std::size_t comma = value.find(',', pos);
                std::string item = value.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
                std::size_t colon = item.find(':');
                std::uint32_t ip;
                if (platform::parseIpv4(item.substr(0, colon), ip))
                    config.masterList.push_back(
                        {ip, std::uint16_t(colon == std::string::npos ? 27500 : std::atoi(item.c_str() + colon + 1))});
                if (comma == std::string::npos)
                    break;
                pos = comma + 1;
            }
        } else {
            std::fprintf(stderr, "fake-gameserver: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    for (int i = 0; i < rules; ++i)
        config.rules.emplace_back("rule" + std::to_string(i), std::to_string(i * 7));
    for (int i = 0; i < players; ++i) {
        FakePlayer p;
        p.name = "player" + std::to_string(i);
        p.userId = i + 1;
        p.frags = i * 3;
        p.seconds = 60 * i;
        p.ping = 10 + i;
        p.skin = "base";
        p.top = i % 14;
        p.bottom = (i + 3) % 14;
        config.players.push_back(p);
    }

    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);  // threads started below inherit the mask

    std::vector<std::unique_ptr<FakeGameServer>> servers;
    for (int i = 0; i < count; ++i) {
        auto server = std::make_unique<FakeGameServer>(config);
        if (!server->start(std::uint16_t(port ? port + i : 0))) {
            std::fprintf(stderr, "fake-gameserver: cannot bind port %d\n", port ? port + i : 0);
            return 1;
        }
        std::printf("PORT %u\n", server->port());
        servers.push_back(std::move(server));
    }
    std::fflush(stdout);
    timespec limit{seconds, 0};
    sigtimedwait(&set, nullptr, &limit);
    return 0;
}
