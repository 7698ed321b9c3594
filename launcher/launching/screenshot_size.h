#pragma once
// The picture size a TGA or PCX screenshot's header states, read before the picture is
// decoded: the decoder trusts the header and reserves width x height pixels, so a tiny
// file whose header claims 30000 x 30000 would take gigabytes and many seconds.
#include <cstdint>
#include <optional>
#include <string_view>

namespace ost {

struct ScreenshotSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Header bytes read, enough for either format.
inline constexpr std::size_t kScreenshotHeaderBytes = 18;

// No screenshot of a real screen reaches these (a 16K display is 15360 x 8640).
inline constexpr std::uint32_t kMaxScreenshotSide = 16384;
inline constexpr std::uint64_t kMaxScreenshotPixels = std::uint64_t{1} << 27;

// The stated size from the first bytes of a Targa (targa true) or PCX file; nullopt when
// the bytes are too few or state no picture (a zero side, a PCX window that ends before
// it starts).
std::optional<ScreenshotSize> ScreenshotHeaderSize(std::string_view header, bool targa);

// True when the size is within the bounds above.
bool PlausibleScreenshotSize(const ScreenshotSize& size);

}  // namespace ost
