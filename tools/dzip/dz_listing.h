// The text of `dzip -l`. Lines are separated by CR LF. Line 0 is a heading, then
// one line per member, then two footer lines:
//
//   Archive: demo.dz (1 member)
//   demo.dem                         packed:       12345  size:       67890  crc32: 1a2b3c4d
//   ------------------------------------------------------------------------------------
//   total: 1 member, 12345 bytes packed, 67890 bytes unpacked
//
// The name field is padded to 32 characters and followed by a space, so "packed:"
// always starts after the 33rd character, whatever the name's length. Neither the
// heading nor the footer contains "packed:" or "size:".
#pragma once

#include "tools/dzip/dz_format.h"

#include <string>
#include <string_view>
#include <vector>

namespace dz {

inline constexpr std::string_view kNotValidSuffix = " is not a valid dz file";
inline constexpr std::size_t kNameField = 32;

// The lines of a listing, without line ends.
std::vector<std::string> listingLines(std::string_view archiveName, const Directory& directory);

// The one-line answer for anything that is not a readable dz archive.
std::string notValidLine(std::string_view archiveName);

// A name with control characters replaced, fit to stand inside one listing line.
std::string printable(std::string_view text);

}  // namespace dz
