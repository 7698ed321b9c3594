#pragma once
// FreeImage handles and the one composition routine of the launcher. Every handle the
// launcher opens is entered in one table and leaves it when released, so that a handle
// that is never released shows up (OpenDibCount) and a wrong release is reported
// instead of freeing memory twice.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct FIBITMAP;

namespace ost {

class Dialogs;

// The table holds at most this many handles.
inline constexpr std::size_t kMaxDibs = 999;

// Enters dib in the table and returns it. A null dib shows "Empty dib"; the 16th open
// handle shows "A lot of dibs here"; a full table releases dib and returns null.
FIBITMAP* TrackDib(Dialogs& dialogs, FIBITMAP* dib);
// Unloads a tracked dib. A null dib shows "dib: Already unloaded!", one that is not in
// the table shows "Dib not located" and is left alone.
void ReleaseDib(Dialogs& dialogs, FIBITMAP* dib);
std::size_t OpenDibCount();

// Owns one tracked handle; released when it goes out of scope.
class Dib {
public:
    Dib() = default;
    // Tracks dib when it is not null; a null one makes an empty Dib without a message.
    Dib(Dialogs& dialogs, FIBITMAP* dib);
    // Takes over a handle that is already in the table.
    static Dib Adopt(Dialogs& dialogs, FIBITMAP* tracked);
    Dib(Dib&& other) noexcept;
    Dib& operator=(Dib&& other) noexcept;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    ~Dib();

    FIBITMAP* get() const { return dib_; }
    explicit operator bool() const { return dib_ != nullptr; }
    void reset();
    FIBITMAP* take();  // hands the tracked handle to the caller, who releases it

private:
    Dialogs* dialogs_ = nullptr;
    FIBITMAP* dib_ = nullptr;
};

// A picture as plain bytes: rows from the top, each pixel red, green, blue (and alpha
// for 32 bits per pixel), no padding between rows.
struct RgbPicture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;  // 24 or 32
    std::vector<std::uint8_t> pixels;

    bool operator==(const RgbPicture&) const = default;
};

// A new tracked image holding picture; null when picture is not a whole 24- or 32-bit
// image or the image cannot be allocated.
FIBITMAP* DibFromPicture(Dialogs& dialogs, const RgbPicture& picture);
// The pixels of a 24- or 32-bit image; nullopt for any other depth.
std::optional<RgbPicture> PictureFromDib(FIBITMAP* dib);

struct CanvasPoint {
    int x = 0;
    int y = 0;
};
// Where a w x h source goes on a W x H canvas for a position code: 0 to 8 are the
// corners, edge centres and centre read row by row from the top left (0 top left, 4
// centred, 8 bottom right); 9, like any other code, keeps the given x and y. Centre
// offsets are half the difference rounded to the nearest pixel (halves away from zero).
CanvasPoint CanvasPastePoint(int position, int canvasWidth, int canvasHeight, int sourceWidth, int sourceHeight, int x,
                             int y);

// A new tracked canvas image of canvasWidth x canvasHeight at bitsPerPixel (24 or 32),
// filled with fillColour (a system colour value: red in the low byte, then green, then
// blue), with source pasted at the position's point. source stays the caller's. Null
// after a plain message when a step fails.
FIBITMAP* ComposeDibOnCanvas(Dialogs& dialogs, FIBITMAP* source, int canvasWidth, int canvasHeight,
                             std::uint32_t fillColour, int position, int x, int y, int bitsPerPixel);

// The same over plain pictures: the result has bitsPerPixel. nullopt without a message
// when the image library is not loaded.
std::optional<RgbPicture> ComposeOnCanvas(Dialogs& dialogs, const RgbPicture& source, int canvasWidth, int canvasHeight,
                                          std::uint32_t fillColour, int position, int x, int y, int bitsPerPixel);

}  // namespace ost
