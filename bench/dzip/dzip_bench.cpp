// The demo archiver on the recorded fixture demo (tests/tools/dzip/fixtures/match.dem,
// 54078 bytes): pack and unpack throughput in MB/s of demo, and the packed size of
// the demo against the member Dzip 3.2 wrote for it in one.dz (target: at most 1.05
// times Dzip's).
//
// Then the built dzip.exe end to end on two demos this benchmark makes (about 6 MB
// and 61 MB: the fixture's sign-on, then frames of 24 entities moving, the player's
// data, sounds and prints): each direction's throughput (MB of demo per second of
// wall time, the median of several runs) and the child's peak memory (getrusage).
// Targets: at most Dzip 3.2's time (it packs about 63 MB/s and unpacks about
// 130 MB/s on this kind of machine) and at most 16 MiB of memory.
#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFixture(const char* name)
{
    std::ifstream f(std::string(DZIP_FIXTURES) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

const Bytes& matchDemo()
{
    static const Bytes demo = readFixture("match.dem");
    return demo;
}

// An archive in memory around one packed member, and that member's entry.
struct OneMember {
    Bytes archive;
    dz::DzEntry entry;
};

OneMember packed(const Bytes& demo)
{
    dz::PackedMember m = dz::packMember("match.dem", demo, 0);
    OneMember one;
    one.archive.assign(dz::kDzHeaderSize, 0);
    m.entry.offset = dz::kDzHeaderSize;
    one.archive.insert(one.archive.end(), m.data.begin(), m.data.end());
    one.entry = m.entry;
    return one;
}

void BM_Pack(benchmark::State& state)
{
    const Bytes& demo = matchDemo();
    for (auto _ : state)
        benchmark::DoNotOptimize(dz::packMember("match.dem", demo, 0));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * demo.size()));
}
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond);

void BM_Unpack(benchmark::State& state)
{
    const OneMember one = packed(matchDemo());
    for (auto _ : state) {
        dz::UnpackResult u = dz::unpackMember(one.archive, one.entry);
        if (!u.ok)
            state.SkipWithError(u.error.c_str());
        benchmark::DoNotOptimize(u);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * matchDemo().size()));
}
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond);

void BM_UnpackDzipArchive(benchmark::State& state)
{
    const Bytes one = readFixture("one.dz");
    const dz::DzParse parsed = dz::parseDzArchive(one);
    for (auto _ : state)
        benchmark::DoNotOptimize(dz::unpackMember(one, parsed.archive.entries.at(0)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * matchDemo().size()));
}
BENCHMARK(BM_UnpackDzipArchive)->Unit(benchmark::kMillisecond);

