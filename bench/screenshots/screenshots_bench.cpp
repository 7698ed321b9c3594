// Twenty 640 x 480 Targa screenshots converted to JPEG by the launcher's start-up pass
// (ConvertScreenshots, FreeImage in the process) and by ImageMagick's convert on the same
// files: once per file, as a script would run it, and once for all twenty in one
// process. JPEG quality 75 for ImageMagick, FreeImage's default. The ratios against the
// launcher are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <thread>

#include "launcher/core/dialogs.h"
#include "launcher/core/folders.h"
#include "launcher/launching/screenshots.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace {

// Twenty pictures of 640 x 480, rewritten before every timed run so that each run converts the
// same input.
constexpr int kShots = 20;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// Dialogs that never show anything, so the launcher's pass runs without a user; every message box
// counts as a failure, and the benchmark reports an error after its loop if any occurred.
class QuietDialogs : public ost::Dialogs {
public:
    ost::MessageAnswer messageBox(const std::string&, const std::string&, ost::MessageKind, bool,
                                  const std::string&) override
    {
        ++failures;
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
    int failures = 0;
};

// A screenshot-like picture: smooth shading with grain, so that the encoder has work.
std::string Screenshot(unsigned seed)
{
    // An 18-byte Targa header: image type 2 (uncompressed true colour), width and height
    // little-endian at bytes 12 to 15, 24 bits per pixel at byte 16; the pixel bytes follow
    // directly.
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = static_cast<char>(kWidth & 0xFF), tga[13] = static_cast<char>(kWidth >> 8);
    tga[14] = static_cast<char>(kHeight & 0xFF), tga[15] = static_cast<char>(kHeight >> 8);
    tga[16] = 24;
    std::minstd_rand grain(seed);
    tga.reserve(tga.size() + kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Grain from 0 to 31 is added to all three channels of a pixel, so neighbouring pixels
            // differ and the JPEG encoder cannot compress flat areas cheaply.
            const int noise = static_cast<int>(grain() % 32);
            tga += static_cast<char>((x / 3 + noise) & 0xFF);
            tga += static_cast<char>((y / 2 + x / 5 + noise) & 0xFF);
            // seed * 9 shifts the third channel per picture, so the twenty files are not
            // identical; with seed 2 every value gains 18, modulo 256.
            tga += static_cast<char>(((x ^ y) / 4 + noise + static_cast<int>(seed) * 9) & 0xFF);
        }
    return tga;
}

// Returns an empty path when neither candidate exists, which makes both ImageMagick benchmarks
// skip.
std::string ImageMagick()
{
    // /usr/local/bin may hold other programs named convert; take ImageMagick's own.
    for (const char* path : {"/usr/bin/convert-im6.q16", "/usr/bin/convert"})
        if (platform::isRegularFile(path))
            return path;
    return {};
}

class Folders {
public:
    Folders()
    {
        std::string base = platform::temporaryFolder() + "ost-bench-XXXXXX";
        // mkdtemp replaces the trailing XXXXXX of the writable buffer in place, so base ends up
        // holding the name of the folder it created.
        if (!mkdtemp(base.data()))
            throw std::runtime_error("mkdtemp failed");
        base_ = base;
        game_ = base + "/quake";
        platform::makeDir(game_);
        // reset writes the shots into game_/id1 without creating that folder, so it has to exist
        // once this launcher set-up has run.
        ost::SetGameFolder(game_);
        ost::CreateFolderTree();
        platform::makeDir(base + "/im");
        for (int i = 0; i < kShots; ++i)
            shots_.push_back(Screenshot(static_cast<unsigned>(i + 1)));
    }
    // The whole temporary tree, including every JPEG written, is removed when the shared instance
    // is destroyed at program exit.
    ~Folders() { std::filesystem::remove_all(base_); }

