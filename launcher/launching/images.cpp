#include "launcher/launching/images.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>

#include "launcher/core/dialogs.h"
#include "launcher/launching/image_library.h"

namespace ost {

namespace {

// More open handles than this at once means some path forgets to release them.
constexpr std::size_t kManyDibs = 16;
// Pictures handed in as bytes are name previews and the like, never this large.
constexpr int kMaxPictureSide = 16384;

std::vector<FIBITMAP*>& DibTable()
{
    static std::vector<FIBITMAP*> table;
    return table;
}

// A tracked handle for p, or an empty Dib after "Empty dib" when p is null.
Dib Checked(Dialogs& dialogs, FIBITMAP* p)
{
    if (!p) {
        TrackDib(dialogs, nullptr);
        return {};
    }
    return Dib(dialogs, p);
}

// dib at bitsPerPixel: itself when it already has that depth, else a converted copy
// (dib is released either way). Empty after "dib BPP Conversion failed", or when dib is.
Dib BringToDepth(Dialogs& dialogs, Dib dib, int bitsPerPixel)
{
    if (!dib)
        return dib;  // its failure has been reported already
    if (static_cast<int>(FreeImage_GetBPP(dib.get())) == bitsPerPixel)
        return dib;
    FIBITMAP* converted = nullptr;
    if (bitsPerPixel == 24)
        converted = FreeImage_ConvertTo24Bits(dib.get());
    if (bitsPerPixel == 32)
        converted = FreeImage_ConvertTo32Bits(dib.get());
    if (!converted) {
        dialogs.plainMessage("dib BPP Conversion failed");
        return {};
    }
    return Dib(dialogs, converted);
}

bool IsPlainBitmap(FIBITMAP* dib)
{
    if (!dib || FreeImage_GetImageType(dib) != FIT_BITMAP)
        return false;
    const unsigned bpp = FreeImage_GetBPP(dib);
    return bpp == 24 || bpp == 32;
}

}  // namespace

FIBITMAP* TrackDib(Dialogs& dialogs, FIBITMAP* dib)
{
    if (!dib) {
        dialogs.plainMessage("Empty dib");
        return nullptr;
    }
    auto& table = DibTable();
    if (table.size() >= kMaxDibs) {
        dialogs.plainMessage("A lot of dibs here");
        FreeImage_Unload(dib);
        return nullptr;
    }
    table.push_back(dib);
    if (table.size() >= kManyDibs)
        dialogs.plainMessage("A lot of dibs here");
    return dib;
}

void ReleaseDib(Dialogs& dialogs, FIBITMAP* dib)
{
    if (!dib) {
        dialogs.plainMessage("dib: Already unloaded!");
        return;
    }
    auto& table = DibTable();
    const auto it = std::find(table.begin(), table.end(), dib);
    if (it == table.end()) {
        dialogs.plainMessage("Dib not located");
        return;
    }
    table.erase(it);
    FreeImage_Unload(dib);
}

std::size_t OpenDibCount() { return DibTable().size(); }

Dib::Dib(Dialogs& dialogs, FIBITMAP* dib) : dialogs_(&dialogs), dib_(dib ? TrackDib(dialogs, dib) : nullptr) {}

Dib Dib::Adopt(Dialogs& dialogs, FIBITMAP* tracked)
{
    Dib dib;
    dib.dialogs_ = &dialogs;
    dib.dib_ = tracked;
    return dib;
}

Dib::Dib(Dib&& other) noexcept : dialogs_(other.dialogs_), dib_(other.dib_) { other.dib_ = nullptr; }

Dib& Dib::operator=(Dib&& other) noexcept
{
    if (this != &other) {
        reset();
        dialogs_ = other.dialogs_;
        dib_ = other.dib_;
        other.dib_ = nullptr;
    }
    return *this;
}

Dib::~Dib() { reset(); }

void Dib::reset()
{
    if (dib_)
        ReleaseDib(*dialogs_, dib_);
    dib_ = nullptr;
}

FIBITMAP* Dib::take()
{
    FIBITMAP* dib = dib_;
    dib_ = nullptr;
    return dib;
}

FIBITMAP* DibFromPicture(Dialogs& dialogs, const RgbPicture& picture)
{
    const int bpp = picture.bitsPerPixel;
    if ((bpp != 24 && bpp != 32) || picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
        picture.height > kMaxPictureSide)
        return nullptr;
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bpp / 8);
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * bytesPerPixel;
    if (picture.pixels.size() != rowBytes * static_cast<std::size_t>(picture.height))
        return nullptr;

    Dib dib(dialogs, FreeImage_Allocate(picture.width, picture.height, bpp, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                        FI_RGBA_BLUE_MASK));
    if (!dib)
        return nullptr;
    for (int row = 0; row < picture.height; ++row) {
        // FreeImage keeps its rows from the bottom up.
        BYTE* line = FreeImage_GetScanLine(dib.get(), picture.height - 1 - row);
        const std::uint8_t* in = picture.pixels.data() + static_cast<std::size_t>(row) * rowBytes;
        for (int col = 0; col < picture.width; ++col, in += bytesPerPixel, line += bytesPerPixel) {
            line[FI_RGBA_RED] = in[0];
            line[FI_RGBA_GREEN] = in[1];
            line[FI_RGBA_BLUE] = in[2];
            if (bpp == 32)
                line[FI_RGBA_ALPHA] = in[3];
        }
    }
    return dib.take();
}

