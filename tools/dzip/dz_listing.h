// The text of `dzip -l`: a heading, one line per member, an empty line; each line
// ends in a line feed.
//
//   contents of demo.dz, created using version 3.2:
//    match.dem          size: 54078    packed: 3618     01.05.2024 12:34:56
//    sub/
//
// A member line is a space, the name padded to 18 characters, a space, "size:",
// the original size padded to 8, a space, "packed:", the packed size padded to 8,
// a space and the date. A longer name pushes the rest right by its length, so
// "packed:" never starts before the 36th character. A folder entry is a space and
// its name. Anything that is not a readable archive lists as the one line
// "NAME is not a valid dz file".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

inline constexpr std::string_view kNotValidSuffix = " is not a valid dz file";

struct ListedMember {
    std::string name;
    bool folder = false;
    std::uint64_t originalSize = 0;
    std::uint64_t packedSize = 0;
    std::uint32_t date = 0;  // packed as in the archive's directory
};

// The lines of a listing, without line ends (the last one is the empty line).
std::vector<std::string> listingLines(std::string_view archiveName, std::string_view version,
                                      const std::vector<ListedMember>& members);

// The one-line answer for anything that is not a readable dz archive.
std::string notValidLine(std::string_view archiveName);

// A name with control characters replaced, fit to stand inside one listing line.
std::string printable(std::string_view text);

}  // namespace dz
