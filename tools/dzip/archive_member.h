// Packing one file into a dz member and unpacking it again. Both work in bounded
// pieces: the file is read, encoded, deflated and written a piece at a time, and a
// member is inflated, decoded and checked on its way to the sink, so no member is
// ever held whole in memory whatever its size. The in-memory forms below run the
// same code over buffers.
#pragma once

#include "tools/dzip/archive_format.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace dz {

// Where packed data comes from: reads up to n bytes, fewer only at the end.
using ReadFn = std::function<std::size_t(std::uint8_t* to, std::size_t n)>;
// Where unpacked data goes; false stops the work (a write failed).
using SinkFn = std::function<bool(std::span<const std::uint8_t>)>;

// The output of packing: written in order; when deflate made a member larger than
// the file, it is cut back to where the member began and the file stored instead.
class PackOutput {
public:
    virtual ~PackOutput() = default;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::uint64_t position() const = 0;
    virtual bool cutBackTo(std::uint64_t position) = 0;
};

// The input of packing: read once in order, rewound for storing.
class PackInput {
public:
    virtual ~PackInput() = default;
    virtual std::size_t read(std::uint8_t* to, std::size_t n) = 0;
    virtual bool rewind() = 0;
};

struct PackResult {
    bool ok = false;
    DzEntry entry;        // offset left 0 for the writer to place
    std::string warning;  // a demo whose messages were not all understood
    std::string error;
};

// Packs a file of the given size under the given name: a demo (a ".dem" name with a
// CD line) in the demo encoding, anything else as an ordinary member; either is
// stored as it is when deflate would make it larger. level is zlib's, 0 to 9.
PackResult packMemberTo(const std::string& name, PackInput& in, std::uint64_t size, std::uint32_t date, PackOutput& out,
                        int level = Z_DEFAULT_COMPRESSION);

// Unpacks a data member whose packed bytes come from read (exactly
// entry.packedSize of them are asked for) into sink, checking its sizes and check
// value. The sink may have taken bytes before a fault is found.
bool unpackMemberTo(const DzEntry& entry, const ReadFn& read, const SinkFn& sink, std::string& error);

struct UnpackResult {
    bool ok = false;
    std::vector<std::uint8_t> data;
    std::string error;
};

// The original bytes of a data member of an archive held in memory.
UnpackResult unpackMember(std::span<const std::uint8_t> archive, const DzEntry& entry);

struct PackedMember {
    DzEntry entry;  // offset left 0 for the writer to place
    std::vector<std::uint8_t> data;
    std::string warning;
};

// Packs a file held in memory.
PackedMember packMember(std::string name, std::span<const std::uint8_t> file, std::uint32_t date,
                        int level = Z_DEFAULT_COMPRESSION);

}  // namespace dz
