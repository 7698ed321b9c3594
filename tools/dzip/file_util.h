// File helpers of dzip: opening regular files without blocking on anything else,
// and temporary files that become real files only when complete.
#pragma once

#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dz {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string errnoText();

// Opens a regular file for reading; a folder, device or pipe is refused without
// blocking on it.
FilePtr openRegularFile(const std::string& path, std::string& error);

// Reads a whole regular file of at most maxSize bytes.
bool readWholeFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& out, std::string& error);

bool writeAll(std::FILE* f, std::span<const std::uint8_t> bytes);

// Reads up to n bytes, fewer only at the end of the file or on an error.
std::size_t readSome(std::FILE* f, std::uint8_t* to, std::size_t n);

// The device and inode of a file (through links); false when it cannot be looked up.
struct FileId {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
};
bool fileIdOf(const std::string& path, FileId& id);

// A file that gets its name only when complete. Where the file system allows it the
// file has no name at all until then, so a process killed half way leaves nothing;
// elsewhere it is a hidden temporary file, removed unless it was renamed into place.
class TempFile {
public:
    // pattern: a path ending in "XXXXXX" in the folder the file is to appear in.
    explicit TempFile(std::string pattern);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::FILE* stream();
    // Gives the file normal permissions, flushes it to disk (unless durable is false:
    // for a new file whose loss in a crash costs nothing older) and renames it to
    // target. With replace false an existing target is left alone and the commit
    // fails with exists set.
    bool commit(const std::string& target, std::string& error, bool replace = true, bool* exists = nullptr,
                bool durable = true);

private:
    bool linkInto(const std::string& target, bool replace, std::string& error, bool* exists);

    std::string path_;
    bool anonymous_ = false;  // opened with O_TMPFILE: no name yet
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace dz
