/*
 * Reads, checks and writes the dz archive's header and directory, and supplies the date packing,
 * member-path check and CRC that go with them. parseDzArchive takes a whole archive in memory.
 * dzDirectoryOffset and parseDzDirectory instead let a caller read only the 12-byte header, then
 * the bytes from the directory offset to the end, and parse those. Parsing stops at the first bad
 * field, returning ok false and the message in DzParse::error. Entries are checked one by one as
 * they are read, and pak groups are checked for size only once every entry is in. encodeDzHeader
 * and encodeDzDirectory write the fields in the order parsing reads them.
 */
#include "tools/dzip/archive_format.h"

#include "platform/byte_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace dz {

// Looks only at the first four bytes: the "DZ" mark and a major version byte from 1 to 9. It
// therefore accepts archives that parseDzDirectory later refuses by version.
bool looksLikeDzArchive(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 4 && bytes[0] == 'D' && bytes[1] == 'Z' && bytes[2] >= 1 && bytes[2] <= 9;
}

namespace {

// The types whose entries own data inside the archive: every type but OldDemo, Pak and Folder.
// Text and Archive entries are then size-checked like Ordinary ones.
bool isDataType(MemberType t)
{
    switch (t) {
    case MemberType::Ordinary:
    case MemberType::Text:
    case MemberType::Archive:
    case MemberType::Demo:
    case MemberType::ExtDemo:
    case MemberType::Stored:
        return true;
    default:
        return false;
    }
}

std::string entryError(std::size_t index, const std::string& what)
{
    // Numbers entries from 1 for the reader: index 0 gives "directory entry 1: ...".
    return "directory entry " + std::to_string(index + 1) + ": " + what;
}

}  // namespace

DzParse parseDzArchive(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kDzHeaderSize) {
        DzParse r;
        r.error = "not a dz archive";
        return r;
    }
    // Bytes 4 to 7 of the header, little-endian, hold the directory offset.
    const std::uint32_t dirOffset = static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
                                    static_cast<std::uint32_t>(bytes[6]) << 16 |
                                    static_cast<std::uint32_t>(bytes[7]) << 24;
    // An offset outside the file yields an empty directory instead of an out-of-range subspan, and
    // parseDzDirectory then refuses that offset with its own message.
    const std::span<const std::uint8_t> directory =
        dirOffset >= kDzHeaderSize && dirOffset <= bytes.size() ? bytes.subspan(dirOffset) : bytes.subspan(0, 0);
    return parseDzDirectory(bytes.first(kDzHeaderSize), directory, bytes.size());
}

std::uint32_t dzDirectoryOffset(std::span<const std::uint8_t> header)
{
    // A header shorter than 12 bytes gives 0, which parseDzDirectory refuses as lying before the
    // data.
    if (header.size() < kDzHeaderSize)
        return 0;
    return static_cast<std::uint32_t>(header[4]) | static_cast<std::uint32_t>(header[5]) << 8 |
           static_cast<std::uint32_t>(header[6]) << 16 | static_cast<std::uint32_t>(header[7]) << 24;
}

