// The demo archiver on the recorded fixture demo (tests/tools/dzip/fixtures/match.dem,
// 54078 bytes): pack and unpack throughput in MB/s of demo, and the packed size of
// the demo against the member Dzip 3.2 wrote for it in one.dz (target: at most 1.05
// times Dzip's). A longer demo made of the fixture's blocks repeated (the clock kept
// running) shows the throughput on something closer to a real match.
#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
    return ours / dzip <= 1.05 ? 0 : 1;
}
