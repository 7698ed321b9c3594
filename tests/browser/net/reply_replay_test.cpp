// Runs every reply parser over captures of real replies, our fake servers' replies,
// their mutations and seeded random bytes: the same entries the fuzz targets drive.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/browser/net/reply_entries.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace pellix;
using peers::FakeGameServer;
using peers::Packet;

namespace {

// Loads every file in the REPLY_CORPUS directory as one packet. It then adds one reply of each
// kind built by the fake server from a small config, plus an address text that mixes a valid
// endpoint with malformed ones.
std::vector<Packet> seeds()
{
    std::vector<Packet> out;
    for (const auto& f : std::filesystem::directory_iterator(REPLY_CORPUS)) {
        std::ifstream in(f.path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    peers::FakeServerConfig c;
    c.rules = {{"a", "1"}, {"sv_areagrid_mingridsize", "64"}};
    c.players.resize(2);
    c.players[0].name = "\x12\xC1";
    c.masterList = {{1, 2}, {3, 4}};
    out.push_back(FakeGameServer::serverInfoReply(c, 26000));
    out.push_back(FakeGameServer::ruleReply("sv_gravity", "800"));
    out.push_back(FakeGameServer::endOfRules());
    out.push_back(FakeGameServer::playerReply(1, c.players[0]));
    out.push_back(FakeGameServer::quakeWorldStatus(c));
    out.push_back(FakeGameServer::quake2Status(c));
    out.push_back(FakeGameServer::quake2Info(c));
    out.push_back(FakeGameServer::masterReply(c.masterList));
    out.push_back(peers::packetOf("<td>1.2.3.4:27500</td> 300.1.2.3.4 5.6.7"));
    return out;
}

// Applies 1 to 8 random edits to a copy: overwrite a byte, truncate at a position, insert a byte,
// erase one, or append the prefix before the position. For an empty packet `at` is 0, so
// truncating and repeating a prefix do nothing and an insert goes at the start.
Packet mutate(Packet p, std::mt19937& rng)
{
    std::uniform_int_distribution<int> op(0, 4), byte(0, 255);
    int rounds = 1 + int(rng() % 8);
    for (int i = 0; i < rounds; ++i) {
        std::size_t at = p.empty() ? 0 : rng() % p.size();
        switch (op(rng)) {
        case 0:
            if (!p.empty())
                p[at] = std::uint8_t(byte(rng));
            break;  // flip a byte
        case 1:
            p.resize(at);
            break;  // truncate
        case 2:
            p.insert(p.begin() + std::ptrdiff_t(at), std::uint8_t(byte(rng)));
            break;
        case 3:
            if (!p.empty())
                p.erase(p.begin() + std::ptrdiff_t(at));
            break;
        case 4:
            p.insert(p.end(), p.begin(), p.begin() + std::ptrdiff_t(at));
            break;  // repeat a prefix
        }
    }
    return p;
}

}  // namespace

class ReplyReplay : public testing::TestWithParam<fuzz::NamedEntry> {};

TEST_P(ReplyReplay, SurvivesCapturesMutationsAndNoise)
{
    auto entry = GetParam().entry;
    auto all = seeds();
    // There are 9 built seeds, so at least 4 packets must have come from the corpus directory.
    ASSERT_GE(all.size(), 4u + 9u);  // the real captures are there
    // A fixed seed makes every run replay the same mutations and noise.
    std::mt19937 rng(20240611);
    for (const auto& seed : all) {
        entry(seed.data(), seed.size());
        for (int i = 0; i < 300; ++i) {
            Packet m = mutate(seed, rng);
            entry(m.data(), m.size());
        }
    }
    for (int i = 0; i < 2000; ++i) {
        // Lengths of 0 to 2099 fall both under and over the 2048-byte cap in the entries.
        Packet noise(rng() % 2100);
        for (auto& b : noise)
            b = std::uint8_t(rng());
        if (!noise.empty() && rng() % 2)
            noise[0] = 0xFF;  // reach past the prefix checks
        entry(noise.data(), noise.size());
    }
    // A buffer far over the cap and an empty null input test both extremes of size.
    Packet huge(100000, 0xFF);
    entry(huge.data(), huge.size());
    entry(nullptr, 0);
}

// Creates one test instance per entry, named by the entry's name.
INSTANTIATE_TEST_SUITE_P(Parsers, ReplyReplay, testing::ValuesIn(fuzz::kEntries),
                         [](const auto& info) { return std::string(info.param.name); });
