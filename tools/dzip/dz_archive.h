// The three jobs of dzip on real files: pack files into an archive, list an
// archive, and unpack an archive into the current folder. Each returns the
// program's exit code (0 success, 1 failure) and writes its messages to err.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dz {

// Packs the files into a new dz archive, replacing one of that name. The archive
// appears only complete: it is written to a temporary file and renamed into place.
// A file inside the current folder is stored under its path from there; any other
// under its bare name.
int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err);

// Prints the listing (or "<name> is not a valid dz file") to out.
int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);

// Unpacks every member under the current folder. Existing files are kept unless
// overwrite is set; members whose names would leave the folder are skipped; a
// member whose data or check value is wrong leaves no file behind.
int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err);

}  // namespace dz