// A NetQuake demo of about size bytes: the fixture's server info block, 24
// baselines, then frames (time, client data, 24 entity updates, now and then a
// sound or a print) with the entities wandering and the view turning.
Bytes makeDemo(std::size_t size, std::uint32_t seed)
{
    const Bytes& match = matchDemo();
    Bytes d(match.begin(), match.begin() + 3);
    auto u8 = [](Bytes& b, int v) { b.push_back(static_cast<std::uint8_t>(v)); };
    auto u16 = [&](Bytes& b, int v) {
        u8(b, v);
        u8(b, v >> 8);
    };
    auto u32 = [&](Bytes& b, std::uint32_t v) {
        u16(b, static_cast<int>(v & 0xffff));
        u16(b, static_cast<int>(v >> 16));
    };
    auto block = [&](const Bytes& messages, std::uint32_t pitch, std::uint32_t yaw) {
        u32(d, static_cast<std::uint32_t>(messages.size()));
        u32(d, pitch);
        u32(d, yaw);
        u32(d, 0);
        d.insert(d.end(), messages.begin(), messages.end());
    };
    // The fixture's first block: its server info (NetQuake protocol, two models).
    const std::uint32_t firstLength = match[3] | match[4] << 8;
    d.insert(d.end(), match.begin() + 3, match.begin() + 3 + 16 + firstLength);
    constexpr int kEntities = 24;
    struct Thing {
        int origin[3];
        int velocity[3];
        int angle;
        int frame;
    };
    std::mt19937 rng(seed);
    std::vector<Thing> things(kEntities + 1);
    Bytes baselines;
    for (int e = 1; e <= kEntities; ++e) {
        Thing& t = things[static_cast<std::size_t>(e)];
        for (int k = 0; k < 3; ++k) {
            t.origin[k] = static_cast<int>(rng() % 4000) - 2000;
            t.velocity[k] = static_cast<int>(rng() % 9) - 4;
        }
        t.angle = static_cast<int>(rng() % 256);
        t.frame = 0;
        u8(baselines, 22);
        u16(baselines, e);
        u8(baselines, e == 1 ? 2 : 1);  // model
        u8(baselines, 0);               // frame
        u8(baselines, 0);               // colormap
        u8(baselines, 0);               // skin
        for (int k = 0; k < 3; ++k) {
            u16(baselines, t.origin[k]);
            u8(baselines, 0);
        }
    }
    u8(baselines, 25);
    u8(baselines, 2);
    block(baselines, 0, 0);
    std::uint32_t frame = 0;
    float clock = 1.0f;
    float yaw = 0.0f;
    int health = 100;
    while (d.size() < size) {
        Bytes m;
        clock += 0.05f;
        u8(m, 7);
        std::uint32_t clockBits;
        std::memcpy(&clockBits, &clock, 4);
        u32(m, clockBits);
        // Client data: items, on ground now and then, two velocities.
        const int vx = static_cast<int>(rng() % 5);
        u8(m, 15);
        u16(m, 0x0200 | 0x0020 | 0x0040 | ((frame / 40) % 2 ? 0x0400 : 0));
        u8(m, vx);
        u8(m, static_cast<int>((frame / 7) % 9));
        u32(m, 0x4001);
        if (rng() % 50 == 0)
            health = std::max(1, health - static_cast<int>(rng() % 20));
        u16(m, health);
        for (int v : {25, 30, 0, 0, 0, 1})
            u8(m, v);
        for (int e = 1; e <= kEntities; ++e) {
            Thing& t = things[static_cast<std::size_t>(e)];
            if (rng() % 16 == 0)
                t.velocity[rng() % 3] = static_cast<int>(rng() % 17) - 8;
            for (int k = 0; k < 3; ++k)
                t.origin[k] += t.velocity[k];
            if (rng() % 4 == 0)
                t.angle = (t.angle + static_cast<int>(rng() % 7) - 3) & 0xff;
            if (rng() % 3 == 0)
                t.frame = (t.frame + 1) % 12;
            // signal, more bits, three origins, yaw, frame; then pitch and roll
            u8(m, 0x80 | 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x40);
            u8(m, 0x01 | 0x02);
            u8(m, e);
            u8(m, t.frame);
            u16(m, t.origin[0]);
            u8(m, 0);
            u16(m, t.origin[1]);
            u8(m, t.angle);
            u16(m, t.origin[2]);
            u8(m, 0);
        }
        if (rng() % 10 == 0) {
            const int e = 1 + static_cast<int>(rng() % kEntities);
            u8(m, 6);
            u8(m, 0);
            u16(m, e << 3 | 1);
            u8(m, 1 + static_cast<int>(rng() % 2));
            for (int k = 0; k < 3; ++k)
                u16(m, things[static_cast<std::size_t>(e)].origin[k]);
        }
        if (frame % 500 == 0) {
            const std::string text = "player " + std::to_string(frame % 7) + " fragged a bot\n";
            u8(m, 8);
            m.insert(m.end(), text.begin(), text.end());
            u8(m, 0);
        }
        yaw += static_cast<float>(static_cast<int>(rng() % 5) - 2);
        std::uint32_t yawBits;
        std::memcpy(&yawBits, &yaw, 4);
        block(m, 0, yawBits);
        ++frame;
    }
    return d;
}

struct ChildRun {
    int exitCode = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child, all its threads
    long maxRssKb = 0;
};

// Runs dzip.exe in folder with its output thrown away.
ChildRun runDzip(const std::vector<std::string>& args, const std::string& folder)
{
    std::vector<std::string> text{DZIP_EXE};
    text.insert(text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : text)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::chdir(folder.c_str()) != 0 || ::dup2(null, 1) < 0)
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ChildRun r;
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    r.maxRssKb = usage.ru_maxrss;
    r.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Packs and unpacks one made demo several times; true when every target is met.
