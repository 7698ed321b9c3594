// The jobs of dzip on real files: pack files into an archive, add to it, delete
// members, list, check and unpack archives, and show one member. Each returns the
// program's exit code (0 success, 1 failure) and writes its messages to err.
// Members pass through in bounded pieces: no job holds a member whole in memory.
#pragma once

#include <zlib.h>

#include <ostream>
#include <string>
#include <vector>

namespace dz {

struct Options {
    int level = Z_DEFAULT_COMPRESSION;  // -0 .. -9
    bool stopAtError = false;           // -e: stop at the first failing file or member
    bool overwrite = false;             // -f: unpacking replaces files; packing replaces any file
    bool keepPaths = false;             // -p: store paths as given (when they stay inside)
};

// Packs the files into a new dz archive. An existing dz archive of that name is
// replaced; any other existing file only with overwrite. The archive appears only
// complete. A file inside the current folder is stored under its path from there;
// any other under its bare name (with keepPaths: the relative path as given).
// An input that is the archive itself (by device and inode) refuses the whole run.
int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, const Options& options,
              std::ostream& out, std::ostream& err);
int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err);

// Adds the files to an existing archive; a member of the same name is replaced.
int addFiles(const std::string& archivePath, const std::vector<std::string>& inputs, const Options& options,
             std::ostream& out, std::ostream& err);

// Deletes the named members; deleting every member deletes the archive.
int deleteMembers(const std::string& archivePath, const std::vector<std::string>& names, const Options& options,
                  std::ostream& out, std::ostream& err);

// Prints the listing (or "<name> is not a valid dz file") to out.
int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);

// Unpacks every member under the current folder. Existing files are kept unless
// overwrite is set; members whose names would leave the folder are skipped; a
// member whose data or check value is wrong leaves no file behind.
int extractArchive(const std::string& archivePath, const Options& options, std::ostream& out, std::ostream& err);
int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err);

// Unpacks every member without writing it, checking sizes and check values.
int verifyArchive(const std::string& archivePath, std::ostream& out, std::ostream& err);

// Writes one member (by name, any case; empty: the first ".txt" member) to out.
int showMember(const std::string& archivePath, const std::string& name, std::ostream& out, std::ostream& err);

}  // namespace dz
