// The dz archive (all numbers little-endian):
//
//   header, 12 bytes: "DZ", the major and minor version of the program that wrote
//   it (3 and 2), the offset of the directory, the number of directory entries.
//   member data, back to back from offset 12; then the directory up to the end.
//   directory entry: 32 bytes, then the name with its closing zero byte:
//      0  where the member's data starts      16  check value: CRC-32 of the file, inverted
//      4  packed size (bytes in the archive)  20  type (see MemberType)
//      8  original size                       24  date and time (see packDate)
//     12  name length, zero byte included     28  length of the data once inflated
//     14  1 for a member of a pak entry, else 0
//
// A pak entry (type 3) stands for a Quake pak file: its sizes, check value and date
// are the pak's own (packed size 0, no data of its own); the entries right after it
// with field 14 set are the pak's files in the order they lie in it, each packed
// like any member and named as inside the pak. The pak is rebuilt from them: the
// 12-byte header ("PACK", directory offset, directory length), the files back to
// back, then its directory (64 bytes a file: the name in 56 zero-padded bytes,
// where the file starts, its length). Only paks laid out that way are packed as
// pak entries; any other pak is packed as an ordinary file.
//
// Names may use '\' or '/' between folders; they are read with '/'.
// Parsing checks every field against the archive's size and fixed caps before
// anything is allocated, and says what is wrong with a damaged archive.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

enum class MemberType : std::uint32_t {
    Ordinary = 0,  // one zlib stream of the file
    OldDemo = 1,   // only in first-version archives
    Text = 2,
    Pak = 3,
    Archive = 4,
    Demo = 5,     // one zlib stream of the demo encoding
    ExtDemo = 6,  // a demo with an extension's messages, encoded the same way
    Folder = 7,   // no data
    Stored = 8,   // the file as it is
};

inline constexpr std::uint8_t kMajorVersion = 3;
inline constexpr std::uint8_t kMinorVersion = 2;
inline constexpr std::size_t kDzHeaderSize = 12;
inline constexpr std::size_t kDzEntrySize = 32;
inline constexpr std::size_t kDzMaxNameLength = 256;  // without the closing zero
inline constexpr std::uint32_t kDzMaxMembers = 65536;
// The longest directory read: every entry with the longest name.
inline constexpr std::uint64_t kMaxDirectorySize = std::uint64_t(kDzMaxMembers) * (kDzEntrySize + kDzMaxNameLength + 1);

struct DzEntry {
    std::uint32_t offset = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t check = 0;  // CRC-32 of the original, all bits inverted
    MemberType type = MemberType::Ordinary;
    std::uint32_t date = 0;
    std::uint32_t inflatedSize = 0;
    std::uint16_t pak = 0;  // 1 for a file of the pak entry before it
    std::string name;       // with '/' between folders
};

// The pak files' own limits.
inline constexpr std::size_t kPakHeaderSize = 12;
inline constexpr std::size_t kPakEntrySize = 64;
inline constexpr std::size_t kPakNameSize = 56;
inline constexpr std::uint32_t kPakMaxFiles = 4096;

struct DzArchive {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::vector<DzEntry> entries;
};

// Where each entry that stands on its own begins, with the pak files after it:
// entries [groups[i], groups[i + 1]) belong together (the last ends at the end).
std::vector<std::size_t> entryGroups(const DzArchive& archive);

struct DzParse {
    bool ok = false;
    DzArchive archive;
    std::string error;
};

// True when the bytes start like a dz archive of this kind ("DZ" and a version).
bool looksLikeDzArchive(std::span<const std::uint8_t> bytes);

// Reads the header and the directory of a whole archive held in memory.
DzParse parseDzArchive(std::span<const std::uint8_t> bytes);

// The directory offset a header names (0 for a short header).
std::uint32_t dzDirectoryOffset(std::span<const std::uint8_t> header);
// Reads the header (its 12 bytes) and the directory (the bytes from the directory
// offset to the end of the file) of an archive of fileSize bytes.
DzParse parseDzDirectory(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                         std::uint64_t fileSize);

// The directory and header fields for entries whose data lies from offset 12 on.
std::vector<std::uint8_t> encodeDzDirectory(const std::vector<DzEntry>& entries);
std::vector<std::uint8_t> encodeDzHeader(std::uint32_t directoryOffset, std::uint32_t count);

// Date and time as the archive keeps them: local time in the bits of an MS-DOS
// date with the month counted from 0 (seconds / 2 in bits 0-4, minutes 5-10,
// hours 11-15, day 16-20, month 21-24, year - 1980 from bit 25).
std::uint32_t packDate(std::time_t when);
std::time_t unpackDate(std::uint32_t date);
// "DD.MM.YYYY HH:MM:SS" of a packed date.
std::string dateText(std::uint32_t date);

// What stops a member name from being unpacked under the current folder: empty
// text when it is fine. Folders are separated by '/'; a folder entry ends in '/'.
std::string memberPathProblem(std::string_view name, bool folder);

// The inverted CRC-32 kept in an entry.
std::uint32_t checkValue(std::span<const std::uint8_t> data);

}  // namespace dz
