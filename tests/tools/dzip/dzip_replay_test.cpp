// Replays the archive reader over every prefix of a few archives and over
// seeded random byte flips, the same entry the fuzz target drives.
#include "tests/tools/dzip/dzip_test_support.h"
#include "tools/dzip/dz_codec.h"

#include <gtest/gtest.h>

#include <random>

using namespace dztest;

namespace {

std::vector<Bytes> sampleArchives()
{
    return {
        buildArchive({{"a.dem", demoLikeBytes(2000, 1)}}),
        buildArchive({{"empty.dem", {}}, {"b.txt", Bytes(300, 'b')}, {"c.dem", demoLikeBytes(5000, 2)}}),
    };
}

TEST(DzipReplay, EveryPrefixIsRefused)
{
    for (const Bytes& archive : sampleArchives()) {
        ASSERT_EQ(dz::checkArchive(archive), "");
        for (std::size_t n = 0; n < archive.size(); ++n)
            ASSERT_NE(dz::checkArchive(std::span(archive).first(n)), "") << "prefix of " << n << " bytes";
    }
}

TEST(DzipReplay, FlipsInHeaderOrTableAreAlwaysCaught)
{
    std::mt19937 rng(20240601);
    for (const Bytes& archive : sampleArchives()) {
        const std::size_t dataStart = dz::parseHeader(archive, archive.size()).header.tableSize + dz::kHeaderSize;
        for (int round = 0; round < 3000; ++round) {
            Bytes mutant = archive;
            const int flips = 1 + static_cast<int>(rng() % 4);
            bool touchedHead = false;
            for (int f = 0; f < flips; ++f) {
                const std::size_t at = rng() % mutant.size();
                mutant[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
                touchedHead = touchedHead || at < dataStart;
            }
            const std::string verdict = dz::checkArchive(mutant);
            // Packed data may absorb a flip (padding bits after the last block);
            // the header and table are checked field by field and by CRC.
            if (touchedHead && mutant != archive) {
                ASSERT_NE(verdict, "") << "round " << round;
            }
        }
    }
}

}  // namespace
