#pragma once
// A Google Benchmark loop over whole processes: each iteration starts the program (no
// shell, output thrown away) and waits until it has ended.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace bench {

inline void RunWholeProcess(benchmark::State& state, const std::vector<std::string>& argv, const std::string& folder)
{
    for (auto _ : state) {
        const auto started =
            platform::startProcess(argv, {.workingFolder = folder, .stdoutPath = "/dev/null", .detached = false});
        if (!started.ok()) {
            state.SkipWithError(("cannot start " + argv.front()).c_str());
            return;
        }
        while (platform::isProcessRunning(started.pid))
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

}  // namespace bench
