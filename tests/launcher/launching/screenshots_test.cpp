// Screenshot conversion with the real FreeImage on TGA and PCX files written here.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <sys/stat.h>

#include <filesystem>

#include "launcher/core/folders.h"
#include "launcher/launching/images.h"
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
