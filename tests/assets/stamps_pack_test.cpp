// The stamps pack: the built file is larger than the launcher's 500-byte minimum
// and its header and tables agree with its size.
#include "assets/stamps_pack.h"
#include "ost_version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string fieldAt(const Bytes& b, std::size_t at, std::size_t width)
{
    std::string s(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width));
    return s.substr(0, s.find('\0'));
}

unsigned u16At(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }

std::uint32_t u32At(const Bytes& b, std::size_t at)
{
    return std::uint32_t(u16At(b, at)) | std::uint32_t(u16At(b, at + 2)) << 16;
}

void checkPack(const Bytes& pack)
{
    ASSERT_GT(pack.size(), 500u);
    EXPECT_EQ(fieldAt(pack, 0, 8), "OSTSTMPK");
    EXPECT_EQ(u16At(pack, 8), 1u);
    const unsigned kinds = u16At(pack, 10);
    const unsigned fields = u16At(pack, 12);
    EXPECT_EQ(pack.size(), 128u + kinds * 128u + fields * 32u);
    EXPECT_EQ(fieldAt(pack, 16, 56), "Varnel tool kit");
    EXPECT_EQ(fieldAt(pack, 72, 16), ost::version::kText);
    // Every kind describes a 224-byte stamp record, and the fields tile it exactly.
    for (unsigned k = 0; k < kinds; ++k)
        EXPECT_EQ(u32At(pack, 128 + k * 128 + 64), 224u);
    std::uint32_t next = 0;
    for (unsigned f = 0; f < fields; ++f) {
        const std::size_t at = 128 + kinds * 128 + f * 32;
        EXPECT_EQ(u32At(pack, at + 24), next) << fieldAt(pack, at, 24);
        next += u32At(pack, at + 28);
    }
    EXPECT_EQ(next, 224u);
}

TEST(StampsPack, BuiltFileIsLargeEnoughAndSelfConsistent)
{
    std::ifstream in(OST_STAMPS_PACK, std::ios::binary);
    checkPack(Bytes(std::istreambuf_iterator<char>(in), {}));
}

TEST(StampsPack, LongTextsAreCutToTheirFields)
{
    const Bytes pack = ost::buildStampsPack(std::string(300, 'k'), std::string(40, '9'));
    EXPECT_EQ(pack.size(), ost::buildStampsPack("a", "1").size());
    EXPECT_EQ(fieldAt(pack, 16, 56), std::string(56, 'k'));
}

}  // namespace
