// refresh-farm: N fake game servers on 127.0.0.1 in one process, with the matching
// .plx document and quakestat host list, until SIGTERM or SIGINT or --seconds.
//   refresh-farm [--game quakeworld|quake|hexen2|quake2] [--count N] [--players N]
//                [--rules N] [--delay MS] [--loss PERCENT] [--plx FILE] [--list FILE]
//                [--seconds N]
// Prints "READY n" once every socket is bound and the files are written.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/refresh/farm_document.h"
#include "tests/peers/gameservers/fake_server_farm.h"

int main(int argc, char** argv)
{
    peers::FarmConfig config;
    std::string plx, list;
    int seconds = 3600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--game")
            config.game = value == "quake"    ? peers::FakeGame::Quake
                          : value == "hexen2" ? peers::FakeGame::Hexen2
                          : value == "quake2" ? peers::FakeGame::Quake2
                                              : peers::FakeGame::QuakeWorld;
        else if (key == "--count")
            config.count = std::max(1, std::min(15000, std::atoi(value.c_str())));
        else if (key == "--players")
            config.players = std::max(0, std::min(32, std::atoi(value.c_str())));
        else if (key == "--rules")
            config.rules = std::max(0, std::min(64, std::atoi(value.c_str())));
        else if (key == "--delay")
            config.delayMs = std::max(0, std::min(5000, std::atoi(value.c_str())));
        else if (key == "--loss")
            config.lossPercent = std::max(0.0, std::min(100.0, std::atof(value.c_str())));
        else if (key == "--plx")
            plx = value;
        else if (key == "--list")
            list = value;
        else if (key == "--seconds")
            seconds = std::max(1, std::atoi(value.c_str()));
        else {
            std::fprintf(stderr, "refresh-farm: unknown option %s\n", key.c_str());
            return 2;
        }
    }
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    peers::FakeServerFarm farm(config);
    if (!farm.start()) {
        std::fprintf(stderr, "refresh-farm: cannot bind %d sockets (ulimit -n?)\n", config.count);
        return 1;
    }
    std::string problem;
    if (!plx.empty())
        problem = farmbench::writeFarmDocument(plx, farm.endpoints(), config.game);
    if (problem.empty() && !list.empty())
        problem = farmbench::writeQuakestatList(list, farm.endpoints(), config.game);
    if (!problem.empty()) {
        std::fprintf(stderr, "refresh-farm: %s\n", problem.c_str());
        return 1;
    }
    std::printf("READY %d\n", config.count);
    std::fflush(stdout);
    timespec limit{seconds, 0};
    sigtimedwait(&set, nullptr, &limit);
    std::printf("requests %lld replies %lld\n", farm.requests(), farm.replies());
    return 0;
}
