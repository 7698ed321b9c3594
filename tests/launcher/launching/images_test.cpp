// FreeImage handles and the canvas composition of the player-name preview.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include "launcher/launching/images.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

using testing::ScriptedDialogs;

struct Rgb {
    std::uint8_t r, g, b;
    // Defaulted equality lets ASSERT_EQ compare pixels field by field.
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kBlack{0, 0, 0};
// 0x00FF0000 has its 0xFF in the third byte, and the tests expect it to paint kBlue; so the fill
// value has red in the low byte and blue in the third.
constexpr std::uint32_t kSystemBlue = 0x00FF0000;  // a system colour value: red in the low byte

// w x h, top row red and the rest green, so that a flipped paste shows.
RgbPicture TwoRowPicture(int w, int h, int bitsPerPixel = 24)
{
    RgbPicture picture{w, h, bitsPerPixel, {}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = y == 0 ? kRed : kGreen;
            // Pixels are stored row-major, top row first; a 32-bit picture gets a fourth byte of
            // 255 after each RGB triple.
            picture.pixels.insert(picture.pixels.end(), {c.r, c.g, c.b});
            if (bitsPerPixel == 32)
                picture.pixels.push_back(255);
        }
    return picture;
}

// Reads only the first three bytes of a pixel, so any alpha byte is ignored. For a 24-bit picture
// of width 3, pixel (2, 1) starts at (1·3 + 2)·3 = 15.
Rgb PixelAt(const RgbPicture& picture, int x, int y)
{
    const std::size_t step = static_cast<std::size_t>(picture.bitsPerPixel / 8);
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * step;
    return {picture.pixels[at], picture.pixels[at + 1], picture.pixels[at + 2]};
}

class Canvas : public ::testing::Test {
protected:
    // Each test must release every handle it opens before this check runs.
    void TearDown() override { EXPECT_EQ(OpenDibCount(), 0u) << "an image handle was not released"; }
    ScriptedDialogs dialogs;
};

struct PositionCase {
    int code;
    int x, y;  // where the 3 x 2 source lands on the 10 x 8 canvas
};

class CanvasPosition : public Canvas, public ::testing::WithParamInterface<PositionCase> {};

// Codes 0–8 form a 3 × 3 grid of left, centre and right by top, middle and bottom on the canvas;
// code 9 uses the explicit offsets 2, 5 passed below.
TEST_P(CanvasPosition, SourceLandsAtThePointOfItsCodeOnTheFill)
{
    const auto [code, x, y] = GetParam();
    const auto result = ComposeOnCanvas(dialogs, TwoRowPicture(3, 2), 10, 8, kSystemBlue, code, 2, 5, 24);
    ASSERT_TRUE(result);
    EXPECT_TRUE(dialogs.events.empty());
    ASSERT_EQ(result->width, 10);
    ASSERT_EQ(result->height, 8);
    ASSERT_EQ(result->bitsPerPixel, 24);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 10; ++col) {
            const bool inside = col >= x && col < x + 3 && row >= y && row < y + 2;
            // Outside the source the fill shows; inside, the source's top row is red and the rest
            // green.
            const Rgb expected = !inside ? kBlue : row == y ? kRed : kGreen;
            ASSERT_EQ(PixelAt(*result, col, row), expected) << "pixel " << col << "," << row;
        }
}

// Centre offsets: (10 - 3) / 2 = 3.5 rounds to 4, (8 - 2) / 2 = 3.
INSTANTIATE_TEST_SUITE_P(AllTen, CanvasPosition,
                         ::testing::Values(PositionCase{0, 0, 0}, PositionCase{1, 4, 0}, PositionCase{2, 7, 0},
                                           PositionCase{3, 0, 3}, PositionCase{4, 4, 3}, PositionCase{5, 7, 3},
                                           PositionCase{6, 0, 6}, PositionCase{7, 4, 6}, PositionCase{8, 7, 6},
                                           PositionCase{9, 2, 5}),
                         [](const auto& info) { return "Code" + std::to_string(info.param.code); });

// The centre x is (canvas 10 − source 13) / 2 = −1.5 → −2, and (10 − 5) / 2 = 2.5 → 3; halves move
// away from zero in both directions.
TEST(CanvasPastePoint, CentreOfASourceWiderThanTheCanvasRoundsAwayFromZero)
{
    EXPECT_EQ(CanvasPastePoint(4, 10, 10, 13, 10, 0, 0).x, -2);  // -1.5
    EXPECT_EQ(CanvasPastePoint(4, 10, 10, 5, 10, 0, 0).x, 3);    // 2.5
}

