// The PCX skin reader: header checks, run-length rows, the trailing palette.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/model/pcx_reader.h"
#include "tests/fuzz/model-pcx/pcx_fuzz_entry.h"
#include "tests/platform/binding_permissions.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

// A PCX file from its parts: image bounds, the coded pixel bytes, a palette.
std::string pcx(int xmin, int ymin, int xmax, int ymax, const std::string& coded, int bitsPerPixel = 8)
{
    // The header is 128 bytes. The bits-per-pixel value goes at offset 3, and offset 65 is set to
    // 1, which the first test expects back as the plane count.
    std::string b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = static_cast<char>(bitsPerPixel);
    // Bounds are written low byte first. For example, xmax 13 becomes 13, 0, and 65535 becomes
    // 0xFF, 0xFF.
    auto put = [&](std::size_t at, int v) {
        b[at] = static_cast<char>(v & 0xFF);
        b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put(4, xmin);
    put(6, ymin);
    put(8, xmax);
    put(10, ymax);
    b[65] = 1;
    // The coded bytes sit directly between the header and the palette. The reader therefore has to
    // take the palette from the end of the file rather than from where the decoding stops.
    b += coded;
    // Palette entry i is (i, 255 - i, i / 2). So entry 1 is {1, 254, 0} and entry 255 is {255, 0,
    // 127}, which is what the first test checks.
    for (int i = 0; i < 256; ++i) {
        b += static_cast<char>(i);
        b += static_cast<char>(255 - i);
        b += static_cast<char>(i / 2);
    }
    return b;
}

// Each int is narrowed to a char. Values above 127, such as 0xC6, keep their bit pattern.
std::string bytes(std::initializer_list<int> list)
{
    std::string s;
    for (int v : list)
        s += static_cast<char>(v);
    return s;
}

// Width is xmax - xmin + 1 = 13 - 10 + 1 = 4 and height is 22 - 20 + 1 = 3, so 12 pixels. 0xC6
// then 7 gives six 7s: four fill row 0 and two spill into row 1. 1 and 2 are stored as they are.
// 192 is also stored as a pixel, so only bytes above 192 start a run. 0xC2 then 9 gives two 9s.
// After 5 the image is full, so the trailing 6 never appears.
TEST(PcxReader, RunsCrossRowsAndThePaletteIsTheLast768Bytes)
{
    // 4 x 3 from origin (10, 20): a run of 6 crosses into row 1; 192 is a plain pixel.
    const PcxResult r = readPcx(pcx(10, 20, 13, 22, bytes({0xC6, 7, 1, 2, 192, 0xC2, 9, 5, 6})));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.image.width, 4);
    EXPECT_EQ(r.image.height, 3);
    EXPECT_EQ(r.image.planes, 1);
    EXPECT_EQ(r.image.pixels, (std::vector<std::uint8_t>{7, 7, 7, 7, 7, 7, 1, 2, 192, 9, 9, 5}));
    EXPECT_EQ(r.image.palette[1], (std::array<std::uint8_t, 3>{1, 254, 0}));
    EXPECT_EQ(r.image.palette[255], (std::array<std::uint8_t, 3>{255, 0, 127}));
}

TEST(PcxReader, DataEndingEarlyLeavesTheRestBlack)
{
    // The image is 3 x 2, so it has 6 pixels. If the reader had taken its run value from the
    // palette that follows, the output would not be all zeros after the 4. It must stop at the
    // palette, and it leaves the unfilled pixels 0.
    const PcxResult r = readPcx(pcx(0, 0, 2, 1, bytes({4, 0xC3})));  // a run byte with its value missing
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.pixels, (std::vector<std::uint8_t>{4, 0, 0, 0, 0, 0}));
}

struct BadCase {
    const char* what;
    std::string file;
};

class PcxUnreadable : public testing::TestWithParam<BadCase> {};

TEST_P(PcxUnreadable, Reported)
{
    // Every malformed file gives the same message; no case gets its own text.
    const PcxResult r = readPcx(GetParam().file);
    EXPECT_FALSE(r.ok) << GetParam().what;
    EXPECT_EQ(r.error, "Unable to load PCX file.");
}

