// Process start to the first paint of the launcher's main window (the whole start-up
// sequence over a game folder as a player has it, then OSTfrm), beside a minimal Qt
// Widgets program showing one empty window, in the same run. Both ends at their first
// paint; the figure to watch is the ratio of the two.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <stdexcept>
#include <thread>

#include "launcher/core/settings.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "bench/common/whole_process_benchmark.h"
#include "platform/process.h"

namespace {

// The sample game folders made in this run, removed when the run ends.
std::vector<std::string>& MadeFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

std::string MakeGameFolder()
{
    std::string base = platform::temporaryFolder() + "ost-window-bench-XXXXXX";
    if (!mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    MadeFolders().push_back(base);
    const std::string game = base + "/Quake";
    platform::makeDir(game);
    platform::makeDir(base + "/run");
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").c_str(), 1);  // the libraries' CRCs, kept from the warm-up start
    if (!std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A week whose update check is done; should one fall due, it stays on this machine.
    setenv("OSTRAND_UPDATE_URL", "http://127.0.0.1:9/", 1);
    for (const char* dir : {"/ostrand", "/ostrand/stamps", "/id1"})
        platform::makeDir(game + dir);
    for (const char* file : {"/glvarn.exe", "/wqvarn.exe", "/glquake.exe", "/winquake.exe",
                             "/ostrand/stamps/ostrand.stmpak", "/id1/duel.dem", "/id1/ffa.dem"})
        platform::writeFile(game + file, std::string(4096, 'x'));
    platform::copyFile(OST_PICTURE_PACK, game + "/ostrand/ostdata.bin");
    // The real dzip: the demos are packed once, as in a player's folder, not tried again
    // at every start by a dzip that cannot run.
    platform::copyFile(OST_DZIP, game + "/ostrand/dzip.exe");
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
    // One start before timing: the first start of a folder packs its demos.
    const auto warm = platform::startProcess({OST_FIRST_PAINT_PROBE, "main", game + "/ostrand.exe"},
                                             {.workingFolder = game, .stdoutPath = "/dev/null", .detached = false});
    while (warm.ok() && platform::isProcessRunning(warm.pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    RunProbe(state, {OST_FIRST_PAINT_PROBE, "main", game + "/ostrand.exe"}, game);
}
BENCHMARK(BM_LauncherMainWindowFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& folder : MadeFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return 0;
}
