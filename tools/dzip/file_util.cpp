#include "tools/dzip/file_util.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dz {

namespace {

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

std::string errnoText() { return std::strerror(errno); }

FilePtr openRegularFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = errnoText();
        ::close(fd);
        return nullptr;
    }
    return FilePtr(f);
}

bool readWholeFile(const std::string& path, std::uint64_t maxSize, std::vector<std::uint8_t>& out, std::string& error)
{
    FilePtr f = openRegularFile(path, error);
    if (!f)
        return false;
    struct stat st {};
    if (::fstat(::fileno(f.get()), &st) != 0) {
        error = errnoText();
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
        error = "larger than " + std::to_string(maxSize >> 20) + " MB";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t got = std::fread(out.data(), 1, out.size(), f.get());
    if (got != out.size() || std::ferror(f.get())) {
        error = "read error";
        return false;
    }
    return true;
}

bool writeAll(std::FILE* f, std::span<const std::uint8_t> bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

TempFile::TempFile(std::string pattern) : path_(std::move(pattern)) { fd_ = ::mkstemp(path_.data()); }

TempFile::~TempFile()
{
    if (file_)
        std::fclose(file_);
    else if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && fd_ >= 0)
        ::unlink(path_.c_str());
}

std::FILE* TempFile::stream()
{
    if (!file_ && fd_ >= 0)
        file_ = ::fdopen(fd_, "wb");
    return file_;
}

bool TempFile::commit(const std::string& target, std::string& error, bool replace, bool* exists)
{
    if (!stream() || std::fflush(file_) != 0 || ::fchmod(fd_, 0666 & ~currentUmask()) != 0 || ::fsync(fd_) != 0) {
        error = errnoText();
        return false;
    }
    const int rc = std::fclose(file_);
    file_ = nullptr;
    fd_ = -1;
    if (rc != 0) {
        error = errnoText();
        ::unlink(path_.c_str());
        return false;
    }
    // Without replace, the new name is made atomically or not at all: a file that
    // appeared meanwhile is never overwritten.
    const int moved = replace ? ::rename(path_.c_str(), target.c_str())
                              : ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
        if (exists)
            *exists = errno == EEXIST;
        error = errnoText();
        ::unlink(path_.c_str());
        return false;
    }
    committed_ = true;
    return true;
}

}  // namespace dz
