// Adding the addresses of a web server list to a group, against the page size: a page
// of distinct addresses up to the largest body a list may have. The cost per address
// should not grow with the number of servers already added.
#include <benchmark/benchmark.h>

#include <string>

#include "browser/model/cq_server_group.h"
#include "browser/net/web_list.h"

using namespace pellix;

namespace {

// Distinct addresses, one a line, until the page holds about bytes bytes.
std::string pageOfAddresses(std::size_t bytes)
{
    std::string page;
    for (std::uint32_t i = 0; page.size() < bytes; ++i)
        page += "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) + "." +
                std::to_string(i & 0xFF) + ":27500\n";
    return page;
}

void ScanPageIntoGroup(benchmark::State& state)
{
    const std::string page = pageOfAddresses(std::size_t(state.range(0)));
    std::size_t added = 0;
    for (auto _ : state) {
        CQServerGroup group;
        scanAddresses(group, page, kQuakeWorld);
        added = group.servers.size();
        state.PauseTiming();  // destroying the servers is not the import's cost
        group.removeAllServers();
        state.ResumeTiming();
    }
    state.counters["servers"] = double(added);
    state.counters["per_server"] = benchmark::Counter(double(added) * double(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(page.size()));
}

}  // namespace

BENCHMARK(ScanPageIntoGroup)->RangeMultiplier(4)->Range(16 << 10, kMaxWebListBytes)->Unit(benchmark::kMillisecond);
