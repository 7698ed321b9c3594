// The stamps pack (ostrand.stmpak): a small self-describing file that names the
// tool kit and its version and describes the stamp files the launcher writes. The
// launcher only checks that it exists with more than 500 bytes.
//
//   header, 128 bytes: magic "OSTSTMPK", u16 format version 1, u16 kind count,
//     u16 field count, u16 0, tool kit name (56), version text (16), title (40)
//   stamp kinds, 128 bytes each: file pattern (32), folder (32), u32 record size,
//     u32 field count, description (56)
//   record fields, 32 bytes each: field name (24), u32 offset, u32 size
// Texts are zero-padded fixed-width fields; integers little-endian.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ost {

inline constexpr std::size_t kStampsPackMinSize = 501;

std::vector<std::uint8_t> buildStampsPack(std::string_view kitName, std::string_view version);

}  // namespace ost
