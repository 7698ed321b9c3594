// libFuzzer entry: any bytes as an archive. Both readers see them: the dz reader
// parses the directory and unpacks every member (inflating, decoding demos,
// checking sizes and check values) through the streaming unpacker, rebuilding pak
// entries from their files; the first format's reader checks its table and
// members. The same bytes also go to the pak layout reader as a pak file.
#include "platform/byte_stream.h"
#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"
#include "tools/dzip/dz_codec.h"
#include "tools/dzip/dz_format.h"
#include "tools/dzip/pak_entry.h"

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
    const auto& entries = parsed.archive.entries;
    for (const dz::DzEntry& e : entries)
        if (e.type != dz::MemberType::Folder && e.type != dz::MemberType::Pak)
            (void)dz::unpackMember(input, e);
    const std::vector<std::size_t> groups = dz::entryGroups(parsed.archive);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (entries[groups[g]].type != dz::MemberType::Pak)
            continue;
        const std::size_t end = g + 1 < groups.size() ? groups[g + 1] : entries.size();
        std::string error;
        (void)dz::unpackPak(
            std::span<const dz::DzEntry>(entries).subspan(groups[g], end - groups[g]),
            [&](const dz::DzEntry& e, const dz::SinkFn& sink, std::string& err) {
                const dz::UnpackResult u = dz::unpackMember(input, e);
                err = u.error;
                return u.ok && sink(u.data);
            },
            [](std::span<const std::uint8_t>) { return true; }, error);
    }
}

void readAsPak(std::span<const std::uint8_t> input)
{
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    if (!dz::pakDirectoryPlace(input, offset, length) || offset > input.size() || length > input.size() - offset)
        return;
    std::vector<dz::PakFile> files;
    if (dz::readPakLayout(input.first(dz::kPakHeaderSize), input.subspan(offset, length), input.size(), files)) {
        std::uint64_t end = dz::kPakHeaderSize;
        for (const dz::PakFile& f : files)
            end = std::max<std::uint64_t>(end, std::uint64_t(f.offset) + f.size);
        if (end > input.size())
            __builtin_trap();  // a layout that is read points inside the file
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    unpackDz(input);
    readAsPak(input);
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
