/*
 * Builds the stamps pack in one pass through a ByteWriter: a 128-byte header, then one 128-byte
 * entry per row of kKinds, then one 32-byte entry per row of kFields. The header's counts come
 * from the same tables, so each count matches the entries that follow it. With two kinds and five
 * fields the result is 128 + 256 + 160 = 544 bytes, which is above kStampsPackMinSize.
 */
#include "assets/stamps_pack.h"

#include "platform/byte_stream.h"

namespace ost {

namespace {

struct StampKind {
    const char* pattern;
    const char* folder;
    const char* description;
};

struct StampField {
    const char* name;
    std::uint32_t offset;
    std::uint32_t size;
};

// The launcher's stamp record: 224 bytes, the same for both kinds.
constexpr std::uint32_t kStampRecordSize = 224;
constexpr StampKind kKinds[] = {
    {"*.stmp", "ostrand/stamps/dz", "one per packed demo: skips demos packed before"},
    {"ostrand.stmp", "ostrand/stamps", "the launcher program itself"},
};
// The offsets and sizes tile the record with no gaps: 0+200, 200+8, 208+8, 216+4 and 220+4 end at
// 224, which is kStampRecordSize. Resizing one field means moving every offset after it.
constexpr StampField kFields[] = {
    {"reserved text", 0, 200}, {"demo time", 200, 8},    {"archive time", 208, 8},
    {"demo size", 216, 4},     {"archive size", 220, 4},
};

}  // namespace

std::vector<std::uint8_t> buildStampsPack(std::string_view kitName, std::string_view version)
{
    platform::ByteWriter out;
    out.field("OSTSTMPK", 8);
    out.u16(1);
    out.u16(static_cast<std::uint16_t>(std::size(kKinds)));
    out.u16(static_cast<std::uint16_t>(std::size(kFields)));
    out.u16(0);
    out.field(kitName, 56);
    out.field(version, 16);
    out.field("Stamps pack of the Varnel Launcher", 40);
    for (const StampKind& k : kKinds) {
        out.field(k.pattern, 32);
        out.field(k.folder, 32);
        out.u32(kStampRecordSize);
        out.u32(static_cast<std::uint32_t>(std::size(kFields)));
        out.field(k.description, 56);
    }
    for (const StampField& f : kFields) {
        out.field(f.name, 24);
        out.u32(f.offset);
        out.u32(f.size);
    }
    return platform::byteVector(out.bytes());
}

}  // namespace ost
