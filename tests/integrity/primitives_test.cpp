// Building blocks of libwendle against their published test vectors, and the lookup of
// the executable a caller names.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "integrity/chacha20.h"
#include "integrity/exe_path.h"
#include "integrity/siphash.h"
#include "temp_folder.h"

namespace {

std::vector<uint8_t> fromHex(const std::string& hex)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<uint8_t> counting(size_t n)
{
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), uint8_t{0});
    return v;
}

// The 64 reference outputs of SipHash-2-4 from its authors: key 00..0f, message 00..(n-1).
const uint64_t kSipHashVectors[64] = {
    0x726fdb47dd0e0e31ULL, 0x74f839c593dc67fdULL, 0x0d6c8009d9a94f5aULL, 0x85676696d7fb7e2dULL, 0xcf2794e0277187b7ULL,
    0x18765564cd99a68dULL, 0xcbc9466e58fee3ceULL, 0xab0200f58b01d137ULL, 0x93f5f5799a932462ULL, 0x9e0082df0ba9e4b0ULL,
    0x7a5dbbc594ddb9f3ULL, 0xf4b32f46226bada7ULL, 0x751e8fbc860ee5fbULL, 0x14ea5627c0843d90ULL, 0xf723ca908e7af2eeULL,
    0xa129ca6149be45e5ULL, 0x3f2acc7f57c29bdbULL, 0x699ae9f52cbe4794ULL, 0x4bc1b3f0968dd39cULL, 0xbb6dc91da77961bdULL,
    0xbed65cf21aa2ee98ULL, 0xd0f2cbb02e3b67c7ULL, 0x93536795e3a33e88ULL, 0xa80c038ccd5ccec8ULL, 0xb8ad50c6f649af94ULL,
    0xbce192de8a85b8eaULL, 0x17d835b85bbb15f3ULL, 0x2f2e6163076bcfadULL, 0xde4daaaca71dc9a5ULL, 0xa6a2506687956571ULL,
    0xad87a3535c49ef28ULL, 0x32d892fad841c342ULL, 0x7127512f72f27cceULL, 0xa7f32346f95978e3ULL, 0x12e0b01abb051238ULL,
    0x15e034d40fa197aeULL, 0x314dffbe0815a3b4ULL, 0x027990f029623981ULL, 0xcadcd4e59ef40c4dULL, 0x9abfd8766a33735cULL,
    0x0e3ea96b5304a7d0ULL, 0xad0c42d6fc585992ULL, 0x187306c89bc215a9ULL, 0xd4a60abcf3792b95ULL, 0xf935451de4f21df2ULL,
    0xa9538f0419755787ULL, 0xdb9acddff56ca510ULL, 0xd06c98cd5c0975ebULL, 0xe612a3cb9ecba951ULL, 0xc766e62cfcadaf96ULL,
    0xee64435a9752fe72ULL, 0xa192d576b245165aULL, 0x0a8787bf8ecb74b2ULL, 0x81b3e73d20b49b6fULL, 0x7fa8220ba3b2eceaULL,
    0x245731c13ca42499ULL, 0xb78dbfaf3a8d83bdULL, 0xea1ad565322a1a0bULL, 0x60e61c23a3795013ULL, 0x6606d7e446282b93ULL,
    0x6ca4ecb15c5f91e1ULL, 0x9f626da15c9625f3ULL, 0xe51b38608ef25f57ULL, 0x958a324ceb064572ULL,
};

TEST(SipHash, MatchesReferenceVectors)
{
    const auto key = counting(16);
    const auto message = counting(64);
    for (size_t n = 0; n < 64; ++n)
        EXPECT_EQ(wendle_siphash24(key.data(), message.data(), n), kSipHashVectors[n]) << "length " << n;
}

TEST(SipHash, PiecewiseFeedingMatchesOneShot)
{
    const auto key = counting(16);
    const auto message = counting(64);
    // Every way of cutting each message in three pieces.
    for (size_t n = 0; n < 64; ++n)
        for (size_t a = 0; a <= n; ++a)
            for (size_t b = a; b <= n; ++b) {
                wendle_siphash s;
                wendle_siphash_init(&s, key.data());
                wendle_siphash_update(&s, message.data(), a);
                wendle_siphash_update(&s, message.data() + a, b - a);
                wendle_siphash_update(&s, message.data() + b, n - b);
                ASSERT_EQ(wendle_siphash_final(&s), kSipHashVectors[n]) << n << " cut at " << a << "," << b;
            }
}

TEST(ChaCha20, BlockMatchesRfc8439)
{
    // RFC 8439, 2.3.2.
    const auto key = counting(32);
    const auto nonce = fromHex("000000090000004a00000000");
    uint8_t out[64];
    wendle_chacha20_block(key.data(), 1, nonce.data(), out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 64),
              fromHex("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                      "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));
}

const char kSunscreen[] = "Ladies and Gentlemen of the class of '99: If I could offer you only one tip "
                          "for the future, sunscreen would be it.";
const char kSunscreenCipher[] = "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
                                "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
                                "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
                                "5af90bbf74a35be6b40b8eedf2785e42874d";

