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

// A temporary file that is removed unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(std::string pattern);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::FILE* stream();
    // Gives the file normal permissions, flushes it to disk and renames it to target.
    // With replace false an existing target is left alone and the commit fails
    // with exists set.
    bool commit(const std::string& target, std::string& error, bool replace = true, bool* exists = nullptr);

private:
    std::string path_;
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

}  // namespace dz
