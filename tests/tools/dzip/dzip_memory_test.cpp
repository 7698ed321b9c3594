// dzip's memory stays bounded whatever a member's size: members larger than the bound
// are packed, checked and unpacked by the built dzip.exe as a child process, and its
// peak resident memory (getrusage of the child) stays within 16 MiB. This test
// process keeps its own memory small, as a forked child starts out sharing it.
#include "tests/tools/dzip/dzip_test_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace dztest;

namespace {

const fs::path kFixtures = DZIP_FIXTURES;
constexpr long kBoundKb = 16 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A demo of the fixture's blocks over and over (its CD line once), about size bytes.
void writeLongDemo(const fs::path& p, std::size_t size)
{
    const Bytes match = readFile(kFixtures / "match.dem");
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(match.data()), 3);
    for (std::size_t done = 3; done < size; done += match.size() - 3)
        out.write(reinterpret_cast<const char*>(match.data() + 3), static_cast<std::streamsize>(match.size() - 3));
}

void writeLongFile(const fs::path& p, std::size_t size)
{
    const Bytes piece = demoLikeBytes(1 << 20, 3);
    std::ofstream out(p, std::ios::binary);
    for (std::size_t done = 0; done < size; done += piece.size())
        out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
}

// Compares two files a piece at a time.
bool sameFiles(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> p(1 << 16), q(1 << 16);
    while (x && y) {
        x.read(p.data(), static_cast<std::streamsize>(p.size()));
        y.read(q.data(), static_cast<std::streamsize>(q.size()));
        if (x.gcount() != y.gcount() || !std::equal(p.begin(), p.begin() + x.gcount(), q.begin()))
            return false;
    }
    return !x && !y;
}

struct LargeCase {
    const char* label;
    const char* name;
    void (*make)(const fs::path&, std::size_t);
};

class DzipMemory : public ::testing::TestWithParam<LargeCase> {};

TEST_P(DzipMemory, MembersLargerThanTheBoundPassInBoundedMemory)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' own memory would be measured";
    const LargeCase& c = GetParam();
    TempFolder work;
    const fs::path src = work.path() / "src";
    const fs::path out = work.path() / "out";
    fs::create_directories(src);
    fs::create_directories(out);
    c.make(src / c.name, 40u << 20);
    ASSERT_GT(fs::file_size(src / c.name), static_cast<std::uintmax_t>(kBoundKb) * 1024 * 2);

    const RunResult pack = runDzip({c.name, "-o", "big.dz"}, src);
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_LE(pack.maxRssKb, kBoundKb) << "packing";
    const RunResult verify = runDzip({"-v", "big.dz"}, src);
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    EXPECT_LE(verify.maxRssKb, kBoundKb) << "checking";
    const RunResult unpack = runDzip({"-x", (src / "big.dz").string()}, out);
    ASSERT_EQ(unpack.exitCode, 0) << unpack.err;
    EXPECT_LE(unpack.maxRssKb, kBoundKb) << "unpacking";
    EXPECT_TRUE(sameFiles(src / c.name, out / c.name));
}

INSTANTIATE_TEST_SUITE_P(Large, DzipMemory,
                         ::testing::Values(LargeCase{"demo", "long.dem", writeLongDemo},
                                           LargeCase{"ordinary", "long.bin", writeLongFile}),
                         [](const auto& info) { return std::string(info.param.label); });

// A member that claims 536 MB in an archive of about half a megabyte is unpacked in
// bounded memory until the claim is found false; nothing is left behind.
TEST(DzipMemoryLies, AHugeClaimCostsNothingBeforeItIsRefused)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers' own memory would be measured";
    TempFolder work;
    writeLongDemo(work.path() / "half.dem", 512 * 1024);
    ASSERT_EQ(runDzip({"half.dem", "-o", "lie.dz"}, work.path()).exitCode, 0);
    Bytes archive = readFile(work.path() / "lie.dz");
    const std::size_t dir =
        archive[4] | archive[5] << 8 | archive[6] << 16 | static_cast<std::size_t>(archive[7]) << 24;
    const std::uint32_t claim = 536u << 20;
    for (int i = 0; i < 4; ++i)
        archive[dir + 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(claim >> (8 * i));
    writeFile(work.path() / "lie.dz", archive);
    fs::remove(work.path() / "half.dem");

    const RunResult x = runDzip({"-x", "lie.dz"}, work.path());
    EXPECT_EQ(x.exitCode, 1);
    EXPECT_LE(x.maxRssKb, kBoundKb);
    EXPECT_EQ(folderEntries(work.path()), std::vector<std::string>{"lie.dz"});
}

}  // namespace
