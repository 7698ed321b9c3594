#pragma once
// The skin preview: an 8-bit PCX image with its trailing 256-colour palette.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

inline constexpr const char* kPcxNotFound = "PCX file not found.";
inline constexpr const char* kPcxUnreadable = "Unable to load PCX file.";

// Skins are a few hundred pixels wide; anything beyond this is not a skin.
inline constexpr std::int64_t kPcxMaxPixels = 4096 * 4096;

struct PcxImage {
    int width = 0;
    int height = 0;
    int planes = 0;                                          // carried from the header
    std::vector<std::uint8_t> pixels;                        // width * height palette indices, top row first
    std::array<std::array<std::uint8_t, 3>, 256> palette{};  // red, green, blue
};

struct PcxResult {
    bool ok = false;
    PcxImage image;
    std::string error;  // kPcxNotFound or kPcxUnreadable
};

PcxResult readPcx(std::string_view bytes);
// Reads the file through the platform layer first.
PcxResult loadPcxFile(std::string_view path);

}  // namespace pellix