// Header plus palette is 128 + 768 = 896 bytes, so the 895-byte file is one byte short. Bounds of
// 65535 describe a 65536 x 65536 image.
INSTANTIATE_TEST_SUITE_P(Files, PcxUnreadable,
                         testing::Values(BadCase{"one bit per pixel", pcx(0, 0, 3, 3, "", 1)},
                                         BadCase{"not a PCX",
                                                 [] {
                                                     std::string f = pcx(0, 0, 3, 3, "");
                                                     // Only the first header byte changes; the bounds and
                                                     // palette are still well formed.
                                                     f[0] = 'P';
                                                     return f;
                                                 }()},
                                         BadCase{"shorter than header and palette", pcx(0, 0, 3, 3, "").substr(0, 895)},
                                         BadCase{"empty", ""},
                                         BadCase{"right edge before the left", pcx(5, 0, 3, 3, "")},
                                         BadCase{"bottom edge before the top", pcx(0, 9, 3, 3, "")},
                                         BadCase{"too large to be a skin", pcx(0, 0, 65535, 65535, "")}));

TEST(PcxFile, MissingAndPresent)
{
    platform::testing::TempFolder folder;
    EXPECT_EQ(loadPcxFile(folder / "base.pcx").error, "PCX file not found.");
    // The temporary stream is flushed and closed at the end of this statement, before loadPcxFile
    // opens the file.
    std::ofstream(folder / "base.pcx", std::ios::binary) << fuzz::pcxSeed();
    const PcxResult r = loadPcxFile(folder / "base.pcx");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.image.width, 24);
    // Pixels are stored row-major, so 24 * 3 + 19 is row 3, column 19 of the 24-wide seed image.
    EXPECT_EQ(r.image.pixels[24 * 3 + 19], 48);
    EXPECT_EQ(r.image.pixels[24 * 3 + 20], 1);
}

struct FileCase {
    const char* what;
    void (*make)(const std::string& path);
    const char* message;
};

class PcxFileFails : public testing::TestWithParam<FileCase> {};

// A file that cannot be opened reads as not found; one that opens but holds no skin
// image is unreadable.
TEST_P(PcxFileFails, WithTheMessageOfItsCase)
{
    platform::testing::TempFolder folder;
    const std::string path = folder / "base.pcx";
    GetParam().make(path);
    PcxResult r;
    {
        // The load runs inside the scope of this BindingPermissions object. If it does not report
        // active(), the test stops before reading.
        platform::testing::BindingPermissions binding;
        ASSERT_TRUE(binding.active());
        r = loadPcxFile(path);
    }
    ::chmod(path.c_str(), 0644);
    EXPECT_FALSE(r.ok) << GetParam().what;
    EXPECT_EQ(r.error, GetParam().message) << GetParam().what;
}

// A missing path, a folder, or an unreadable file all count as not found. A file that opens but is
// text, or is 65 << 20 bytes (65 MiB) once truncate extends it, counts as unreadable.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxFileFails,
    testing::Values(FileCase{"missing", [](const std::string&) {}, "PCX file not found."},
                    FileCase{"a folder of that name", [](const std::string& p) { ::mkdir(p.c_str(), 0755); },
                             "PCX file not found."},
                    FileCase{"no read permission",
                             [](const std::string& p) {
                                 std::ofstream(p, std::ios::binary) << fuzz::pcxSeed();
                                 ::chmod(p.c_str(), 0);
                             },
                             "PCX file not found."},
                    FileCase{"not an image", [](const std::string& p) { std::ofstream(p) << "text"; },
                             "Unable to load PCX file."},
                    FileCase{"far larger than any skin",
                             [](const std::string& p) {
                                 std::ofstream(p, std::ios::binary) << fuzz::pcxSeed();
                                 ::truncate(p.c_str(), 65 << 20);
                             },
                             "Unable to load PCX file."}));

// No expectation follows the call, so a pass means every input was handled without the process
// failing.
void feed(const std::string& b) { fuzz::fuzzPcxInput(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()); }

TEST(PcxReplay, EveryPrefixAndRandomCorruptions)
{
    const std::string seed = fuzz::pcxSeed();
    // Lengths run from 0 to the full size, so the empty input and the whole seed are both fed.
    for (std::size_t n = 0; n <= seed.size(); ++n)
        feed(seed.substr(0, n));
    // The fixed seed 7 makes the 3000 corrupted inputs the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::string b = seed;
        for (int e = 0; e < 3; ++e) {
            // This needs a non-empty seed, because rng() % 0 would be a division by zero.
            const std::size_t at = rng() % b.size();
            // rng() % 2 chooses between a random byte, narrowed to char, and 0xFF.
            b[at] = static_cast<char>(rng() % 2 ? rng() : 0xFF);
        }
        feed(b);
    }
}

}  // namespace
}  // namespace pellix