DzParse parseDzDirectory(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                         std::uint64_t fileSize)
{
    DzParse r;
    if (header.size() < kDzHeaderSize || fileSize < kDzHeaderSize || header[0] != 'D' || header[1] != 'Z') {
        r.error = "not a dz archive";
        return r;
    }
    // Reads only the first 12 bytes, even when a longer header span is given.
    platform::ByteReader head(header.subspan(0, kDzHeaderSize));
    head.skip(2);
    r.archive.major = head.u8();
    r.archive.minor = head.u8();
    const std::uint32_t dirOffset = head.u32();
    const std::uint32_t count = head.u32();
    // Major version 1 gets its own message. Versions 2 up to kMajorVersion are read, and the minor
    // version is kept but never checked.
    if (r.archive.major == 1) {
        r.error = "made by a first version of Dzip, whose archives are not supported";
        return r;
    }
    if (r.archive.major < 2 || r.archive.major > kMajorVersion) {
        r.error = "archive version " + std::to_string(r.archive.major) + " is not supported";
        return r;
    }
    // The directory must run exactly from its offset to the end of the file, so a caller passing
    // more or fewer bytes than that is refused here.
    if (dirOffset < kDzHeaderSize || dirOffset > fileSize || directory.size() != fileSize - dirOffset) {
        r.error = "the directory offset lies outside the file";
        return r;
    }
    const std::size_t dirBytes = directory.size();
    // Every entry needs more than 32 bytes (the fixed fields plus a name), which bounds count by
    // the directory's size before reserve allocates: a 100-byte directory allows at most 3
    // entries.
    if (count == 0 || count > kDzMaxMembers || count > dirBytes / (kDzEntrySize + 1)) {
        r.error = "the member count (" + std::to_string(count) + ") does not fit the directory";
        return r;
    }

    platform::ByteReader dir(directory);
    r.archive.entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        DzEntry e;
        // Fields are read in directory order: offset, packed size, original size, name length, pak
        // flag, check, type, date, inflated size.
        e.offset = dir.u32();
        e.packedSize = dir.u32();
        e.originalSize = dir.u32();
        const std::uint16_t nameLength = dir.u16();
        const std::uint16_t pak = dir.u16();
        e.check = dir.u32();
        const std::uint32_t type = dir.u32();
        e.date = dir.u32();
        e.inflatedSize = dir.u32();
        // The reads are checked once, after all nine fields.
        if (!dir.ok()) {
            r.error = entryError(i, "the directory ends early");
            return r;
        }
        // The length counts the closing zero, so 2 is a one-character name and kDzMaxNameLength +
        // 1 the longest; the name must also fit in what is left of the directory.
        if (nameLength < 2 || nameLength > kDzMaxNameLength + 1 || nameLength > dir.remaining()) {
            r.error = entryError(i, "bad name length " + std::to_string(nameLength));
            return r;
        }
        const std::string raw(dir.bytes(nameLength));
        // The only zero byte must be the last one: "ab\0" passes, while "a\0b\0" and "ab" without
        // a zero fail.
        if (raw.back() != '\0' || raw.find('\0') != raw.size() - 1) {
            r.error = entryError(i, "the name is not one zero-ended text");
            return r;
        }
        e.name = raw.substr(0, raw.size() - 1);
        // Names are kept with '/' whatever separator the archive used.
        for (char& c : e.name)
            if (c == '\\')
                c = '/';
        // Values 0 to 8 each map to a MemberType; larger values are refused before the cast.
        if (type > static_cast<std::uint32_t>(MemberType::Stored)) {
            r.error = entryError(i, "unknown member type " + std::to_string(type));
            return r;
        }
        e.type = static_cast<MemberType>(type);
        e.pak = pak;
        if (pak > 1) {
            r.error = entryError(i, "unknown pak field " + std::to_string(pak));
            return r;
        }
        if (pak != 0) {
            // A file of a pak: right after its pak entry or another of its files.
            if (r.archive.entries.empty() ||
                (r.archive.entries.back().type != MemberType::Pak && r.archive.entries.back().pak == 0)) {
                r.error = entryError(i, "a pak file without its pak");
                return r;
            }
            // A pak file's name must leave room for a closing zero inside the pak's 56-byte name
            // field, so it can have at most 55 characters.
            if (e.type == MemberType::Pak || e.type == MemberType::Folder || e.name.size() >= kPakNameSize) {
                r.error = entryError(i, "a pak file that a pak cannot hold");
                return r;
            }
        }
        // A pak entry's data is rebuilt from its files, so it may not claim packed bytes; its
        // offset field is not checked.
        if (e.type == MemberType::Pak && e.packedSize != 0) {
            r.error = entryError(i, "a pak entry with data of its own");
            return r;
        }
        if (e.type == MemberType::OldDemo) {
            r.error = entryError(i, "a first-version demo member in a later archive");
            return r;
        }
        if (e.type == MemberType::Folder) {
            if (e.packedSize != 0 || e.originalSize != 0 || e.inflatedSize != 0) {
                r.error = entryError(i, "a folder entry with data");
                return r;
            }
        } else if (isDataType(e.type)) {
            // offset <= dirOffset is tested first so that dirOffset - offset cannot wrap. For
            // example, dirOffset 1000, offset 900 and packed size 150 is refused, since 150 > 100.
            if (e.offset < kDzHeaderSize || e.offset > dirOffset || e.packedSize > dirOffset - e.offset) {
                r.error = entryError(i, "the member's data lies outside the archive's data");
                return r;
            }
            // A stored member is the file as it is, so both sizes count the same bytes.
            if (e.type == MemberType::Stored) {
                if (e.packedSize != e.originalSize) {
                    r.error = entryError(i, "a stored member whose sizes differ");
                    return r;
                }
            } else {
                // Deflate cannot expand more than about 1032 times; the demo encoding
                // never needs much more room than the demo itself.
                const std::uint64_t inflateLimit = static_cast<std::uint64_t>(e.packedSize) * 1032 + 64;
                const bool demo = e.type == MemberType::Demo || e.type == MemberType::ExtDemo;
                // An encoded block takes at least two bytes and a block that decodes
                // to more than 64 KB is never encoded, so a demo is at most about
                // 32770 times its encoding.
                if (demo && e.originalSize > static_cast<std::uint64_t>(e.inflatedSize) * 32770 + 64) {
                    r.error = entryError(i, "sizes that cannot be true");
                    return r;
                }
                // For a demo the inflated data is its encoding, allowed up to twice the demo plus
                // 64 KB. For the other types the inflated data is the file itself, so the two
                // sizes must match exactly.
                const std::uint64_t sizeLimit =
                    demo ? static_cast<std::uint64_t>(e.originalSize) * 2 + 65536 : e.originalSize;
                if (e.inflatedSize > inflateLimit || e.inflatedSize > sizeLimit ||
                    (!demo && e.inflatedSize != e.originalSize)) {
                    r.error = entryError(i, "sizes that cannot be true");
                    return r;
                }
            }
        }
        r.archive.entries.push_back(std::move(e));
    }
    // Every pak entry must add up: header, files, directory.
    const std::vector<std::size_t> groups = entryGroups(r.archive);
    // Groups are formed only after every entry is read, since a pak's files come after it.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const DzEntry& head = r.archive.entries[groups[g]];
        if (head.type != MemberType::Pak)
            continue;
        const std::size_t end = g + 1 < groups.size() ? groups[g + 1] : r.archive.entries.size();
        const std::size_t files = end - groups[g] - 1;
        // For example, a pak of 2 files of 100 and 300 bytes must have 12 + 2 * 64 + 400 = 540 as
        // its original size. The sum is kept in 64 bits so that many large files cannot wrap it.
        std::uint64_t size = kPakHeaderSize + kPakEntrySize * files;
        for (std::size_t k = groups[g] + 1; k < end; ++k)
            size += r.archive.entries[k].originalSize;
        if (files > kPakMaxFiles || size != head.originalSize) {
            r.error = entryError(groups[g], "a pak entry whose files do not make up its size");
            return r;
        }
    }
    r.ok = true;
    return r;
}