    std::string shotPath(int i) const
    {
        char name[16];
        // i from 0 to 19 gives quake00.tga to quake19.tga; twelve characters and the terminator
        // fit in the 16-byte buffer.
        std::snprintf(name, sizeof name, "quake%02d.tga", i);
        return game_ + "/id1/" + name;
    }
    // The twenty screenshots back in id1, and no earlier JPG files anywhere.
    void reset()
    {
        // Earlier output is deleted so that each run has to convert all twenty again rather than
        // finding results already in place.
        std::filesystem::remove_all(game_ + "/id1/jpgshots");
        platform::makeDir(game_ + "/id1/jpgshots");
        std::filesystem::remove_all(base_ + "/im");
        platform::makeDir(base_ + "/im");
        for (int i = 0; i < kShots; ++i)
            platform::writeFile(shotPath(i), shots_[i]);
    }
    std::string imOut(const std::string& name) const { return base_ + "/im/" + name; }

private:
    std::string base_, game_;
    std::vector<std::string> shots_;
};

// Built on first use and shared by all three benchmarks, so the pictures are generated once and
// the folder is made once.
Folders& Shared()
{
    static Folders folders;
    return folders;
}

// Starts the program with stdout discarded, polls every 200 microseconds until it ends, and counts
// only exit code 0 as success; a failed start also returns false.
bool RunAndWait(const std::vector<std::string>& argv)
{
    const auto started =
        platform::startProcess(argv, {.workingFolder = {}, .stdoutPath = "/dev/null", .detached = false});
    if (!started.ok())
        return false;
    while (platform::isProcessRunning(started.pid))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return platform::exitCodeOf(started.pid) == 0;
}

void BM_LauncherConvertScreenshots(benchmark::State& state)
{
    Folders& folders = Shared();
    QuietDialogs dialogs;
    // Restoring the files happens with the timer paused, so only ConvertScreenshots itself is
    // measured.
    for (auto _ : state) {
        state.PauseTiming();
        folders.reset();
        state.ResumeTiming();
        ost::ConvertScreenshots(dialogs);
    }
    if (dialogs.failures)
        state.SkipWithError("a screenshot was not converted");
    state.SetItemsProcessed(state.iterations() * kShots);
}

void BM_ImageMagickPerFile(benchmark::State& state)
{
    const std::string convert = ImageMagick();
    if (convert.empty())
        return state.SkipWithError("ImageMagick is not installed");
    Folders& folders = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        folders.reset();
        state.ResumeTiming();
        // One convert process per picture, so process start-up is paid twenty times per run.
        for (int i = 0; i < kShots; ++i)
            if (!RunAndWait({convert, folders.shotPath(i), "-quality", "75",
                             folders.imOut("quake" + std::to_string(i) + ".jpg")}))
                return state.SkipWithError("convert failed");
    }
    state.SetItemsProcessed(state.iterations() * kShots);
}

void BM_ImageMagickOneProcess(benchmark::State& state)
{
    const std::string convert = ImageMagick();
    if (convert.empty())
        return state.SkipWithError("ImageMagick is not installed");
    Folders& folders = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        folders.reset();
        std::vector<std::string> argv = {convert};
        for (int i = 0; i < kShots; ++i)
            argv.push_back(folders.shotPath(i));
        // With several inputs, ImageMagick expands %02d in the output name and writes one numbered
        // JPEG per input.
        argv.insert(argv.end(), {"-quality", "75", folders.imOut("quake%02d.jpg")});
        state.ResumeTiming();
        if (!RunAndWait(argv))
            return state.SkipWithError("convert failed");
    }
    state.SetItemsProcessed(state.iterations() * kShots);
}

// Each run converts child processes' work too, so wall time is what counts.
BENCHMARK(BM_LauncherConvertScreenshots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickPerFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ImageMagickOneProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The console report, plus the real time per run of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records each successful run's real time in milliseconds (the registered unit) under its full
    // name, then prints as usual; runs with errors are left out, so they get no ratio.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
            if (!run.error_occurred)
                realTime[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> realTime;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.realTime;
    // The name carries the suffixes added by Iterations(5) and UseRealTime(), so these lookups
    // depend on that registration.
    const auto launcher = t.find("BM_LauncherConvertScreenshots/iterations:5/real_time");
    if (launcher != t.end() && launcher->second > 0) {
        for (const char* peer : {"BM_ImageMagickPerFile", "BM_ImageMagickOneProcess"}) {
            const auto it = t.find(std::string(peer) + "/iterations:5/real_time");
            if (it != t.end())
                std::printf("ratio %s / launcher: %.2f\n", peer, it->second / launcher->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
