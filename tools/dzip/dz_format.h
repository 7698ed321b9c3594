// The archive layout of this program's first versions, still read (legacy_archive.h)
// (all integers little-endian):
//   header, 24 bytes
//     0  8  magic "DZIP" CR LF 0x1A 0x00 (the CR LF and ^Z catch text-mode damage)
//     8  2  format version, 1
//    10  2  flags, 0
//    12  4  member count
//    16  4  size of the member table in bytes
//    20  4  CRC-32 of the member table
//   member table, one entry per member
//        1  method, 8 = raw deflate
//        1  name length n, 1..255
//        n  bare file name
//        8  original size
//        8  packed size
//        4  CRC-32 of the original data
//   member data: the packed streams, in table order, back to back; the file ends
//   exactly where the last one ends.
//
// Parsing checks every field against the file size and fixed caps before anything
// is allocated or read, so a damaged or hostile archive is refused, not trusted.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

inline constexpr std::array<std::uint8_t, 8> kMagic = {'D', 'Z', 'I', 'P', '\r', '\n', 0x1A, 0x00};
inline constexpr std::uint16_t kFormatVersion = 1;
inline constexpr std::size_t kHeaderSize = 24;
inline constexpr std::uint8_t kMethodDeflate = 8;
inline constexpr std::size_t kMaxNameLength = 255;
inline constexpr std::size_t kEntryFixedSize = 1 + 1 + 8 + 8 + 4;
inline constexpr std::uint32_t kMaxMembers = 10000;
inline constexpr std::uint32_t kMaxTableSize = kMaxMembers * (kEntryFixedSize + kMaxNameLength);
// Deflate cannot expand more than 258 bytes per two bits; a larger claim is a lie.
inline constexpr std::uint64_t kMaxInflateRatio = 1032;

struct Member {
    std::string name;
    std::uint8_t method = kMethodDeflate;
    std::uint64_t originalSize = 0;
    std::uint64_t packedSize = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t dataOffset = 0;  // derived: where the packed stream starts in the file
};

struct Header {
    std::uint32_t memberCount = 0;
    std::uint32_t tableSize = 0;
    std::uint32_t tableCrc = 0;
};

struct Directory {
    std::vector<Member> members;
};

// Results travel as values: ok, or a message saying what is wrong.
struct HeaderResult {
    bool ok = false;
    Header header;
    std::string error;
};

struct DirectoryResult {
    bool ok = false;
    Directory directory;
    std::string error;
};

// Reads the fixed header; fileSize is the archive's whole length.
HeaderResult parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize);

// Reads the member table that follows the header and places every member's data.
DirectoryResult parseTable(std::span<const std::uint8_t> table, const Header& header, std::uint64_t fileSize);

// Header and table for members whose sizes and CRCs are known.
std::vector<std::uint8_t> encodeHeaderAndTable(const std::vector<Member>& members);
std::uint64_t headerAndTableSize(const std::vector<std::string>& names);

// A member name is safe to extract and to show in a listing: a bare file name of
// 1..255 bytes without path separators, "..", colons, control characters or
// surrounding spaces (a listing reader trims and would see another name).
// Returns an empty text when the name is fine, otherwise what is wrong with it.
std::string memberNameProblem(std::string_view name);

// Case-insensitive equality of two names, as the launcher compares them.
bool sameName(std::string_view a, std::string_view b);

}  // namespace dz
