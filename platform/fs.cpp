// File operations with the rules the programs rely on: read-only files are neither
// overwritten nor deleted (checked here, since root ignores permission bits), a rename
// never replaces an existing target, and a copy keeps the source's time and attributes.
#include "platform/fs.h"

#include "platform/clock.h"
#include "platform/fd_io.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool usable(std::string_view path) { return !path.empty() && path.find('\0') == std::string_view::npos; }

// Reads fd to its end in pieces of up to size bytes through buffer, handing each to
// take(piece), which returns false to stop early. 0 at the end (also when the file was
// cut short while it was read) or when take stopped, else a read's errno.
template <class Take> int readPieces(int fd, char* buffer, std::size_t size, Take take)
{
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 || !take(std::string_view(buffer, static_cast<std::size_t>(n))))
            return 0;
    }
}

// The same in pieces of up to 64 KiB.
template <class Take> int readPieces(int fd, Take take)
{
    char buffer[1 << 16];
    return readPieces(fd, buffer, sizeof buffer, take);
}

// Appends the rest of fd to data as long as it stays within maxBytes: 0, or a read's
// errno; tooLarge tells that the file ran past maxBytes (data then holds less).
int readWithin(int fd, std::size_t maxBytes, std::string& data, bool& tooLarge)
{
    tooLarge = false;
    return readPieces(fd, [&](std::string_view piece) {
        tooLarge = data.size() + piece.size() > maxBytes;
        if (!tooLarge)
            data.append(piece);
        return !tooLarge;
    });
}

bool statResolved(std::string_view path, struct stat& st)
{
    if (!usable(path))
        return false;
    return stat(resolvePath(path).c_str(), &st) == 0;
}