bool endToEnd(const char* label, std::size_t size, int runs)
{
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("dzip-bench-" + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work / "out");
    // The demo leaves this process's memory before any child starts: a forked child
    // begins by sharing it, and its peak would count it.
    std::size_t demoSize = 0;
    {
        Bytes demo = makeDemo(size, 11);
        std::FILE* f = std::fopen((work / "bench.dem").c_str(), "wb");
        std::fwrite(demo.data(), 1, demo.size(), f);
        std::fclose(f);
        demoSize = demo.size();
        Bytes().swap(demo);
    }
    std::vector<double> pack, unpack, packCpu, unpackCpu;
    long packRss = 0, unpackRss = 0;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        const ChildRun p = runDzip({"bench.dem", "-o", "bench.dz"}, work.string());
        fs::remove(work / "out" / "bench.dem");
        const ChildRun x = runDzip({"-x", (work / "bench.dz").string()}, (work / "out").string());
        ok = ok && p.exitCode == 0 && x.exitCode == 0;
        pack.push_back(p.seconds);
        unpack.push_back(x.seconds);
        packCpu.push_back(p.cpuSeconds);
        unpackCpu.push_back(x.cpuSeconds);
        packRss = std::max(packRss, p.maxRssKb);
        unpackRss = std::max(unpackRss, x.maxRssKb);
    }
    const double mb = static_cast<double>(demoSize) / 1e6;
    const double packed = static_cast<double>(fs::file_size(work / "bench.dz"));
    ok = ok && fs::file_size(work / "out" / "bench.dem") == demoSize;
    const double packRate = mb / median(pack);
    const double unpackRate = mb / median(unpack);
    std::printf("%s demo, %.1f MB (packs to %.1f%%), median of %d runs:\n", label, mb,
                100.0 * packed / static_cast<double>(demoSize), runs);
    std::printf("  pack    %6.1f MB/s (%.3f s), peak memory %.1f MiB; Dzip 3.2 about 63 MB/s: %.2f x its speed\n",
                packRate, median(pack), static_cast<double>(packRss) / 1024.0, packRate / 63.0);
    std::printf("  unpack  %6.1f MB/s (%.3f s), peak memory %.1f MiB; Dzip 3.2 about 130 MB/s: %.2f x its speed\n",
                unpackRate, median(unpack), static_cast<double>(unpackRss) / 1024.0, unpackRate / 130.0);
    // Processor time does not grow with other work on the machine as wall time does;
    // packing's counts both its threads.
    std::printf("  processor time: pack %.3f s (%.1f MB per processor second), unpack %.3f s (%.1f MB per "
                "processor second)\n",
                median(packCpu), mb / median(packCpu), median(unpackCpu), mb / median(unpackCpu));
    // DZIP_BENCH_KEEP keeps the demo and its archive for profiling.
    if (std::getenv("DZIP_BENCH_KEEP"))
        std::printf("  kept in %s\n", work.c_str());
    else
        fs::remove_all(work);
    return ok && packRss <= 16 * 1024 && unpackRss <= 16 * 1024 && packRate >= 63.0 && unpackRate >= 130.0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Bytes one = readFixture("one.dz");
    const dz::DzParse parsed = dz::parseDzArchive(one);
    const OneMember mine = packed(matchDemo());
    if (!parsed.ok || parsed.archive.entries.empty())
        return 1;
    const double dzip = parsed.archive.entries[0].packedSize;
    const double ours = mine.entry.packedSize;
    std::printf("packed match.dem (%zu bytes): ours %.0f bytes, Dzip 3.2 %.0f bytes, ratio %.3f (target <= 1.05)\n",
                matchDemo().size(), ours, dzip, ours / dzip);
    bool met = ours / dzip <= 1.05;
    met = endToEnd("6 MB", 6'100'000, 7) && met;
    met = endToEnd("61 MB", 61'000'000, 5) && met;
    std::printf("%s\n", met ? "every target met" : "a target was missed");
    return met ? 0 : 1;
}
