/*
 * Builds the text lines of a `dzip -l` listing and the single "is not a valid dz file" line. Every
 * archive and member name first passes through printable, which turns control bytes into '?', so a
 * name cannot break or split a line.
 */
#include "tools/dzip/dz_listing.h"

#include "tools/dzip/archive_format.h"

#include <cinttypes>
#include <cstdio>

namespace dz {

std::string printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so multibyte UTF-8 names stay intact.
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    return out;
}

std::vector<std::string> listingLines(std::string_view archiveName, std::string_view version,
                                      const std::vector<ListedMember>& members)
{
    std::vector<std::string> lines;
    lines.push_back("contents of " + printable(archiveName) + ", created using version " + std::string(version) + ":");
    for (const ListedMember& m : members) {
        if (m.folder) {
            lines.push_back(" " + printable(m.name));
            continue;
        }
        // Sizes print left-aligned in at least 8 columns, and wider values push the date right;
        // snprintf cuts the fields at 159 bytes.
        char fields[160];
        std::snprintf(fields, sizeof fields, " size: %-8" PRIu64 " packed: %-8" PRIu64 " %s", m.originalSize,
                      m.packedSize, dateText(m.date).c_str());
        std::string name = printable(m.name);
        // Names shorter than 18 characters are padded; longer ones are kept whole.
        if (name.size() < 18)
            name.append(18 - name.size(), ' ');
        lines.push_back(" " + name + fields);
    }
    lines.emplace_back();
    return lines;
}

std::string notValidLine(std::string_view archiveName) { return printable(archiveName) + std::string(kNotValidSuffix); }

}  // namespace dz
