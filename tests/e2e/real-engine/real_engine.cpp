/*
 * Sets up quakespasm as a test's engine and reads what it prints. prepare checks that quakespasm,
 * fteqcc, stdbuf and timeout exist, builds the game data into game/id1 and writes a shell wrapper
 * into binFolder. That wrapper runs quakespasm as a dedicated server with unbuffered output
 * appended to the log. A test calls prepare first, starts the wrapper through other programs, then
 * polls engine.log with waitForLog and checks it with failedExecs.
 */
#include "tests/e2e/real-engine/real_engine.h"

#include <sys/stat.h>

#include <thread>

#include "platform/fs.h"
#include "tests/peers/realservers/game_data.h"
#include "tests/peers/realservers/quakespasm_data.h"
#include "tests/peers/realservers/real_server.h"

namespace peers::real_engine {

// It stops at the first failure with error set; program and log stay empty when a tool is missing.
Engine prepare(const std::string& game, const std::string& binFolder, std::chrono::seconds lifetime)
{
    Engine engine;
    const std::string quakespasm = findQuakespasm();
    const std::string fteqcc = findProgram("fteqcc");
    const std::string stdbuf = findProgram("stdbuf");
    const std::string timeout = findProgram("timeout");
    if (quakespasm.empty() || fteqcc.empty() || stdbuf.empty() || timeout.empty()) {
        engine.error = "quakespasm, fteqcc, stdbuf or timeout is not installed";
        return engine;
    }
    if (std::string error = writeQuakespasmData(fteqcc, game + "/id1"); !error.empty()) {
        engine.error = error;
        return engine;
    }
    platform::writeFile(game + "/id1/autoexec.cfg", "echo autoexec of the player\n");
    platform::makeDir(binFolder);
    engine.program = binFolder + "/quakespasm";
    engine.log = binFolder + "/quakespasm.log";
    // The dedicated server binds every address; a port of its own keeps it apart.
    const std::string script = "#!/bin/sh\nexec " + stdbuf + " -o0 -e0 " + timeout + " " +
                               std::to_string(lifetime.count()) + " " + quakespasm + " -dedicated -port " +
                               std::to_string(freeUdpPort()) + " \"$@\" >> \"" + engine.log + "\" 2>&1\n";
    if (platform::writeFile(engine.program, script) != platform::kSuccess || ::chmod(engine.program.c_str(), 0755) != 0)
        engine.error = "cannot write " + engine.program;
    return engine;
}

std::string waitForLog(const Engine& engine, const std::vector<std::string>& needles, std::chrono::milliseconds limit)
{
    // Rereads the whole log every 50 ms, and a missing log reads as empty. It returns the last
    // read either on time-out or as soon as the engine reports a spawn failure or error. With no
    // needles it returns after the first read.
    const auto until = std::chrono::steady_clock::now() + limit;
    std::string log;
    while (std::chrono::steady_clock::now() < until) {
        log = platform::readFile(engine.log).value_or("");
        bool all = true;
        for (const std::string& needle : needles)
            all = all && log.find(needle) != std::string::npos;
        if (all || log.find("Couldn't spawn server") != std::string::npos ||
            log.find("QUAKE ERROR") != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return log;
}

std::vector<std::string> failedExecs(const std::string& log)
{
    // Splits on '\n'; a last line without a newline is still checked. rfind at position 0 tests
    // for a prefix.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(at, end - at);
        if (line.rfind("couldn't exec", 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

}  // namespace peers::real_engine