TEST_F(Canvas, NamePreviewIsTheNameOnABlackStrip)
{
    // The Zuvuvu Devad window's call: 320 x 24, black, code 9 at 6, 3, 24 bits.
    const auto result = ComposeOnCanvas(dialogs, TwoRowPicture(100, 16, 32), 320, 24, 0, 9, 6, 3, 24);
    ASSERT_TRUE(result);
    // The source is 32-bit and the canvas 24-bit, so the result takes the canvas's depth.
    EXPECT_EQ(result->bitsPerPixel, 24);
    // The 100 × 16 source pasted at 6, 3 covers columns 6–105 and rows 3–18; each check sits just
    // inside or just outside one edge.
    EXPECT_EQ(PixelAt(*result, 5, 3), kBlack);
    EXPECT_EQ(PixelAt(*result, 6, 3), kRed);
    EXPECT_EQ(PixelAt(*result, 105, 18), kGreen);
    EXPECT_EQ(PixelAt(*result, 106, 18), kBlack);
    EXPECT_EQ(PixelAt(*result, 105, 19), kBlack);
}

TEST_F(Canvas, ThirtyTwoBitCanvasKeepsTheSourceOpaque)
{
    const auto result = ComposeOnCanvas(dialogs, TwoRowPicture(2, 2), 4, 4, kSystemBlue, 0, 0, 0, 32);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->bitsPerPixel, 32);
    EXPECT_EQ(PixelAt(*result, 0, 0), kRed);
    // Byte 3 is the first pixel's alpha, which must stay 255 on a 32-bit canvas.
    EXPECT_EQ(result->pixels[3], 255);
    EXPECT_EQ(PixelAt(*result, 3, 3), kBlue);
}

// Each case sets up a single step to fail; message is the only plain message that step may show.
struct FailureCase {
    const char* name;
    RgbPicture source;
    int canvasWidth, canvasHeight, bitsPerPixel;
    const char* message;
};

class CanvasFailure : public Canvas, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CanvasFailure, ShowsItsPlainMessageAndReleasesEverything)
{
    const auto& c = GetParam();
    EXPECT_FALSE(ComposeOnCanvas(dialogs, c.source, c.canvasWidth, c.canvasHeight, 0, 0, 0, 0, c.bitsPerPixel));
    // Exactly one message is allowed, and Canvas::TearDown then confirms that no handle was left
    // open.
    EXPECT_EQ(dialogs.events, std::vector<std::string>{std::string("plain ") + c.message});
}

// The cases, in order: a source 12 wide does not fit a canvas 10 wide; a canvas 0 wide cannot be
// allocated; 16 bits is a depth the conversion does not take; 17 bytes fall short of the 3·2·3 =
// 18 needed.
INSTANTIATE_TEST_SUITE_P(
    Steps, CanvasFailure,
    ::testing::Values(
        FailureCase{"SourceLargerThanCanvas", TwoRowPicture(12, 2), 10, 8, 24, "dibEnlargeCanvas: Dib Paste Failed."},
        FailureCase{"EmptyCanvas", TwoRowPicture(3, 2), 0, 8, 24, "dibEnlargeCanvas: Dib Allocate Failed."},
        FailureCase{"UnknownDepth", TwoRowPicture(3, 2), 10, 8, 16, "dib BPP Conversion failed"},
        FailureCase{"PixelsMissing", RgbPicture{3, 2, 24, std::vector<std::uint8_t>(17)}, 10, 8, 24, "Empty dib"}),
    [](const auto& info) { return std::string(info.param.name); });

// Converting a picture to a tracked handle and back must keep its size, depth and every byte,
// alpha included.
TEST_F(Canvas, PictureSurvivesTheWayThroughFreeImage)
{
    const RgbPicture picture = TwoRowPicture(5, 3, 32);
    FIBITMAP* dib = DibFromPicture(dialogs, picture);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(OpenDibCount(), 1u);
    EXPECT_EQ(PictureFromDib(dib), picture);
    ReleaseDib(dialogs, dib);
}

// Three misuses, each met with a message instead of a crash: releasing null, releasing a handle
// the table never tracked, which is left for the caller to free, and tracking null, which returns
// null.
TEST_F(Canvas, TableReportsWrongUseInsteadOfFreeingTwice)
{
    ReleaseDib(dialogs, nullptr);
    FIBITMAP* foreign = FreeImage_Allocate(2, 2, 24);
    ReleaseDib(dialogs, foreign);  // not the table's: left alone
    FreeImage_Unload(foreign);
    EXPECT_EQ(TrackDib(dialogs, nullptr), nullptr);
    EXPECT_EQ(dialogs.events,
              (std::vector<std::string>{"plain dib: Already unloaded!", "plain Dib not located", "plain Empty dib"}));
}

// Fifteen open handles are silent; the warning comes when the sixteenth opens. The vector is
// destroyed before TearDown checks the count.
TEST_F(Canvas, SixteenOpenHandlesLookLikeALeak)
{
    std::vector<Dib> open;
    for (int i = 0; i < 15; ++i)
        open.emplace_back(dialogs, FreeImage_Allocate(1, 1, 24));
    EXPECT_TRUE(dialogs.events.empty());
    open.emplace_back(dialogs, FreeImage_Allocate(1, 1, 24));
    EXPECT_EQ(dialogs.events, std::vector<std::string>{"plain A lot of dibs here"});
    EXPECT_EQ(OpenDibCount(), 16u);
}

}  // namespace
}  // namespace ost
