#include "tools/dzip/dz_listing.h"

#include <cinttypes>
#include <cstdio>

namespace dz {

namespace {

std::string countText(std::size_t n) { return std::to_string(n) + (n == 1 ? " member" : " members"); }

}  // namespace

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return out;
}

std::vector<std::string> listingLines(std::string_view archiveName, const Directory& directory)
{
    std::vector<std::string> lines;
    lines.push_back("Archive: " + printable(archiveName) + " (" + countText(directory.members.size()) + ")");
    std::uint64_t packed = 0;
    std::uint64_t size = 0;
    for (const Member& m : directory.members) {
        std::string line = printable(m.name);
        if (line.size() < kNameField)
            line.append(kNameField - line.size(), ' ');
        char fields[128];
        std::snprintf(fields, sizeof fields, " packed: %11" PRIu64 "  size: %11" PRIu64 "  crc32: %08" PRIx32,
                      m.packedSize, m.originalSize, m.crc32);
        line += fields;
        lines.push_back(std::move(line));
        packed += m.packedSize;
        size += m.originalSize;
    }
    lines.push_back(std::string(84, '-'));
    lines.push_back("total: " + countText(directory.members.size()) + ", " + std::to_string(packed) +
                    " bytes packed, " + std::to_string(size) + " bytes unpacked");
    return lines;
}

std::string notValidLine(std::string_view archiveName) { return printable(archiveName) + std::string(kNotValidSuffix); }

}  // namespace dz
