// Load and save of a large document: 10,000 servers of 16 players and 20 rules each.
// Besides the times it reports the heap a loaded document holds against the file size.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "browser/model/document_format.h"
#include "browser/model/ipv4.h"

namespace {

using namespace pellix;

// The document holds 10 x 1000 = 10,000 servers, with 160,000 players and 200,000 rule entries
// among them.
constexpr int kGroups = 10;
constexpr int kServersPerGroup = 1000;
constexpr int kPlayers = 16;
constexpr int kRules = 20;

// The info keys a QuakeWorld server (mvdsv with ktx) sends, with values of typical size.
const char* const kRuleSet[kRules][2] = {
    {"*version", "MVDSV 0.36"},
    {"*z_ext", "511"},
    {"*admin", "admin@quake.example.org"},
    {"*gamedir", "qw"},
    {"*progs", "so"},
    {"ktxver", "1.42"},
    {"maxclients", "8"},
    {"maxspectators", "12"},
    {"fraglimit", "0"},
    {"timelimit", "20"},
    {"teamplay", "2"},
    {"deathmatch", "1"},
    {"watervis", "1"},
    {"maxfps", "77"},
    {"sv_antilag", "2"},
    {"mode", "team"},
    {"status", "Standby"},
    {"needpass", "0"},
    {"samelevel", "2"},
    {"hostname", "Frag Central | KTX team"},
};

DocumentModel bigDocument()
{
    DocumentModel doc;
    for (int g = 0; g < kGroups; ++g) {
        auto group = std::make_unique<CQServerGroup>();
        group->name = "Group " + std::to_string(g);
        for (int s = 0; s < kServersPerGroup; ++s) {
            const int n = g * kServersPerGroup + s;
            // The address is 10.x.y.z, built from the bytes of n. For example, n = 1234 gives
            // 10.0.4.210. Since n stays below 10,000, the second octet is always 0.
            auto server = std::make_unique<CQServer>(ipFromOctets(10, static_cast<std::uint8_t>(n >> 16),
                                                                  static_cast<std::uint8_t>(n >> 8),
                                                                  static_cast<std::uint8_t>(n)),
                                                     27500, kQuakeWorld);
            server->name = "QuakeWorld server #" + std::to_string(n);
            // The maps cycle through dm0 to dm6, and the pings range from 10 to 309.
            server->map = "dm" + std::to_string(n % 7);
            server->ping = 10 + n % 300;
            server->players = kPlayers;
            server->maxPlayers = 24;
            for (const auto& rule : kRuleSet)
                server->rules.set(rule[0], rule[1]);
            for (int p = 0; p < kPlayers; ++p) {
                auto player = std::make_unique<CQPlayer>();
                player->name = "player_" + std::to_string(p);
                player->number = p;
                player->topColor = p % 14;
                player->bottomColor = (p * 3) % 14;
                player->frags = p * 2;
                player->connectTime = 60 * p;
                player->ping = 20 + p;
                player->skin = "base";
                server->playerList.push_back(std::move(player));
            }
            group->servers.push_back(std::move(server));
        }
        doc.groups.push_back(std::move(group));
    }
    return doc;
}

const std::string& bigFile()
{
    // The bytes are built and saved on the first call only. Every benchmark iteration and any
    // later call then reuses the same string.
    static const std::string bytes = [] {
        DocumentModel doc = bigDocument();
        return saveDocument(doc);
    }();
    return bytes;
}

void BM_LoadDocument(benchmark::State& state)
{
    const std::string& bytes = bigFile();
    double heapRatio = 0;
    for (auto _ : state) {
        // What the loaded document holds: heap blocks plus the player slots it took
        // (pool slabs reserved meanwhile are heap blocks, but only used slots count).
        const std::size_t heapBefore = mallinfo2().uordblks;
        const PlayerPoolStats poolBefore = playerPoolStats();
        DocumentLoad loaded = loadDocument(bytes);
        const std::size_t heapAfter = mallinfo2().uordblks;
        const PlayerPoolStats poolAfter = playerPoolStats();
        if (!loaded.ok)
            state.SkipWithError("load failed");
        // held = heap growth - pool slab bytes reserved during the load + slots taken x slot size.
        // For example, if the load reserved 262,144 bytes of slabs but took only 1,000 slots of
        // 100 bytes, the pool counts for 100,000 bytes.
        const double held = static_cast<double>(heapAfter - heapBefore) -
                            static_cast<double>(poolAfter.reservedBytes - poolBefore.reservedBytes) +
                            static_cast<double>((poolAfter.slotsInUse - poolBefore.slotsInUse) * poolAfter.slotBytes);
        // Only the last iteration's ratio is reported.
        heapRatio = held / static_cast<double>(bytes.size());
        benchmark::DoNotOptimize(loaded);
        state.PauseTiming();
        // Assigning an empty result frees the loaded document while the timer is paused, so the
        // next iteration starts from the same heap state.
        loaded = DocumentLoad{};  // freeing is not part of loading
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["heap_per_file_byte"] = heapRatio;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond);

void BM_SaveDocument(benchmark::State& state)
{
    // The document is built once outside the loop, so each iteration saves the same model.
    DocumentModel doc = bigDocument();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes = saveDocument(doc);  // includes the sort of every group
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond);

}  // namespace