std::vector<std::size_t> entryGroups(const DzArchive& archive)
{
    // Each entry with pak 0 starts a group, and pak files join the group of the entry before them,
    // which parsing has required to be a Pak entry or its file.
    std::vector<std::size_t> groups;
    for (std::size_t i = 0; i < archive.entries.size(); ++i)
        if (archive.entries[i].pak == 0)
            groups.push_back(i);
    return groups;
}

std::vector<std::uint8_t> encodeDzHeader(std::uint32_t directoryOffset, std::uint32_t count)
{
    platform::ByteWriter w;
    w.u8('D');
    w.u8('Z');
    // Always stamps this program's version constants; there is no parameter for another version.
    w.u8(kMajorVersion);
    w.u8(kMinorVersion);
    w.u32(directoryOffset);
    w.u32(count);
    return platform::byteVector(w.bytes());
}

std::vector<std::uint8_t> encodeDzDirectory(const std::vector<DzEntry>& entries)
{
    platform::ByteWriter w;
    for (const DzEntry& e : entries) {
        w.u32(e.offset);
        w.u32(e.packedSize);
        w.u32(e.originalSize);
        // The stored length counts the closing zero written after the name.
        w.u16(static_cast<std::uint16_t>(e.name.size() + 1));
        w.u16(e.pak);
        w.u32(e.check);
        w.u32(static_cast<std::uint32_t>(e.type));
        w.u32(e.date);
        w.u32(e.inflatedSize);
        w.bytes(e.name);
        w.u8(0);
    }
    return platform::byteVector(w.bytes());
}

