// The launcher's picture pack (ostdata.bin): an 8000-byte header of 2000 signed
// 32-bit little-endian integers, then the pictures' bytes back to back.
//   integer 0         number of pictures n (at most 999)
//   integer k         length in bytes of picture k-1        (k = 1..999)
//   integer 1000 + k  1-based byte position of picture k-1 in the file
//   integer 1000      unused (0)
// Every picture is a complete picture file (here BMP).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ost {

inline constexpr int kPackHeaderInts = 2000;
inline constexpr int kPackHeaderSize = kPackHeaderInts * 4;
inline constexpr int kPackMaxPictures = 999;

struct PackResult {
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    std::string error;
};

// Lays the pictures out in the pack format; refuses more than 999 pictures or a
// pack whose positions would not fit a signed 32-bit integer.
PackResult buildPicturePack(const std::vector<std::vector<std::uint8_t>>& pictures);

}  // namespace ost
