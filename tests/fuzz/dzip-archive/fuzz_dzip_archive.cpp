// libFuzzer entry: any bytes as an archive. Both readers see them: the dz reader
// parses the directory and unpacks every member (inflating, decoding demos,
// checking sizes and check values), the first format's reader checks its table
// and members.
#include "platform/byte_stream.h"
#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"
#include "tools/dzip/dz_codec.h"
#include "tools/dzip/dz_format.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void unpackDz(std::span<const std::uint8_t> input)
{
    const dz::DzParse parsed = dz::parseDzArchive(input);
    if (!parsed.ok)
        return;
    for (const dz::DzEntry& e : parsed.archive.entries)
        if (e.type != dz::MemberType::Folder)
            (void)dz::unpackMember(input, e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    unpackDz(input);
    (void)dz::checkArchive(input);

    // Once more with the first format's table CRC made right, so that mutations also
    // reach its table checks and the inflater instead of stopping at the CRC.
    if (size < dz::kHeaderSize)
        return 0;
    platform::ByteReader head(input.subspan(16, 4));
    const std::uint32_t tableSize = head.u32();
    if (tableSize > size - dz::kHeaderSize)
        return 0;
    std::vector<std::uint8_t> fixed(data, data + size);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), fixed.data() + dz::kHeaderSize, tableSize);
    platform::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(crc));
    std::copy(w.bytes().begin(), w.bytes().end(), fixed.begin() + 20);
    (void)dz::checkArchive(fixed);
    return 0;
}
