/*
 * Wraps POSIX file calls for dzip: opening only regular files, whole-file and chunked reads and
 * writes, device-and-inode identity, and TempFile. A TempFile is created unnamed with O_TMPFILE
 * where the folder allows it, and otherwise under a random name from mkostemp. stream() wraps its
 * descriptor in a FILE that then owns it. commit() sets permissions, flushes and gives the file
 * its final name by linking or renaming it. The destructor closes whatever is still open and
 * deletes a named temporary that was never committed.
 */
#include "tools/dzip/file_util.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace dz {

namespace {

// The umask can only be read by setting it, so it is set to 0 and then put straight back.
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
    // O_NONBLOCK keeps open from waiting on a FIFO that has no writer; the type check below then
    // refuses it.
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
    // The descriptor was switched back to blocking reads just above, so later reads wait for data
    // normally; once fdopen succeeds, the returned FILE owns the descriptor and closes it.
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
    // The limit is printed in whole mebibytes: a maxSize of 67108864 shows as 64 MB.
    if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
        error = "larger than " + std::to_string(maxSize >> 20) + " MB";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    const std::size_t got = std::fread(out.data(), 1, out.size(), f.get());
    // A file that shrank after fstat gives fewer bytes than its stated size and fails here.
    if (got != out.size() || std::ferror(f.get())) {
        error = "read error";
        return false;
    }
    return true;
}

bool writeAll(std::FILE* f, std::span<const std::uint8_t> bytes)
{
    // An empty span may have no data pointer at all, which fwrite must not see.
    if (bytes.empty())
        return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

std::size_t readSome(std::FILE* f, std::uint8_t* to, std::size_t n)
{
    // An n of 0 returns without touching the stream.
    if (n == 0)
        return 0;
    return std::fread(to, 1, n, f);
}

bool fileIdOf(const std::string& path, FileId& id)
{
    struct stat st {};
    // stat follows symbolic links, so a link and its target give the same id.
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return true;
}

namespace {

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // Examples: "name" gives ".", "/x" gives "/", and "a/b/c" gives "a/b".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The pattern's XXXXXX replaced by random letters.
std::string randomName(std::string pattern)
{
    static std::mt19937_64 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only the last six characters change, so ".dzip-XXXXXX" keeps ".dzip-"; a pattern shorter
    // than six characters is replaced whole.
    for (std::size_t i = pattern.size() >= 6 ? pattern.size() - 6 : 0; i < pattern.size(); ++i)
        pattern[i] = kLetters[rng() % (sizeof kLetters - 1)];
    return pattern;
}

}  // namespace

TempFile::TempFile(std::string pattern) : path_(std::move(pattern))
{
#ifdef O_TMPFILE
    // O_TMPFILE makes a file with no name in the pattern's folder. When the kernel or the file
    // system refuses it, mkostemp below creates a named file and writes its real name into path_.
    fd_ = ::open(folderOf(path_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        anonymous_ = true;
        return;
    }
#endif
    // fd_ stays negative when this fails too, which ok() reports.
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
}

TempFile::~TempFile()
{
    // fclose also closes the descriptor, so close is called only when no stream was made.
    if (file_)
        std::fclose(file_);
    else if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && fd_ >= 0 && !anonymous_)
        ::unlink(path_.c_str());
}

bool TempFile::linkInto(const std::string& target, bool replace, std::string& error, bool* exists)
{
    // This /proc path lets linkat give the unnamed file a name.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (!replace) {
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (exists)
            *exists = errno == EEXIST;
        error = errnoText();
        return false;
    }
    // A name of its own first, then renamed over the target in one step.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The random name lies in the pattern's folder, so the rename stays on one file system; a
        // name that is already taken is retried, up to 100 times.
        const std::string temp = randomName(path_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            error = errnoText();
            return false;
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            error = errnoText();
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }
    error = "no free temporary name";
    return false;
}

std::FILE* TempFile::stream()
{
    // The stream is made once, on the first call; after that file_ owns fd_.
    if (!file_ && fd_ >= 0)
        file_ = ::fdopen(fd_, "w+b");
    return file_;
}

bool TempFile::commit(const std::string& target, std::string& error, bool replace, bool* exists, bool durable)
{
    // The file was created with mode 0600; with a umask of 022 this gives it 0644, as a newly
    // created file would get.
    if (!stream() || std::fflush(file_) != 0 || ::fchmod(fd_, 0666 & ~currentUmask()) != 0 ||
        (durable && ::fsync(fd_) != 0)) {
        error = errnoText();
        return false;
    }
    if (anonymous_) {
        committed_ = linkInto(target, replace, error, exists);
        // The stream is closed whether or not the link worked, and its close error counts only
        // when the file already has its name.
        const int rc = std::fclose(file_);
        file_ = nullptr;
        fd_ = -1;
        if (committed_ && rc != 0) {
            error = errnoText();
            return false;
        }
        return committed_;
    }
    // A named temporary is closed before the rename and removed on any failure, so the destructor
    // has nothing left to do.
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
