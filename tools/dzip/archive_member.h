// Packing one file into a dz member and unpacking it again, in memory. The
// original size recorded in the entry bounds every buffer, so a lying entry
// costs at most that much memory and the work of reading its data once.
#pragma once

#include "tools/dzip/archive_format.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dz {

struct UnpackResult {
    bool ok = false;
    std::vector<std::uint8_t> data;
    std::string error;
};

// The original bytes of a data member of an archive held in memory, checked
// against the entry's sizes and check value.
UnpackResult unpackMember(std::span<const std::uint8_t> archive, const DzEntry& entry);

struct PackedMember {
    DzEntry entry;  // offset left 0 for the writer to place
    std::vector<std::uint8_t> data;
    std::string warning;  // a demo whose messages were not all understood
};

// Packs a file under the given name: a demo (a ".dem" name with a CD line) in the
// demo encoding, anything else as an ordinary member; either is stored as it is
// when deflate would make it larger.
PackedMember packMember(std::string name, std::span<const std::uint8_t> file, std::uint32_t date);

}  // namespace dz
