// Process start to the first paint of the launcher's main window (the whole start-up
// sequence over a game folder as a player has it, then OSTfrm), beside a minimal Qt
// Widgets program showing one empty window, in the same run. Both end at their first
// paint; the figure to watch is the ratio of the two, best read from BM_SideBySide, which
// takes the two starts in turn. With DISPLAY set both run on that X display, else on the
// offscreen platform.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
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
    // The launcher forms its paths in lower case and finds each folder's own case by
    // listing its parent: a folder name in mixed case directly under the temporary
    // folder would have the whole (often crowded) temporary folder listed for every
    // path. A player's game folder lies under a folder of a few entries; so does this one.
    std::string lower = base;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower != base && ::rename(base.c_str(), lower.c_str()) == 0)
        base = lower;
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

// Whole-process wall time in milliseconds of one start of the probe.
double TimedStart(const std::vector<std::string>& argv, const std::string& folder)
{
    const auto start = std::chrono::steady_clock::now();
    const auto started =
        platform::startProcess(argv, {.workingFolder = folder, .stdoutPath = "/dev/null", .detached = false});
    if (!started.ok())
        return -1.0;
    // Blocked in waitpid, not polling: on a machine of two cores a polling loop takes
    // processor time from the launcher's threads and the X server.
    int status = 0;
    while (::waitpid(started.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The two starts taken in turn, so that both meet the same load of a shared machine; the
// counters are the medians of each and their ratio (the figure the target is set on).
void BM_SideBySide(benchmark::State& state)
{
    const std::string game = MakeGameFolder();
    const std::vector<std::string> empty = {OST_FIRST_PAINT_PROBE, "empty"};
    const std::vector<std::string> launcher = {OST_FIRST_PAINT_PROBE, "main", game + "/ostrand.exe"};
    TimedStart(launcher, game);  // packs the demos and keeps the libraries' CRCs, as a player's first start
    std::vector<double> emptyTimes, launcherTimes;
    for (auto _ : state) {
        const double e = TimedStart(empty, game), l = TimedStart(launcher, game);
        if (e < 0 || l < 0) {
            state.SkipWithError("cannot start the probe");
            return;
        }
        emptyTimes.push_back(e);
        launcherTimes.push_back(l);
    }
    const double e = Median(emptyTimes), l = Median(launcherTimes);
    state.counters["empty_ms"] = e;
    state.counters["launcher_ms"] = l;
    state.counters["ratio"] = e > 0 ? l / e : 0.0;
}
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->Iterations(40);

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
