#pragma once
// quakespasm as the player's engine in a test: its game data in a game folder, a program
// named quakespasm (so the launcher gives it that family's options) that runs the
// installed one as a dedicated server on a port of its own with unbuffered output into
// a log, and the reading of that log.
#include <chrono>
#include <string>
#include <vector>

namespace peers::real_engine {

struct Engine {
    std::string program;  // the program the player chooses
    std::string log;      // what quakespasm printed
    std::string error;    // why it cannot be used (no quakespasm, no fteqcc, ...)
};

// The data into game/id1 (with an autoexec.cfg, as a player has one) and the program
// into binFolder. The engine ends by itself after lifetime.
Engine prepare(const std::string& game, const std::string& binFolder, std::chrono::seconds lifetime);

// The log once it holds every one of needles or the engine ended (at most limit).
std::string waitForLog(const Engine& engine, const std::vector<std::string>& needles,
                       std::chrono::milliseconds limit = std::chrono::seconds(20));

// The lines of log that begin with "couldn't exec".
std::vector<std::string> failedExecs(const std::string& log);

}  // namespace peers::real_engine
