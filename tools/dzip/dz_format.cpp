/*
 * Reads and writes the header and member table of the dz layout, and judges member names.
 * parseHeader checks the 24-byte header against fixed caps and the file size. parseTable then
 * takes exactly tableSize bytes, checks their CRC, decodes each entry and assigns dataOffset by
 * laying the packed streams back to back after the table. It must receive the Header that
 * parseHeader returned. encodeHeaderAndTable is the inverse for members whose sizes and CRCs are
 * known, and headerAndTableSize predicts its length from the names alone.
 */
#include "tools/dzip/dz_format.h"

#include "platform/byte_stream.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace dz {

namespace {

using platform::ByteReader;
using platform::ByteWriter;

std::uint32_t crcOf(std::span<const std::uint8_t> bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes a 32-bit length; the table is capped far below that.
    crc = crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

// Casts to unsigned char first, since tolower of a negative char is undefined; the result follows
// the current C locale.
std::string lowered(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

HeaderResult parseHeader(std::span<const std::uint8_t> bytes, std::uint64_t fileSize)
{
    HeaderResult r;
    if (bytes.size() < kHeaderSize || fileSize < kHeaderSize) {
        r.error = "too short for a dz header";
        return r;
    }
    // Every field is read before any is checked, so the checks below run in a fixed order:
    // signature, version, flags, count, table size.
    ByteReader in(bytes.first(kHeaderSize));
    for (std::uint8_t expected : kMagic) {
        if (in.u8() != expected) {
            r.error = "no dz signature";
            return r;
        }
    }
    const std::uint16_t version = in.u16();
    const std::uint16_t flags = in.u16();
    r.header.memberCount = in.u32();
    r.header.tableSize = in.u32();
    r.header.tableCrc = in.u32();
    if (version != kFormatVersion) {
        r.error = "unsupported format version " + std::to_string(version);
        return r;
    }
    if (flags != 0) {
        r.error = "unknown flags";
        return r;
    }
    if (r.header.memberCount == 0 || r.header.memberCount > kMaxMembers) {
        r.error = "member count " + std::to_string(r.header.memberCount) + " out of range";
        return r;
    }
    // Each entry needs at least 22 fixed bytes and a one-byte name, so 3 members need at least 69
    // bytes. The product is taken in 64 bits; kMaxTableSize is 10000 × 277 = 2,770,000.
    const std::uint64_t minTable = std::uint64_t(r.header.memberCount) * (kEntryFixedSize + 1);
    if (r.header.tableSize < minTable || r.header.tableSize > kMaxTableSize) {
        r.error = "member table size out of range";
        return r;
    }
    // fileSize is at least kHeaderSize here, so the subtraction cannot wrap.
    if (r.header.tableSize > fileSize - kHeaderSize) {
        r.error = "truncated member table";
        return r;
    }
    r.ok = true;
    return r;
}

DirectoryResult parseTable(std::span<const std::uint8_t> table, const Header& header, std::uint64_t fileSize)
{
    DirectoryResult r;
    // A span shorter than tableSize, as when checkArchive clamps it to a short file, fails here
    // before any CRC is computed.
    if (table.size() != header.tableSize) {
        r.error = "truncated member table";
        return r;
    }
    if (crcOf(table) != header.tableCrc) {
        r.error = "member table is damaged (CRC mismatch)";
        return r;
    }
    // With a 46-byte table, data starts at 70; packed sizes 100 and 50 give offsets 70 and 170,
    // and the file must be exactly 220 bytes.
    const std::uint64_t dataStart = kHeaderSize + std::uint64_t(header.tableSize);
    std::uint64_t offset = dataStart;
    ByteReader in(table);
    r.directory.members.reserve(header.memberCount);
    for (std::uint32_t i = 0; i < header.memberCount; ++i) {
        Member m;
        m.method = in.u8();
        const std::uint8_t nameLength = in.u8();
        m.name = in.bytes(nameLength);
        m.originalSize = in.u64();
        m.packedSize = in.u64();
        m.crc32 = in.u32();
        const std::string where = "member " + std::to_string(i + 1);
        // All of an entry's fields are read first, and only then is in.ok() consulted.
        if (!in.ok()) {
            r.error = where + ": member table ends early";
            return r;
        }
        if (m.method != kMethodDeflate) {
            r.error = where + ": unknown method " + std::to_string(m.method);
            return r;
        }
        // Subtractions only: the sums could overflow with lying sizes.
        if (m.packedSize == 0 || m.packedSize > fileSize - offset) {
            r.error = where + ": packed size runs past the end of the file";
            return r;
        }
        // Division avoids an overflowing product: packedSize 10 allows originalSize up to 11351,
        // since 11351 / 1032 is 10 but 11352 / 1032 is 11.
        if (m.originalSize / kMaxInflateRatio > m.packedSize) {
            r.error = where + ": original size is impossible for its packed size";
            return r;
        }
        m.dataOffset = offset;
        offset += m.packedSize;
        r.directory.members.push_back(std::move(m));
    }
    // The memberCount entries must fill the table exactly.
    if (!in.atEnd()) {
        r.error = "member table has trailing bytes";
        return r;
    }
    if (offset != fileSize) {
        r.error = "file size does not match the member table";
        return r;
    }
    // Two members of one name (in any case) would overwrite each other.
    std::vector<std::string> names;
    names.reserve(r.directory.members.size());
    for (const Member& m : r.directory.members)
        names.push_back(lowered(m.name));
    // Sorting the lowered names places case-only duplicates side by side, so adjacent_find finds
    // any such pair.
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end()) {
        r.error = "two members share one name";
        return r;
    }
    r.ok = true;
    return r;
}

// Each member adds 22 fixed bytes plus its name's length: "a.txt" and "b.dem" give 24 + 27 + 27 =
// 78.
std::uint64_t headerAndTableSize(const std::vector<std::string>& names)
{
    std::uint64_t size = kHeaderSize;
    for (const std::string& n : names)
        size += kEntryFixedSize + n.size();
    return size;
}

// The table is built first so its size and CRC are known for the header. dataOffset is not
// written, because parseTable derives it again from the member order.
std::vector<std::uint8_t> encodeHeaderAndTable(const std::vector<Member>& members)
{
    ByteWriter table;
    for (const Member& m : members) {
        table.u8(m.method);
        table.u8(static_cast<std::uint8_t>(m.name.size()));
        table.bytes(m.name);
        table.u64(m.originalSize);
        table.u64(m.packedSize);
        table.u32(m.crc32);
    }
    ByteWriter out;
    out.bytes(kMagic);
    out.u16(kFormatVersion);
    out.u16(0);
    out.u32(static_cast<std::uint32_t>(members.size()));
    out.u32(static_cast<std::uint32_t>(table.size()));
    out.u32(crcOf(platform::asBytes(table.bytes())));
    out.bytes(table.bytes());
    return platform::byteVector(out.bytes());
}

// The checks run in order and report the first problem. A lone "." gets the ".." message, and any
// name containing two dots in a row, such as "a..b", is refused.
std::string memberNameProblem(std::string_view name)
{
    if (name.empty())
        return "empty name";
    if (name.size() > kMaxNameLength)
        return "name longer than 255 bytes";
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
        return "name contains a path separator";
    if (name.find("..") != std::string_view::npos || name == ".")
        return "name contains \"..\"";
    if (name.find(':') != std::string_view::npos)
        return "name contains a colon";
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "name contains a control character";
    }
    // front() and back() are reached only for names that are not empty, since the empty name was
    // refused first.
    if (name.front() == ' ' || name.back() == ' ')
        return "name begins or ends with a space";
    return {};
}

// Equality of bytes above 0x7F depends on tolower in the current locale.
bool sameName(std::string_view a, std::string_view b) { return lowered(a) == lowered(b); }

}  // namespace dz
