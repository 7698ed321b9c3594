// Cost of parsing one reply of each kind (captures of real servers where we have them).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "browser/net/address_scan.h"
#include "browser/net/control_protocol.h"
#include "browser/net/master_protocol.h"
#include "browser/net/oob_protocol.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using peers::FakeGameServer;
using peers::Packet;

namespace {

Packet capture(const char* name)
{
    // The whole file is read as binary. If it cannot be opened, the iterators meet at once and the
    // packet is empty.
    std::ifstream in(std::string(REPLY_CORPUS) + "/" + name, std::ios::binary);
    return Packet(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The server has 20 rules and 16 players whose skins alternate between "base" and empty. Its
// master list holds 16 endpoints on ports 27500 to 27515.
peers::FakeServerConfig busyServer()
{
    peers::FakeServerConfig c;
    for (int i = 0; i < 20; ++i)
        c.rules.emplace_back("rule" + std::to_string(i), std::to_string(i));
    for (int i = 0; i < 16; ++i) {
        peers::FakePlayer p;
        p.name = "player\xC1\xE2" + std::to_string(i);
        p.skin = i % 2 ? "base" : "";
        c.players.push_back(p);
        c.masterList.push_back({std::uint32_t(i), std::uint16_t(27500 + i)});
    }
    return c;
}

// Bytes(reply) is built inside the timed loop, so its cost is counted along with the decode.
template <typename F> void run(benchmark::State& state, const Packet& reply, F decode)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(Bytes(reply)));
    // Throughput is the reply size times the number of iterations.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(reply.size()));
}

}  // namespace

static void BM_ServerInfoReply(benchmark::State& s) { run(s, capture("nq_serverinfo_dp.bin"), decodeServerInfoReply); }
static void BM_RuleReply(benchmark::State& s) { run(s, capture("nq_rule_dp.bin"), decodeRuleReply); }
static void BM_PlayerReply(benchmark::State& s) { run(s, capture("nq_player_dp.bin"), decodePlayerReply); }
static void QuakeWorldStatusMvdsv(benchmark::State& s)
{
    run(s, capture("qw_status_mvdsv.bin"), decodeQuakeWorldStatus);
}
static void QuakeWorldStatus16Players(benchmark::State& s)
{
    run(s, FakeGameServer::quakeWorldStatus(busyServer()), decodeQuakeWorldStatus);
}
static void Quake2Status16Players(benchmark::State& s)
{
    run(s, FakeGameServer::quake2Status(busyServer()), decodeQuake2Status);
}
static void Quake2Info(benchmark::State& s) { run(s, FakeGameServer::quake2Info(busyServer()), decodeQuake2InfoMap); }
static void MasterReply340Servers(benchmark::State& s)
{
    std::vector<platform::Ipv4Endpoint> list;
    for (int i = 0; i < 340; ++i)
        list.push_back({std::uint32_t(i * 7919), std::uint16_t(27500 + i)});
    run(s, FakeGameServer::masterReply(list), [](Bytes reply) { return decodeMasterReply(reply); });
}
static void ScanWebPage(benchmark::State& s)
{
    std::string page;
    for (int i = 0; i < 500; ++i)
        page += "<tr><td>Server " + std::to_string(i) + "</td><td>10.0." + std::to_string(i % 250) + "." +
                std::to_string(i % 200) + ":2750" + std::to_string(i % 10) + "</td><td>dm6 v1.2</td></tr>\n";
    for (auto _ : s) {
        int n = 0;
        // 27500 is passed as the port for addresses that carry none. The callback only counts the
        // matches, so the timing measures scanning alone.
        scanAddressText(page, 27500, [&](const platform::Ipv4Endpoint&) { ++n; });
        benchmark::DoNotOptimize(n);
    }
    s.SetBytesProcessed(std::int64_t(s.iterations()) * std::int64_t(page.size()));
}

BENCHMARK(BM_ServerInfoReply);
BENCHMARK(BM_RuleReply);
BENCHMARK(BM_PlayerReply);
BENCHMARK(QuakeWorldStatusMvdsv);
BENCHMARK(QuakeWorldStatus16Players);
BENCHMARK(Quake2Status16Players);
BENCHMARK(Quake2Info);
BENCHMARK(MasterReply340Servers);
BENCHMARK(ScanWebPage);
BENCHMARK_MAIN();
