// Start-up of the launcher, timed up to the point where it would show its main window:
// in this process through the core alone, and as the real ostrand.exe process. A bare
// process start (/bin/true) runs beside them as the yardstick: report the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <sys/stat.h>

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/startup.h"
#include "launcher/core/text.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "bench/common/whole_process_benchmark.h"
#include "platform/process.h"

namespace {

class QuietDialogs : public ost::Dialogs {
public:
    ost::MessageAnswer messageBox(const std::string&, const std::string&, ost::MessageKind, bool,
                                  const std::string&) override
    {
        return {};
    }
    int selectionBox(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return 0;
    }
    void waitUp(const std::string&) override {}
    void waitUpdate(const std::string&) override {}
    void waitDown() override {}
    void plainMessage(const std::string&) override {}
    void processEvents() override {}
    void closeAllWindows() override {}
};

// A game folder as a player has it: engines, launcher files and a settings record.
std::string MakeGameFolder()
{
    std::string base = platform::temporaryFolder() + "ost-bench-XXXXXX";
    if (!mkdtemp(base.data()))
        throw std::runtime_error("mkdtemp failed");
    const std::string game = base + "/Quake";
    platform::makeDir(game);
    platform::makeDir(base + "/run");
    setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Timed as the usual start, in a week whose update check is done; should one fall
    // due all the same, it stays on this machine.
    setenv("OSTRAND_UPDATE_URL", "http://127.0.0.1:9/", 1);
    for (const char* dir : {"/ostrand", "/ostrand/stamps"})
        platform::makeDir(game + dir);
    for (const char* file : {"/glvarn.exe", "/wqvarn.exe", "/glquake.exe", "/winquake.exe", "/ostrand/ostdata.bin",
                             "/ostrand/dzip.exe", "/ostrand/stamps/ostrand.stmpak"})
        platform::writeFile(game + file, std::string(4096, 'x'));
    std::string record(1000, '\0');
    record[16] = 10;
    record.replace(50, 15, "Teh Play3r     ");
    record[998] = static_cast<char>(200);
    ost::LauncherSettings settings = ost::DecodeSettings(record);
    settings.LastUpdateSuccess = settings.LastUpdateAttempt = platform::nowOle();
    record = ost::EncodeSettings(settings);
    platform::writeFile(game + "/ostrand/settings.rec", record);
    return game;
}

void BM_CoreStartupToWindow(benchmark::State& state)
{
    const std::string game = MakeGameFolder();
    QuietDialogs dialogs;
    ost::LauncherRun run(dialogs);
    ost::SetExitHook([](int) {});
    run.hooks.showMainWindow = [] { return 0; };
    for (auto _ : state) {
        ost::ResetRunLog();
        benchmark::DoNotOptimize(ost::RunLauncherAs(run.context, game + "/ostrand.exe", ""));
    }
}
BENCHMARK(BM_CoreStartupToWindow)->Unit(benchmark::kMillisecond);

// The dependency check signs each library (CRC-16 over several megabytes) at every start.
void BM_Crc16OfText(benchmark::State& state)
{
    std::string bytes(static_cast<std::size_t>(state.range(0)), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 2654435761u >> 24);
    for (auto _ : state)
        benchmark::DoNotOptimize(ost::Crc16OfText(bytes));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Crc16OfText)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

void RunProgram(benchmark::State& state, const std::vector<std::string>& argv, const std::string& folder)
{
    bench::RunWholeProcess(state, argv, folder);
}

void BM_ProcessBaseline(benchmark::State& state) { RunProgram(state, {"/bin/true"}, platform::temporaryFolder()); }
BENCHMARK(BM_ProcessBaseline)->Unit(benchmark::kMillisecond);

#ifdef OST_OSTRAND_EXE
// The whole program; until the main window exists the run ends where it would show it.
void BM_OstrandProcess(benchmark::State& state)
{
    const std::string game = MakeGameFolder();
    platform::copyFile(OST_OSTRAND_EXE, game + "/ostrand.exe");
    chmod((game + "/ostrand.exe").c_str(), 0755);
    RunProgram(state, {game + "/ostrand.exe"}, game);
}
BENCHMARK(BM_OstrandProcess)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
