#include "launcher/launching/screenshot_size.h"

namespace ost {

namespace {

std::uint32_t U16At(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

}  // namespace

std::optional<ScreenshotSize> ScreenshotHeaderSize(std::string_view header, bool targa)
{
    ScreenshotSize size;
    if (targa) {
        // id length, colour map type, image type, colour map (5), x and y origin, width, height.
        if (header.size() < 18)
            return std::nullopt;
        size.width = U16At(header, 12);
        size.height = U16At(header, 14);
    } else {
        // manufacturer, version, encoding, bits, then the window xmin, ymin, xmax, ymax.
        if (header.size() < 12)
            return std::nullopt;
        const std::uint32_t xMin = U16At(header, 4), yMin = U16At(header, 6);
        const std::uint32_t xMax = U16At(header, 8), yMax = U16At(header, 10);
        if (xMax < xMin || yMax < yMin)
            return std::nullopt;
        size.width = xMax - xMin + 1;
        size.height = yMax - yMin + 1;
    }
    if (size.width == 0 || size.height == 0)
        return std::nullopt;
    return size;
}

bool PlausibleScreenshotSize(const ScreenshotSize& size)
{
    return size.width <= kMaxScreenshotSide && size.height <= kMaxScreenshotSide &&
           std::uint64_t{size.width} * size.height <= kMaxScreenshotPixels;
}

}  // namespace ost
