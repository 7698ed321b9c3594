// Process start to the first paint of the launcher's main window (the whole start-up
// sequence over a game folder as a player has it, then OSTfrm), beside a minimal Qt
// Widgets program showing one empty window, in the same run. Both ends at their first
// paint; the figure to watch is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "launcher/core/settings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "bench/common/whole_process_benchmark.h"
#include "platform/process.h"

namespace {

std::string MakeGameFolder()
{
    std::string base = platform::temporaryFolder() + "ost-window-bench-XXXXXX";
    if (!mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    const std::string game = base + "/Quake";
    platform::makeDir(game);
    platform::makeDir(base + "/run");
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A week whose update check is done; should one fall due, it stays on this machine.
    setenv("OSTRAND_UPDATE_URL", "http://127.0.0.1:9/", 1);
    for (const char* dir : {"/ostrand", "/ostrand/stamps", "/id1"})
        platform::makeDir(game + dir);
    for (const char* file : {"/glvarn.exe", "/wqvarn.exe", "/glquake.exe", "/winquake.exe", "/ostrand/dzip.exe",
                             "/ostrand/stamps/ostrand.stmpak", "/id1/duel.dem", "/id1/ffa.dem"})
        platform::writeFile(game + file, std::string(4096, 'x'));
    platform::copyFile(OST_PICTURE_PACK, game + "/ostrand/ostdata.bin");
    ost::LauncherSettings settings;
    ost::ResetSettingsToDefaults(settings);
    settings.LastUpdateSuccess = settings.LastUpdateAttempt = platform::nowOle();
    platform::writeFile(game + "/ostrand/settings.rec", ost::EncodeSettings(settings));
    return game;
}

void RunProbe(benchmark::State& state, const std::vector<std::string>& argv, const std::string& folder)
{
    bench::RunWholeProcess(state, argv, folder);
}

void BM_EmptyQtWindowFirstPaint(benchmark::State& state)
{
    const std::string game = MakeGameFolder();
    RunProbe(state, {OST_FIRST_PAINT_PROBE, "empty"}, game);
}
BENCHMARK(BM_EmptyQtWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LauncherMainWindowFirstPaint(benchmark::State& state)
{
    const std::string game = MakeGameFolder();
    RunProbe(state, {OST_FIRST_PAINT_PROBE, "main", game + "/ostrand.exe"}, game);
}
BENCHMARK(BM_LauncherMainWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
