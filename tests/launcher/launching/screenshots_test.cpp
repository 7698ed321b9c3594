// Screenshot conversion with the real FreeImage on TGA and PCX files written here.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <utility>

#include "launcher/core/folders.h"
#include "launcher/launching/images.h"
#include "launcher/launching/screenshot_size.h"
#include "launcher/launching/screenshots.h"
#include "tests/launcher/launching/launching_fixture.h"
#include "tests/launcher/launching/screenshot_files.h"
#include "tests/platform/binding_permissions.h"

namespace ost {
namespace {

using testing::Colour;

struct JpegFacts {
    bool valid = false;
    unsigned width = 0, height = 0;
    RGBQUAD bottom{}, top{};
};

// What FreeImage finds in the file, decoded as JPEG.
JpegFacts ReadJpeg(const std::string& path)
{
    JpegFacts facts;
    const std::string file = platform::resolvePath(path);
    if (FreeImage_GetFileType(file.c_str(), 0) != FIF_JPEG)
        return facts;
    FIBITMAP* dib = FreeImage_Load(FIF_JPEG, file.c_str(), 0);
    if (!dib)
        return facts;
    facts.valid = true;
    facts.width = FreeImage_GetWidth(dib);
    facts.height = FreeImage_GetHeight(dib);
    // FreeImage counts rows from the bottom.
    FreeImage_GetPixelColor(dib, facts.width / 2, 0, &facts.bottom);
    FreeImage_GetPixelColor(dib, facts.width / 2, facts.height - 1, &facts.top);
    FreeImage_Unload(dib);
    return facts;
}

// JPEG keeps colours only approximately.
::testing::AssertionResult Near(const RGBQUAD& got, Colour want)
{
    const auto off = [](int a, int b) { return a > b ? a - b : b - a; };
    if (off(got.rgbRed, want.r) < 24 && off(got.rgbGreen, want.g) < 24 && off(got.rgbBlue, want.b) < 24)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << int(got.rgbRed) << "," << int(got.rgbGreen) << ","
                                         << int(got.rgbBlue);
}

constexpr Colour kOrange{230, 120, 20}, kTeal{20, 140, 160}, kWhite{255, 255, 255};

class Screenshots : public testing::GameFolderTest {
protected:
    void SetUp() override
    {
        GameFolderTest::SetUp();
        StartRunLog();
    }
    void TearDown() override
    {
        EXPECT_EQ(OpenDibCount(), 0u) << "an image handle was not released";
        GameFolderTest::TearDown();
    }
};

TEST_F(Screenshots, NumberedShotsBecomeTheNextFreeJpgsAndAreDeleted)
{
    Write(Id1Folder("quake00.tga"), testing::TargaFile(64, 48, kOrange, kWhite));
    Write(Id1Folder("quake01.pcx"), testing::PcxFile(40, 30, kTeal, kWhite));
    Write(Id1Folder("quake100.tga"), testing::TargaFile(8, 8, kOrange));
    Write(Id1Folder("shot.tga"), testing::TargaFile(8, 8, kOrange));
    Write(JpgShotsFolder("quake000000.jpg"), "an earlier conversion");

    ConvertScreenshots(dialogs);

    const JpegFacts fromTga = ReadJpeg(JpgShotsFolder("quake000001.jpg"));
    ASSERT_TRUE(fromTga.valid);
    EXPECT_EQ(fromTga.width, 64u);
    EXPECT_EQ(fromTga.height, 48u);
    EXPECT_TRUE(Near(fromTga.bottom, kOrange));
    EXPECT_TRUE(Near(fromTga.top, kWhite));
    const JpegFacts fromPcx = ReadJpeg(JpgShotsFolder("quake000002.jpg"));
    ASSERT_TRUE(fromPcx.valid);
    EXPECT_EQ(fromPcx.width, 40u);
    EXPECT_EQ(fromPcx.height, 30u);
    EXPECT_TRUE(Near(fromPcx.bottom, kTeal));
    EXPECT_TRUE(Near(fromPcx.top, kWhite));

    EXPECT_EQ(Read(JpgShotsFolder("quake000000.jpg")), "an earlier conversion");
    EXPECT_FALSE(Exists(Id1Folder("quake00.tga")));
    EXPECT_FALSE(Exists(Id1Folder("quake01.pcx")));
    EXPECT_TRUE(Exists(Id1Folder("quake100.tga")));
    EXPECT_TRUE(Exists(Id1Folder("shot.tga")));
    EXPECT_FALSE(Exists(JpgShotsFolder("quake000003.jpg")));
    EXPECT_TRUE(dialogs.boxes.empty());

    EXPECT_EQ(dialogs.events,
              (std::vector<std::string>{"waitUp Converting 2 TGA/PCX screenshots to JPG",
                                        "waitUpdate Converting 1 TGA/PCX screenshots to JPG",
                                        "waitUpdate Converting 0 TGA/PCX screenshots to JPG", "waitDown"}));
    EXPECT_EQ(LogLinesStartingWith("JPG: "),
              (std::vector<std::string>{
                  "JPG: Starting ... 2 PCX/TGA screenshots",
                  "JPG: " + lowerGame + "/id1/quake00.tga to " + lowerGame + "/id1/jpgshots/quake000001.jpg",
                  "JPG: " + lowerGame + "/id1/quake01.pcx to " + lowerGame + "/id1/jpgshots/quake000002.jpg",
                  "JPG: Process Complete"}));
}

TEST_F(Screenshots, NamesInCapitalsAreConvertedToo)
{
    Write(game + "/id1/QUAKE07.TGA", testing::TargaFile(16, 16, kOrange));
    ConvertScreenshots(dialogs);
    EXPECT_TRUE(ReadJpeg(JpgShotsFolder("quake000000.jpg")).valid);
    EXPECT_FALSE(Exists(game + "/id1/QUAKE07.TGA"));
}

TEST_F(Screenshots, UnreadableShotStaysAndTheNextOneStillConverts)
{
    Write(Id1Folder("quake00.tga"), "garbage");
    Write(Id1Folder("quake01.tga"), testing::TargaFile(32, 24, kTeal));

    ConvertScreenshots(dialogs);

    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error saving file");
    EXPECT_EQ(dialogs.boxes[0].title, "File save error");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_EQ(Read(Id1Folder("quake00.tga")), "garbage");
    // The failed file's number stays taken for this run; nothing is left under it.
    EXPECT_FALSE(Exists(JpgShotsFolder("quake000000.jpg")));
    EXPECT_EQ(ReadJpeg(JpgShotsFolder("quake000001.jpg")).width, 32u);
    EXPECT_FALSE(Exists(Id1Folder("quake01.tga")));
}

// A tiny file whose header states a huge picture: not decoded (gigabytes and seconds),
// kept, the reason in the run log and the failure box; the next shot takes number 0.
struct HugeHeaderCase {
    const char* name;
    const char* file;
    std::string bytes;
    const char* stated;
};

std::string TargaHeaderClaiming(int w, int h)
{
    std::string header = testing::TargaFile(1, 1, kOrange);
    header[12] = static_cast<char>(w & 0xFF);
    header[13] = static_cast<char>(w >> 8);
    header[14] = static_cast<char>(h & 0xFF);
    header[15] = static_cast<char>(h >> 8);
    header.resize(1018, '\x7f');  // far too few bytes for what is claimed
    return header;
}

std::string PcxHeaderClaiming(int w, int h)
{
    std::string pcx = testing::PcxFile(2, 2, kTeal);
    pcx[8] = static_cast<char>((w - 1) & 0xFF);
    pcx[9] = static_cast<char>((w - 1) >> 8);
    pcx[10] = static_cast<char>((h - 1) & 0xFF);
    pcx[11] = static_cast<char>((h - 1) >> 8);
    return pcx;
}

class HugeHeader : public Screenshots, public ::testing::WithParamInterface<HugeHeaderCase> {};

TEST_P(HugeHeader, ShotIsKeptUndecodedAndTheRunLogSaysWhy)
{
    const auto& c = GetParam();
    Write(Id1Folder(c.file), c.bytes);
    Write(Id1Folder("quake99.tga"), testing::TargaFile(16, 8, kTeal));

    ConvertScreenshots(dialogs);

    EXPECT_EQ(Read(Id1Folder(c.file)), c.bytes);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Error saving file");
    EXPECT_EQ(ReadJpeg(JpgShotsFolder("quake000000.jpg")).width, 16u);
    EXPECT_FALSE(Exists(JpgShotsFolder("quake000001.jpg")));
    EXPECT_FALSE(Exists(Id1Folder("quake99.tga")));
    EXPECT_EQ(
        LogLinesStartingWith("JPG: " + lowerGame + "/id1/" + c.file),
        (std::vector<std::string>{"JPG: " + lowerGame + "/id1/" + c.file + " kept: its header states " + c.stated +
                                  " pixels, more than any screenshot (at most 16384 on a side and "
                                  "134217728 in all)"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HugeHeader,
    ::testing::Values(HugeHeaderCase{"Targa30000", "quake00.tga", TargaHeaderClaiming(30000, 30000), "30000 x 30000"},
                      HugeHeaderCase{"TargaOneSideTooLong", "quake01.tga", TargaHeaderClaiming(16385, 1), "16385 x 1"},
                      HugeHeaderCase{"TargaTooManyPixels", "quake02.tga", TargaHeaderClaiming(16384, 8193),
                                     "16384 x 8193"},
                      HugeHeaderCase{"Pcx30000", "quake03.pcx", PcxHeaderClaiming(30000, 30000), "30000 x 30000"}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderSizeCase {
    const char* name;
    std::string header;
    bool targa;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    bool plausible;
};

class HeaderSize : public ::testing::TestWithParam<HeaderSizeCase> {};

TEST_P(HeaderSize, StatedSizeAndBound)
{
    const auto& c = GetParam();
    const auto size = ScreenshotHeaderSize(c.header, c.targa);
    ASSERT_EQ(size.has_value(), c.size.has_value());
    if (!size)
        return;
    EXPECT_EQ(size->width, c.size->first);
    EXPECT_EQ(size->height, c.size->second);
    EXPECT_EQ(PlausibleScreenshotSize(*size), c.plausible);
}

std::string PcxWindow(int xMin, int yMin, int xMax, int yMax)
{
    std::string h(12, '\0');
    const int v[] = {xMin, yMin, xMax, yMax};
    for (int i = 0; i < 4; ++i) {
        h[4 + 2 * i] = static_cast<char>(v[i] & 0xFF);
        h[5 + 2 * i] = static_cast<char>(v[i] >> 8);
    }
    return h;
}

using Size = std::pair<std::uint32_t, std::uint32_t>;

INSTANTIATE_TEST_SUITE_P(
    Table, HeaderSize,
    ::testing::Values(
        HeaderSizeCase{"Targa", testing::TargaFile(64, 48, kOrange).substr(0, 18), true, Size{64, 48}, true},
        HeaderSizeCase{"TargaSixteenK", TargaHeaderClaiming(15360, 8640).substr(0, 18), true, Size{15360, 8640}, true},
        HeaderSizeCase{"TargaAtThePixelBound", TargaHeaderClaiming(16384, 8192).substr(0, 18), true, Size{16384, 8192},
                       true},
        HeaderSizeCase{"TargaLargestField", TargaHeaderClaiming(65535, 65535).substr(0, 18), true, Size{65535, 65535},
                       false},
        HeaderSizeCase{"TargaCutShort", testing::TargaFile(4, 4, kOrange).substr(0, 17), true, std::nullopt, false},
        HeaderSizeCase{"TargaZeroWide", TargaHeaderClaiming(0, 10).substr(0, 18), true, std::nullopt, false},
        HeaderSizeCase{"Pcx", testing::PcxFile(40, 30, kTeal).substr(0, 12), false, Size{40, 30}, true},
        HeaderSizeCase{"PcxWindowNotAtZero", PcxWindow(10, 20, 329, 219), false, Size{320, 200}, true},
        HeaderSizeCase{"PcxWindowBackwards", PcxWindow(10, 0, 9, 5), false, std::nullopt, false},
        HeaderSizeCase{"PcxWholeField", PcxWindow(0, 0, 65535, 65535), false, Size{65536, 65536}, false},
        HeaderSizeCase{"PcxCutShort", std::string(11, '\0'), false, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screenshots, EmptyId1StillLogsTheStartAndTheEnd)
{
    ConvertScreenshots(dialogs);
    EXPECT_EQ(LogLinesStartingWith("JPG: "),
              (std::vector<std::string>{"JPG: Starting ... 0 PCX/TGA screenshots", "JPG: Process Complete"}));
    EXPECT_EQ(dialogs.events, (std::vector<std::string>{"waitUp Converting 0 TGA/PCX screenshots to JPG", "waitDown"}));
}

TEST_F(Screenshots, Id1ThatCannotBeListedStopsAfterTheFirstLine)
{
    Write(Id1Folder("quake00.tga"), testing::TargaFile(8, 8, kOrange));
    {
        // A folder that can be entered but not read.
        const platform::testing::BindingPermissions binding;
        ASSERT_EQ(chmod((game + "/id1").c_str(), 0300), 0);
        ConvertScreenshots(dialogs);
        chmod((game + "/id1").c_str(), 0755);
    }
    EXPECT_TRUE(Exists(Id1Folder("quake00.tga")));
    std::filesystem::remove_all(game + "/id1");
    ConvertScreenshots(dialogs);
    const std::string log = LogText();
    const auto first = log.find("Converting screenshots to JPG ...");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(log.find("Converting screenshots to JPG ...", first + 1), std::string::npos);
    EXPECT_TRUE(LogLinesStartingWith("JPG: ").empty());
    EXPECT_TRUE(dialogs.events.empty());
}

TEST_F(Screenshots, NextJpgNameSkipsTakenNumbersAndMovesTheCounterOn)
{
    Write(JpgShotsFolder("quake000000.jpg"), "x");
    Write(JpgShotsFolder("quake000002.jpg"), "x");
    int counter = 0;
    EXPECT_EQ(NextJpgName(counter), JpgShotsFolder("quake000001.jpg"));
    EXPECT_EQ(counter, 2);
    // The counter is not a claim: the name is free until a file is written under it.
    EXPECT_EQ(NextJpgName(counter), JpgShotsFolder("quake000003.jpg"));
    EXPECT_EQ(counter, 4);
    counter = 999999;
    EXPECT_EQ(NextJpgName(counter), JpgShotsFolder("quake999999.jpg"));
    Write(JpgShotsFolder("quake999999.jpg"), "x");
    counter = 999999;
    EXPECT_EQ(NextJpgName(counter), "");
}

TEST_F(Screenshots, JpegThatIsNotWrittenWholeIsAFailure)
{
    Write(Id1Folder("quake00.tga"), testing::TargaFile(8, 8, kOrange));
    // A full disk: the small JPEG fits in a stream buffer, so only the last flush fails.
    const std::string fullDisk = JpgShotsFolder("full.jpg");
    std::error_code error;
    std::filesystem::create_symlink("/dev/full", platform::resolvePath(fullDisk), error);
    ASSERT_FALSE(error) << error.message();
    const std::string targets[] = {
        "",  // no target: the path taken when all names are used
        fullDisk,
    };
    for (const auto& target : targets) {
        EXPECT_FALSE(SaveScreenshotAsJpeg(dialogs, Id1Folder("quake00.tga"), target)) << target;
        EXPECT_TRUE(Exists(Id1Folder("quake00.tga")));
    }
}

}  // namespace
}  // namespace ost
