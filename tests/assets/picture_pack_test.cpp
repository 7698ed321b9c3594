// The picture pack: the writer's layout read back by hand, and the pack that the
// build draws (ostdata.bin) checked picture by picture.
#include "assets/picture_pack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::int32_t i32At(const Bytes& b, std::size_t at)
{
    return static_cast<std::int32_t>(std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 |
                                     std::uint32_t(b.at(at + 2)) << 16 | std::uint32_t(b.at(at + 3)) << 24);
}

// Reads a pack the way the launcher does: integer 0 the count, integer k the
// length and integer 1000 + k the 1-based position of picture k - 1.
std::vector<Bytes> readPack(const Bytes& pack)
{
    EXPECT_GE(pack.size(), 8000u);
    const std::int32_t n = i32At(pack, 0);
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 999);
    std::vector<Bytes> pictures;
    for (std::int32_t k = 1; k <= n; ++k) {
        const std::int32_t length = i32At(pack, 4 * k);
        const std::int32_t position = i32At(pack, 4 * (1000 + k));
        EXPECT_GE(position, 8001) << "picture " << k - 1;
        EXPECT_LE(std::size_t(position - 1) + std::size_t(length), pack.size()) << "picture " << k - 1;
        if (position < 1 || std::size_t(position - 1) + std::size_t(length) > pack.size())
            return {};
        pictures.emplace_back(pack.begin() + (position - 1), pack.begin() + (position - 1 + length));
    }
    return pictures;
}

Bytes readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PicturePack, RoundTripsThroughTheHeaderLayout)
{
    const std::vector<Bytes> pictures = {Bytes{'B', 'M', 1, 2, 3}, Bytes{}, Bytes(70000, 0xAB), Bytes{9}};
    const ost::PackResult pack = ost::buildPicturePack(pictures);
    ASSERT_TRUE(pack.ok) << pack.error;
    EXPECT_EQ(pack.bytes.size(), 8000u + 5 + 0 + 70000 + 1);
    EXPECT_EQ(i32At(pack.bytes, 4 * 1001), 8001) << "positions count from 1";
    EXPECT_EQ(i32At(pack.bytes, 4 * 1000), 0) << "integer 1000 is unused";
    EXPECT_EQ(i32At(pack.bytes, 4 * 5), 0) << "slots past the count stay zero";
    EXPECT_EQ(i32At(pack.bytes, 4 * 1005), 0);
    EXPECT_TRUE(readPack(pack.bytes) == pictures);
}

TEST(PicturePack, HoldsAtMost999Pictures)
{
    const std::vector<Bytes> most(999, Bytes{1, 2});
    const ost::PackResult full = ost::buildPicturePack(most);
    ASSERT_TRUE(full.ok);
    EXPECT_TRUE(readPack(full.bytes) == most);
    EXPECT_EQ(i32At(full.bytes, 4 * 1999), static_cast<std::int32_t>(8000 + 998 * 2 + 1));

    EXPECT_FALSE(ost::buildPicturePack(std::vector<Bytes>(1000, Bytes{1})).ok);
    const ost::PackResult none = ost::buildPicturePack({});
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.bytes == Bytes(8000, 0));
}

struct Bmp {
    int width = 0;
    int height = 0;
    double meanBrightness = 0;
};

// Just enough of a BMP reader for 24-bit uncompressed pictures.
Bmp readBmp(const Bytes& b)
{
    Bmp bmp;
    EXPECT_GE(b.size(), 54u);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
        ADD_FAILURE() << "not a BMP";
        return bmp;
    }
    EXPECT_EQ(i32At(b, 2), static_cast<std::int32_t>(b.size())) << "BMP size field";
    const std::int32_t dataAt = i32At(b, 10);
    bmp.width = i32At(b, 18);
    bmp.height = std::abs(i32At(b, 22));
    EXPECT_EQ(b[28] | b[29] << 8, 24) << "bits per pixel";
    EXPECT_EQ(i32At(b, 30), 0) << "uncompressed";
    const std::size_t stride = (std::size_t(bmp.width) * 3 + 3) / 4 * 4;
    if (std::size_t(dataAt) + stride * std::size_t(bmp.height) > b.size()) {
        ADD_FAILURE() << "pixel data runs past the file";
        return bmp;
    }
    double sum = 0;
    for (int y = 0; y < bmp.height; ++y)
        for (int x = 0; x < bmp.width * 3; ++x)
            sum += b[std::size_t(dataAt) + std::size_t(y) * stride + std::size_t(x)];
    bmp.meanBrightness = sum / (double(bmp.width) * bmp.height * 3);
    return bmp;
}

TEST(BuiltPicturePack, HoldsTheLaunchersPictures)
{
    const Bytes pack = readFile(OST_PICTURE_PACK);
    ASSERT_GT(pack.size(), 8000u) << OST_PICTURE_PACK;
    const std::vector<Bytes> pictures = readPack(pack);
    ASSERT_EQ(pictures.size(), 27u);

    std::size_t total = 8000;
    std::vector<Bmp> bmps;
    for (const Bytes& p : pictures) {
        bmps.push_back(readBmp(p));
        total += p.size();
    }
    EXPECT_EQ(total, pack.size()) << "pictures lie back to back with nothing after them";

    // The gamma preview fills its 152 x 114 pixel frame and gets brighter step by step.
    for (int step = 0; step <= 20; ++step) {
        EXPECT_EQ(bmps[step].width, 152) << "gamma " << step;
        EXPECT_EQ(bmps[step].height, 114) << "gamma " << step;
        if (step > 0) {
            EXPECT_GT(bmps[step].meanBrightness, bmps[step - 1].meanBrightness) << "gamma " << step;
        }
    }
    EXPECT_LT(bmps[0].meanBrightness, 0.5 * bmps[20].meanBrightness);
    // Single-player entries share one 4:3 shape, as the stretched picture box expects.
    for (int entry : {21, 22, 23, 26})
        EXPECT_EQ(bmps[entry].width * 3, bmps[entry].height * 4) << "entry " << entry;
    for (int help : {24, 25})
        EXPECT_GT(bmps[help].width, 0) << "help picture " << help;
}

}  // namespace