std::optional<RgbPicture> PictureFromDib(FIBITMAP* dib)
{
    if (!IsPlainBitmap(dib))
        return std::nullopt;
    RgbPicture picture;
    picture.width = static_cast<int>(FreeImage_GetWidth(dib));
    picture.height = static_cast<int>(FreeImage_GetHeight(dib));
    picture.bitsPerPixel = static_cast<int>(FreeImage_GetBPP(dib));
    const std::size_t bytesPerPixel = static_cast<std::size_t>(picture.bitsPerPixel / 8);
    picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height * bytesPerPixel);
    for (int row = 0; row < picture.height; ++row) {
        const BYTE* line = FreeImage_GetScanLine(dib, picture.height - 1 - row);
        for (int col = 0; col < picture.width; ++col, line += bytesPerPixel) {
            picture.pixels.push_back(line[FI_RGBA_RED]);
            picture.pixels.push_back(line[FI_RGBA_GREEN]);
            picture.pixels.push_back(line[FI_RGBA_BLUE]);
            if (picture.bitsPerPixel == 32)
                picture.pixels.push_back(line[FI_RGBA_ALPHA]);
        }
    }
    return picture;
}

CanvasPoint CanvasPastePoint(int position, int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight, int x,
                             int y)
{
    const int centreX = static_cast<int>(std::lround((canvasWidth - sourceWidth) / 2.0));
    const int centreY = static_cast<int>(std::lround((canvasHeight - sourceHeight) / 2.0));
    const int right = canvasWidth - sourceWidth;
    const int bottom = canvasHeight - sourceHeight;
    switch (position) {
    case 0:
        return {0, 0};
    case 1:
        return {centreX, 0};
    case 2:
        return {right, 0};
    case 3:
        return {0, centreY};
    case 4:
        return {centreX, centreY};
    case 5:
        return {right, centreY};
    case 6:
        return {0, bottom};
    case 7:
        return {centreX, bottom};
    case 8:
        return {right, bottom};
    default:
        return {x, y};
    }
}

FIBITMAP* ComposeDibOnCanvas(Dialogs& dialogs, FIBITMAP* source, int canvasWidth, int canvasHeight,
                             std::uint32_t fillColour, int position, int x, int y, int bitsPerPixel)
{
    // A copy of the caller's picture, brought to the requested depth.
    Dib copy = Checked(dialogs, source ? FreeImage_Clone(source) : nullptr);
    if (!copy)
        return nullptr;
    Dib pasted = BringToDepth(dialogs, Checked(dialogs, FreeImage_Clone(copy.get())), bitsPerPixel);
    copy.reset();
    if (!pasted)
        return nullptr;

    const int sourceWidth = static_cast<int>(FreeImage_GetWidth(pasted.get()));
    const int sourceHeight = static_cast<int>(FreeImage_GetHeight(pasted.get()));
    const CanvasPoint at = CanvasPastePoint(position, canvasWidth, canvasHeight, sourceWidth, sourceHeight, x, y);

    FIBITMAP* allocated =
        canvasWidth > 0 && canvasHeight > 0
            ? FreeImage_Allocate(canvasWidth, canvasHeight, static_cast<int>(FreeImage_GetBPP(pasted.get())),
                                 FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK)
            : nullptr;
    if (!allocated) {
        dialogs.plainMessage("dibEnlargeCanvas: Dib Allocate Failed.");
        return nullptr;
    }
    Dib canvas = BringToDepth(dialogs, Dib(dialogs, allocated), bitsPerPixel);
    if (!canvas)
        return nullptr;

    RGBQUAD fill{};
    fill.rgbRed = static_cast<BYTE>(fillColour & 0xFF);
    fill.rgbGreen = static_cast<BYTE>((fillColour >> 8) & 0xFF);
    fill.rgbBlue = static_cast<BYTE>((fillColour >> 16) & 0xFF);
    fill.rgbReserved = 0xFF;  // opaque, for a 32-bit canvas
    bool filled = true;
    for (unsigned row = 0; row < static_cast<unsigned>(canvasHeight) && filled; ++row)
        for (unsigned col = 0; col < static_cast<unsigned>(canvasWidth) && filled; ++col)
            filled = FreeImage_SetPixelColor(canvas.get(), col, row, &fill) != FALSE;
    if (!filled)
        dialogs.plainMessage("PixelSet Error");  // once, not once per pixel

    if (!FreeImage_Paste(canvas.get(), pasted.get(), at.x, at.y, 256)) {
        dialogs.plainMessage("dibEnlargeCanvas: Dib Paste Failed.");
        return nullptr;  // both images are released on the way out
    }
    pasted.reset();
    canvas = BringToDepth(dialogs, std::move(canvas), bitsPerPixel);
    return canvas.take();
}

std::optional<RgbPicture> ComposeOnCanvas(Dialogs& dialogs, const RgbPicture& source, int canvasWidth, int canvasHeight,
                                          std::uint32_t fillColour, int position, int x, int y, int bitsPerPixel)
{
    if (!ImageLibraryLoaded())
        return std::nullopt;  // quietly: the caller tells the player (ImageLibraryReady)
    FIBITMAP* tracked = DibFromPicture(dialogs, source);
    if (!tracked) {
        TrackDib(dialogs, nullptr);  // "Empty dib": the picture could not be taken in
        return std::nullopt;
    }
    Dib picture = Dib::Adopt(dialogs, tracked);
    FIBITMAP* composed =
        ComposeDibOnCanvas(dialogs, picture.get(), canvasWidth, canvasHeight, fillColour, position, x, y, bitsPerPixel);
    picture.reset();
    if (!composed)
        return std::nullopt;
    auto result = PictureFromDib(composed);
    ReleaseDib(dialogs, composed);
    return result;
}

}  // namespace ost
