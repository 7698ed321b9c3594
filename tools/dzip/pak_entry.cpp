/*
 * Handles Quake pak files as archive entries, reading every integer as a little-endian 32-bit
 * value. readPakLayout accepts a pak only when its header and directory can be regenerated byte
 * for byte from its files. pakHeaderFor and pakDirectoryFor do that regeneration from DzEntry
 * names and sizes. unpackPak writes the header, each file through readFile, and the directory into
 * the sink while counting bytes and a CRC-32, then compares both with the pak entry.
 */
#include "tools/dzip/pak_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace dz {

namespace {

std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at)
{
    // For example, the bytes 0C 00 00 00 read as 12.
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void putU32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool pakDirectoryPlace(std::span<const std::uint8_t> header, std::uint32_t& offset, std::uint32_t& length)
{
    if (header.size() < kPakHeaderSize || std::memcmp(header.data(), "PACK", 4) != 0)
        return false;
    offset = u32At(header, 4);
    length = u32At(header, 8);
    return true;
}

bool readPakLayout(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                   std::uint64_t fileSize, std::vector<PakFile>& files)
{
    files.clear();
    std::uint32_t dirOffset = 0;
    std::uint32_t dirLength = 0;
    // The directory must hold whole entries and fill the file from dirOffset to its end. For
    // example, files of 100 and 50 bytes put the directory at 162, so fileSize must be 162 plus
    // the directory length.
    if (!pakDirectoryPlace(header, dirOffset, dirLength) || dirLength % kPakEntrySize != 0 ||
        dirLength / kPakEntrySize > kPakMaxFiles || directory.size() != dirLength ||
        static_cast<std::uint64_t>(dirOffset) + dirLength != fileSize || dirOffset < kPakHeaderSize)
        return false;
    std::uint64_t expected = kPakHeaderSize;
    for (std::size_t at = 0; at < directory.size(); at += kPakEntrySize) {
        const auto raw = directory.subspan(at, kPakNameSize);
        const auto zero = std::find(raw.begin(), raw.end(), 0);
        // A name needs at least one byte, a zero inside the field and nothing but zeros after it,
        // because the rebuilt directory pads with zeros.
        if (zero == raw.begin() || zero == raw.end() ||
            std::any_of(zero, raw.end(), [](std::uint8_t c) { return c != 0; }))
            return false;  // empty, unended or with bytes after its end: not rebuilt as it is
        PakFile f;
        f.name.assign(raw.begin(), zero);
        if (std::any_of(f.name.begin(), f.name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
            return false;
        f.offset = u32At(directory, at + kPakNameSize);
        f.size = u32At(directory, at + kPakNameSize + 4);
        // Files must lie back to back in directory order: the first at 12, the next at 12 plus the
        // first file's size, and so on.
        if (f.offset != expected)
            return false;
        expected += f.size;
        // This stops a file from running into the directory; the final check then requires that no
        // gap is left before it.
        if (expected > dirOffset)
            return false;
        files.push_back(std::move(f));
    }
    return expected == dirOffset;
}

std::vector<std::uint8_t> pakHeaderFor(const std::vector<DzEntry>& files)
{
    std::uint64_t dirOffset = kPakHeaderSize;
    for (const DzEntry& f : files)
        dirOffset += f.originalSize;
    std::vector<std::uint8_t> b = {'P', 'A', 'C', 'K'};
    putU32(b, static_cast<std::uint32_t>(dirOffset));
    putU32(b, static_cast<std::uint32_t>(files.size() * kPakEntrySize));
    return b;
}

std::vector<std::uint8_t> pakDirectoryFor(const std::vector<DzEntry>& files)
{
    std::vector<std::uint8_t> b;
    std::uint64_t offset = kPakHeaderSize;
    for (const DzEntry& f : files) {
        std::uint8_t name[kPakNameSize] = {};
        // At most kPakNameSize - 1 name bytes are copied, which leaves a zero at the end of every
        // name field.
        std::memcpy(name, f.name.data(), std::min(f.name.size(), kPakNameSize - 1));
        b.insert(b.end(), name, name + kPakNameSize);
        putU32(b, static_cast<std::uint32_t>(offset));
        putU32(b, f.originalSize);
        offset += f.originalSize;
    }
    return b;
}

bool unpackPak(std::span<const DzEntry> group,
               const std::function<bool(const DzEntry&, const SinkFn&, std::string&)>& readFile, const SinkFn& sink,
               std::string& error)
{
    const DzEntry& pak = group.front();
    const std::vector<DzEntry> files(group.begin() + 1, group.end());
    std::uint64_t produced = 0;
    // Every byte handed to sink is counted and added to the CRC-32 as it passes.
    uLong crc = crc32(0L, Z_NULL, 0);
    const SinkFn counted = [&](std::span<const std::uint8_t> bytes) {
        produced += bytes.size();
        crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
        return sink(bytes);
    };
    if (!counted(pakHeaderFor(files))) {
        error = "cannot write";
        return false;
    }
    for (const DzEntry& f : files) {
        if (!readFile(f, counted, error)) {
            error = f.name + ": " + error;
            return false;
        }
    }
    if (!counted(pakDirectoryFor(files))) {
        error = "cannot write";
        return false;
    }
    // Size is checked before the check value, so a rebuild that is too short or too long reports
    // as a size error.
    if (produced != pak.originalSize) {
        error = "the pak's files do not make up its size";
        return false;
    }
    // The stored check is the zlib CRC-32 of the rebuilt pak with all its bits inverted.
    if ((static_cast<std::uint32_t>(crc) ^ 0xffffffffu) != pak.check) {
        error = "check value mismatch: the archive is damaged";
        return false;
    }
    return true;
}

}  // namespace dz