bool readOnlyMode(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

std::string folderPart(const std::string& path)
{
    const std::size_t slash = path.rfind(kSeparator);
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string(1, kSeparator) : path.substr(0, slash);
}

std::string namePart(const std::string& path)
{
    const std::size_t slash = path.rfind(kSeparator);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies the open source into a hidden temporary file beside target, gives it the
// source's mode and times, then renames it over target: the target is either the old
// file or the complete copy, never a half one. The temporary name is short and fixed so
// that a target name at the file system's length limit can still be copied to.
int copyOpenFile(int sourceFd, const struct stat& sourceStat, const std::string& target)
{
    std::string temp = folderPart(target) + kSeparator + ".copy.XXXXXX";
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0)
        return errno;

    int writeError = 0;
    int error = readPieces(sourceFd, [&](std::string_view piece) {
        writeError = writeAllToFd(out, piece);
        return writeError == 0;
    });
    if (!error)
        error = writeError;
    if (!error && fchmod(out, sourceStat.st_mode & 0777) != 0)
        error = errno;
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (!error && futimens(out, times) != 0)
        error = errno;
    if (close(out) != 0 && !error)
        error = errno;
    if (!error && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error)
        unlink(temp.c_str());
    return error;
}

int openOrError(const std::string& path, int flags, int& fd)
{
    fd = open(path.c_str(), flags | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
}

// Shared by writeFile and appendFile: refuses folders and read-only files.
int writeWithFlags(std::string_view path, std::string_view bytes, int flags)
{
    if (!usable(path))
        return ENOENT;
    const std::string resolved = resolvePath(path);
    struct stat st;
    if (stat(resolved.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (readOnlyMode(st))
            return EACCES;
    }
    // Non-blocking while it opens: a FIFO with no reader fails at once (ENXIO) instead
    // of holding the writer for good; the writes themselves block as usual.
    int fd;
    if (int error = openOrError(resolved, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | flags, fd))
        return error;
    if (const int fl = fcntl(fd, F_GETFL); fl != -1)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    int error = writeAllToFd(fd, bytes);
    if (close(fd) != 0 && !error)
        error = errno;
    return error ? error : kSuccess;
}

}  // namespace

bool exists(std::string_view path)
{
    if (path == "/")
        return true;
    struct stat st;
    return statResolved(path, st);
}

bool isDirectory(std::string_view path)
{
    struct stat st;
    return statResolved(path, st) && S_ISDIR(st.st_mode);
}

bool isRegularFile(std::string_view path)
{
    struct stat st;
    return statResolved(path, st) && S_ISREG(st.st_mode);
}

std::optional<std::int64_t> fileSize(std::string_view path)
{
    struct stat st;
    if (!statResolved(path, st) || S_ISDIR(st.st_mode))
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_size);
}

std::optional<FileState> fileState(std::string_view path)
{
    struct stat st;
    if (!statResolved(path, st))
        return std::nullopt;
    const auto ns = [](const struct timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    return FileState{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
}

void ignoreFileSizeLimitSignal() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<double> modificationTime(std::string_view path)
{
    struct stat st;
    if (!statResolved(path, st))
        return std::nullopt;
    return oleFromUnix(st.st_mtim.tv_sec);
}

int setModificationTime(std::string_view path, double oleDate)
{
    if (!usable(path))
        return ENOENT;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {unixFromOle(oleDate), 0}};
    return utimensat(AT_FDCWD, resolvePath(path).c_str(), times, 0) == 0 ? kSuccess : errno;
}

int copyFile(std::string_view source, std::string_view target)
{
    if (!usable(source) || !usable(target))
        return ENOENT;
    const std::string from = resolvePath(source);
    const std::string to = resolvePath(target);
    int in;
    if (int error = openOrError(from, O_RDONLY, in))
        return error;
    struct stat sourceStat, targetStat;
    int error = 0;
    if (fstat(in, &sourceStat) != 0)
        error = errno;
    else if (S_ISDIR(sourceStat.st_mode))
        error = EISDIR;
    else if (stat(to.c_str(), &targetStat) == 0) {
        if (S_ISDIR(targetStat.st_mode))
            error = EISDIR;
        else if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
            error = EINVAL;  // copying a file onto itself would destroy it
        else if (readOnlyMode(targetStat))
            error = EACCES;
    }
    if (!error)
        error = copyOpenFile(in, sourceStat, to);
    close(in);
    return error ? error : kSuccess;
}

int removeFile(std::string_view path)
{
    if (!usable(path))
        return kSuccess;
    const std::string resolved = resolvePath(path);
    struct stat st;
    if (lstat(resolved.c_str(), &st) != 0)
        return (errno == ENOENT || errno == ENOTDIR) ? kSuccess : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (S_ISREG(st.st_mode) && readOnlyMode(st))
        return EACCES;
    if (unlink(resolved.c_str()) != 0 && errno != ENOENT)
        return errno;
    return kSuccess;
}

int makeDir(std::string_view path)
{
    while (path.size() > 1 && path.back() == kSeparator)
        path.remove_suffix(1);
    if (!usable(path))
        return ENOENT;
    const std::string resolved = resolvePath(path);
    struct stat st;
    if (stat(resolved.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? kSuccess : EEXIST;
    if (mkdir(resolved.c_str(), 0777) == 0)
        return kSuccess;
    const int error = errno;
    if (error == EEXIST && stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return kSuccess;  // made by someone else meanwhile
    return error;
}

int removeFolder(std::string_view path)
{
    while (path.size() > 1 && path.back() == kSeparator)
        path.remove_suffix(1);
    if (!usable(path))
        return kSuccess;
    const std::string resolved = resolvePath(path);
    if (rmdir(resolved.c_str()) != 0 && errno != ENOENT)
        return errno;
    return kSuccess;
}

int renameFile(std::string_view from, std::string_view to)
{
    while (to.size() > 1 && to.back() == kSeparator)
        to.remove_suffix(1);
    if (!usable(from) || !usable(to))
        return ENOENT;
    const std::string source = resolvePath(from);
    std::string target = resolvePath(to);
    struct stat sourceStat, targetStat;
    if (lstat(source.c_str(), &sourceStat) != 0)
        return errno;
    if (lstat(target.c_str(), &targetStat) == 0) {
        // The target name resolves to the source itself: a change of case only.
        const std::string givenName = namePart(std::string(to));
        if (target != source || namePart(source) == givenName)
            return target == source ? kSuccess : EEXIST;
        target = folderPart(target) + kSeparator + givenName;
    }
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return kSuccess;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // File systems without no-replace renames: the existence check above stands.
        if (rename(source.c_str(), target.c_str()) == 0)
            return kSuccess;
        error = errno;
    }
    if (error == EXDEV && S_ISREG(sourceStat.st_mode)) {
        // A move to another file system is a copy and a delete: callers expect a move
        // to work whatever file system the target is on.
        int in;
        if (int openError = openOrError(source, O_RDONLY, in))
            return openError;
        error = copyOpenFile(in, sourceStat, target);
        close(in);
        if (error)
            return error;
        if (unlink(source.c_str()) != 0) {
            error = errno;
            unlink(target.c_str());
            return error;
        }
        return kSuccess;
    }
    return error;
}

namespace {

// A descriptor for reading path, with st describing it; -1 when the path cannot be
// opened, names a folder, or is a regular file larger than maxBytes.
int openForReading(std::string_view path, std::size_t maxBytes, struct stat& st)
{
    int fd;
    if (!usable(path) || openOrError(resolvePath(path), O_RDONLY, fd))
        return -1;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
        (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > maxBytes)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

bool readFileInPieces(std::string_view path, std::size_t maxBytes,
                      const std::function<void(std::string_view piece)>& consume, std::size_t pieceBytes)
{
    struct stat st;
    const int fd = openForReading(path, maxBytes, st);
    if (fd < 0)
        return false;
    // One buffer for every piece of the file; it never holds more than one piece.
    pieceBytes = std::max<std::size_t>(pieceBytes, 1);
    const auto buffer = std::make_unique_for_overwrite<char[]>(pieceBytes);
    std::size_t total = 0;
    bool tooLarge = false;
    const bool ok = readPieces(fd, buffer.get(), pieceBytes,
                               [&](std::string_view piece) {
                                   total += piece.size();
                                   tooLarge = total > maxBytes;
                                   if (!tooLarge)
                                       consume(piece);
                                   return !tooLarge;
                               }) == 0 &&
                    !tooLarge;
    close(fd);
    return ok;
}

std::optional<std::string> readFileRange(std::string_view path, std::uint64_t offset, std::size_t length)
{
    struct stat st;
    const int fd = openForReading(path, SIZE_MAX, st);
    if (fd < 0)
        return std::nullopt;
    std::string data(length, '\0');
    std::size_t got = 0;
    bool ok = true;
    while (got < length) {
        const ssize_t n = pread(fd, data.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    if (!ok)
        return std::nullopt;
    data.resize(got);
    return data;
}

std::optional<std::string> readFile(std::string_view path, std::size_t maxBytes)
{
    struct stat st;
    const int fd = openForReading(path, maxBytes, st);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    if (S_ISREG(st.st_mode))
        data.reserve(static_cast<std::size_t>(st.st_size));
    bool tooLarge = false;
    const int error = readWithin(fd, maxBytes, data, tooLarge);
    close(fd);
    if (error != 0 || tooLarge)
        return std::nullopt;
    return data;
}

std::optional<std::string> readRegularFile(std::string_view path, std::size_t maxBytes, std::string& reason)
{
    if (!usable(path)) {
        reason = std::strerror(ENOENT);
        return std::nullopt;
    }
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    int fd;
    if (int error = openOrError(resolvePath(path), O_RDONLY | O_NONBLOCK | O_NOCTTY, fd)) {
        reason = std::strerror(error);
        return std::nullopt;
    }
    struct stat st;
    std::optional<std::string> result;
    if (fstat(fd, &st) != 0) {
        reason = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        reason = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        reason = "larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        std::string data;
        data.reserve(static_cast<std::size_t>(st.st_size));
        bool tooLarge = false;
        const int error = readWithin(fd, maxBytes, data, tooLarge);
        if (error != 0)
            reason = std::strerror(error);
        else if (tooLarge)
            reason = "larger than " + std::to_string(maxBytes) + " bytes";
        else
            result = std::move(data);
    }
    close(fd);
    return result;
}

bool sameContent(std::string_view a, std::string_view b)
{
    // Each opened without waiting (a FIFO) and refused unless regular.
    auto openRegular = [](std::string_view path, struct stat& st) {
        int fd;
        if (!usable(path) || openOrError(resolvePath(path), O_RDONLY | O_NONBLOCK | O_NOCTTY, fd))
            return -1;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return -1;
        }
        return fd;
    };
    struct stat stA, stB;
    const int fdA = openRegular(a, stA);
    if (fdA < 0)
        return false;
    const int fdB = openRegular(b, stB);
    if (fdB < 0) {
        close(fdA);
        return false;
    }
    bool same = stA.st_size == stB.st_size;
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    const auto left = std::make_unique_for_overwrite<char[]>(kPiece);
    const auto right = std::make_unique_for_overwrite<char[]>(kPiece);
    // As many bytes as fill the piece, fewer only at the end; false on a read error.
    auto readFull = [](int fd, char* buffer, std::size_t size, std::size_t& got) {
        got = 0;
        while (got < size) {
            const ssize_t n = read(fd, buffer + got, size - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        return 0;
    };
    // Read to the end of both (a file may change while it is read): the same bytes and the
    // same end.
    while (same) {
        std::size_t gotA = 0, gotB = 0;
        const bool okA = readFull(fdA, left.get(), kPiece, gotA) == 0;
        const bool okB = readFull(fdB, right.get(), kPiece, gotB) == 0;
        if (!okA || !okB || gotA != gotB || std::memcmp(left.get(), right.get(), gotA) != 0)
            same = false;
        else if (gotA == 0)
            break;
    }
    close(fdA);
    close(fdB);
    return same;
}

int writeFile(std::string_view path, std::string_view bytes) { return writeWithFlags(path, bytes, O_TRUNC); }

int appendFile(std::string_view path, std::string_view bytes) { return writeWithFlags(path, bytes, O_APPEND); }

int overwriteFile(std::string_view path, std::string_view bytes) { return writeWithFlags(path, bytes, 0); }

int replaceFile(std::string_view path, std::string_view bytes)
{
    if (!usable(path))
        return ENOENT;
    std::string target = resolvePath(path);
    struct stat st;
    const bool existed = stat(target.c_str(), &st) == 0;
    if (existed) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        if (readOnlyMode(st))
            return EACCES;
        if (char* real = realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    const int error =
        replaceWithNewFile(target, bytes, existed ? std::optional<mode_t>(st.st_mode & 07777) : std::nullopt);
    return error ? error : kSuccess;
}

bool isReadOnly(std::string_view path)
{
    struct stat st;
    return statResolved(path, st) && readOnlyMode(st);
}

int setReadOnly(std::string_view path, bool readOnly)
{
    if (!usable(path))
        return ENOENT;
    const std::string resolved = resolvePath(path);
    struct stat st;
    if (stat(resolved.c_str(), &st) != 0)
        return errno;
    const mode_t mode =
        readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    return chmod(resolved.c_str(), mode & 07777) == 0 ? kSuccess : errno;
}

}  // namespace platform
