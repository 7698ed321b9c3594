// The three jobs of dzip on real files: pack files into an archive, list an
// archive, and unpack an archive into the current folder. Each returns the
// program's exit code (0 success, 1 failure) and writes its messages to err.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dz {

// Packs the files into a new archive. The archive appears only complete: it is
// written to a temporary file beside it and renamed into place at the end.
int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err);

// Prints the listing (or "<name> is not a valid dz file") to out. Lines are
// separated by CR LF; finalLineEnd adds one after the last line too.
int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err, bool finalLineEnd);

// Unpacks every member into the current folder. A member whose name is not a bare
// file name is skipped; a member whose data or CRC is wrong leaves no file behind.
int extractArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);

}  // namespace dz
