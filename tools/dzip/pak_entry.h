// Quake pak files as pak entries of an archive (see archive_format.h): reading a
// pak's layout to pack its files one by one, and rebuilding the pak from them.
#pragma once

#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dz {

struct PakFile {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// The files of a pak of fileSize bytes from its 12-byte header and its directory
// (the bytes the header points at). True only for a pak that its files rebuild
// byte for byte: the files back to back from offset 12 in directory order, the
// directory right after them at the end, names zero-padded, at most kPakMaxFiles.
bool readPakLayout(std::span<const std::uint8_t> header, std::span<const std::uint8_t> directory,
                   std::uint64_t fileSize, std::vector<PakFile>& files);

// The directory offset and length a pak header names; false when it is no pak header.
bool pakDirectoryPlace(std::span<const std::uint8_t> header, std::uint32_t& offset, std::uint32_t& length);

// The header and the directory of a pak holding files of these names and sizes.
std::vector<std::uint8_t> pakHeaderFor(const std::vector<DzEntry>& files);
std::vector<std::uint8_t> pakDirectoryFor(const std::vector<DzEntry>& files);

// Rebuilds the pak of a pak entry (group[0]) from its files (the rest of group)
// into sink, checking its size and check value. readFile unpacks one file.
bool unpackPak(std::span<const DzEntry> group,
               const std::function<bool(const DzEntry&, const SinkFn&, std::string&)>& readFile, const SinkFn& sink,
               std::string& error);

}  // namespace dz