std::uint32_t packDate(std::time_t when)
{
    std::tm t{};
    // Years before 1980 cannot fit the year field counted from 1980, and give 0, as a failing
    // localtime_r does.
    if (!::localtime_r(&when, &t) || t.tm_year < 80)
        return 0;
    // For example, 14:30:47 puts 23 in bits 0-4, so the odd second is lost; tm_mon goes in as 0 to
    // 11, unchanged.
    return static_cast<std::uint32_t>(t.tm_sec / 2) | static_cast<std::uint32_t>(t.tm_min) << 5 |
           static_cast<std::uint32_t>(t.tm_hour) << 11 | static_cast<std::uint32_t>(t.tm_mday) << 16 |
           static_cast<std::uint32_t>(t.tm_mon) << 21 | static_cast<std::uint32_t>(t.tm_year - 80) << 25;
}

std::time_t unpackDate(std::uint32_t date)
{
    std::tm t{};
    t.tm_sec = static_cast<int>((date & 0x1f) * 2);
    t.tm_min = static_cast<int>((date >> 5) & 0x3f);
    t.tm_hour = static_cast<int>((date >> 11) & 0x1f);
    t.tm_mday = static_cast<int>((date >> 16) & 0x1f);
    t.tm_mon = static_cast<int>((date >> 21) & 0x0f);
    t.tm_year = static_cast<int>((date >> 25) & 0x7f) + 80;
    // -1 lets mktime decide whether daylight saving time applies to that local date.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

std::string dateText(std::uint32_t date)
{
    char buf[40];
    // The month is stored counting from 0, so 1 is added; the year prints as the field plus 1980.
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04u %02u:%02u:%02u", (date >> 16) & 0x1f, ((date >> 21) & 0x0f) + 1,
                  ((date >> 25) & 0x7f) + 1980, (date >> 11) & 0x1f, (date >> 5) & 0x3f, (date & 0x1f) * 2);
    return buf;
}

std::string memberPathProblem(std::string_view name, bool folder)
{
    // Only one trailing '/' is dropped, and only for a folder, so "a/" as a file and "a//" as a
    // folder both end in an empty part and are refused.
    if (folder && !name.empty() && name.back() == '/')
        name.remove_suffix(1);
    if (name.empty())
        return "empty name";
    if (name.front() == '/')
        return "absolute path";
    // Bytes above 0x7f pass, so names in UTF-8 or other 8-bit text are accepted.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f)
            return "control character in the name";
    std::size_t start = 0;
    // The loop runs until start passes the end, so the part after a final '/' is checked too;
    // "a//b", "./a" and "a/../b" all fail.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return "the path leaves or skips a folder";
        start = end + 1;
    }
    return {};
}

std::uint32_t checkValue(std::span<const std::uint8_t> data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < data.size()) {
        // crc32 takes a uInt length, so data is fed in parts of at most 1 GB.
        const auto n = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
        crc = crc32(crc, data.data() + done, n);
        done += n;
    }
    // Inverted to match the form kept in DzEntry::check.
    return static_cast<std::uint32_t>(crc) ^ 0xffffffffu;
}

}  // namespace dz