TEST(ChaCha20, EncryptionMatchesRfc8439)
{
    // RFC 8439, 2.4.2: 114 bytes, two blocks and a part.
    const auto key = counting(32);
    const auto nonce = fromHex("000000000000004a00000000");
    const std::vector<uint8_t> plain(kSunscreen, kSunscreen + sizeof kSunscreen - 1);
    std::vector<uint8_t> out(plain.size());
    wendle_chacha20_xor(key.data(), nonce.data(), 1, plain.data(), out.data(), plain.size());
    EXPECT_EQ(out, fromHex(kSunscreenCipher));
}

TEST(ChaCha20, OverlappingBuffersGiveTheSameResult)
{
    const auto key = counting(32);
    const auto nonce = fromHex("000000000000004a00000000");
    const std::vector<uint8_t> plain(kSunscreen, kSunscreen + sizeof kSunscreen - 1);
    const auto expected = fromHex(kSunscreenCipher);
    const size_t n = plain.size();
    for (size_t shift : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}, n - 1}) {
        // Destination after the source, then before it, inside one buffer.
        std::vector<uint8_t> buf(n + shift);
        std::copy(plain.begin(), plain.end(), buf.begin());
        wendle_chacha20_xor(key.data(), nonce.data(), 1, buf.data(), buf.data() + shift, n);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin() + shift, buf.end()), expected) << "forward shift " << shift;

        std::copy(plain.begin(), plain.end(), buf.begin() + shift);
        wendle_chacha20_xor(key.data(), nonce.data(), 1, buf.data() + shift, buf.data(), n);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), expected) << "backward shift " << shift;
    }
}

struct ExePathCase {
    const char* onDisk;    // file created in the folder
    const char* text;      // what the caller passes, relative to the folder
    const char* resolved;  // expected result relative to the folder, or nullptr for none
};

class ExePath : public testing::TestWithParam<ExePathCase> {};

TEST_P(ExePath, FindsTheRealFile)
{
    const auto& c = GetParam();
    TempFolder dir;
    writeFile(dir / c.onDisk, {1, 2, 3});
    // A second file that only a wrong lookup would pick.
    writeFile(dir / "other.exe", {4});

    char out[PATH_MAX];
    const std::string text = dir / c.text;
    const int found = wendle_resolve_exe_path(text.c_str(), out);
    if (!c.resolved) {
        EXPECT_EQ(found, 0);
        return;
    }
    ASSERT_EQ(found, 1);
    const auto canonicalFolder = std::filesystem::canonical(dir.path());
    EXPECT_EQ(std::string(out), (canonicalFolder / c.resolved).string());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExePath,
    testing::Values(ExePathCase{"glvarn.exe", "glvarn.exe", "glvarn.exe"},
                    ExePathCase{"glvarn.exe", "glvarn", "glvarn.exe"},
                    ExePathCase{"glvarn.EXE", "glvarn.EXE", "glvarn.EXE"},
                    ExePathCase{"GLVarn.EXE", "glvarn", "GLVarn.EXE"},
                    ExePathCase{"Quake/GLVARN.exe", "quake/glvarn.exe", "Quake/GLVARN.exe"},
                    ExePathCase{"Quake/bin/wqvarn.exe", "QUAKE/./Bin//wqvarn", "Quake/bin/wqvarn.exe"},
                    ExePathCase{"glvarn", "glvarn", "glvarn"}, ExePathCase{"GLVARN", "glvarn", "GLVARN"},
                    ExePathCase{"glvarn.exe", "glvar", nullptr}, ExePathCase{"glvarn.exe", "glvarn.exe/", nullptr},
                    ExePathCase{"glvarn.exe", "missing/glvarn", nullptr}));

TEST(ExePathLookup, PrefersTheExactNameAndTheExeForm)
{
    TempFolder dir;
    writeFile(dir / "engine.exe", {1});
    writeFile(dir / "ENGINE.EXE", {2});
    writeFile(dir / "engine", {3});
    const auto canonicalFolder = std::filesystem::canonical(dir.path());
    char out[PATH_MAX];

    ASSERT_EQ(wendle_resolve_exe_path((dir / "engine").c_str(), out), 1);
    EXPECT_EQ(std::string(out), (canonicalFolder / "engine.exe").string());
    ASSERT_EQ(wendle_resolve_exe_path((dir / "ENGINE").c_str(), out), 1);
    EXPECT_EQ(std::string(out), (canonicalFolder / "ENGINE.EXE").string());
}

TEST(ExePathLookup, FollowsLinksToTheRealFile)
{
    TempFolder dir;
    writeFile(dir / "real/glvarn.exe", {1});
    std::filesystem::create_directory_symlink(dir.path() / "real", dir.path() / "link");
    char out[PATH_MAX];
    ASSERT_EQ(wendle_resolve_exe_path((dir / "LINK/glvarn").c_str(), out), 1);
    EXPECT_EQ(std::string(out), (std::filesystem::canonical(dir.path()) / "real/glvarn.exe").string());
}

TEST(ExePathLookup, RejectsNullEmptyAndOverlongTexts)
{
    char out[PATH_MAX];
    EXPECT_EQ(wendle_resolve_exe_path(nullptr, out), 0);
    EXPECT_EQ(wendle_resolve_exe_path("", out), 0);
    const std::string overlong(PATH_MAX + 10, 'a');
    EXPECT_EQ(wendle_resolve_exe_path(overlong.c_str(), out), 0);
    const std::string longComponent = "/tmp/" + std::string(NAME_MAX + 1, 'b');
    EXPECT_EQ(wendle_resolve_exe_path(longComponent.c_str(), out), 0);
}

}  // namespace
