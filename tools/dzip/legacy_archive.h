// The archive format of this program's first versions ("DZIP" CR LF ^Z), kept
// so that archives made then still list and unpack. New archives are dz archives.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace dz::legacy {

// True when the bytes start with the first versions' signature.
bool isLegacyArchive(std::span<const std::uint8_t> head);

int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);
int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err);

}  // namespace dz::legacy
