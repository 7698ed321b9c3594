#include "platform/fd_io.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int writeAllToFd(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

namespace {

// ".NAME.save." for the target's NAME, cut so that the whole temporary name stays within
// the 255 bytes a file name may have.
std::string tempPrefix(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.size() > 200)
        name.resize(200);
    return "." + name + ".save.";
}

// "PID.N" -> PID, or -1 when the text is not of that form.
long long pidOfTempSuffix(std::string_view suffix)
{
    const std::size_t dot = suffix.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot + 1 == suffix.size() || dot > 10)
        return -1;
    long long pid = 0;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        const char c = suffix[i];
        if (i == dot)
            continue;
        if (c < '0' || c > '9')
            return -1;
        if (i < dot)
            pid = pid * 10 + (c - '0');
    }
    return pid;
}

bool processGone(long long pid)
{
    if (pid <= 0 || pid > 0x3FFFFFFF)
        return false;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files of earlier saves of the target whose process has ended (a
// save that was killed); those of running processes, this one included, are left alone.
void removeLeftovers(const std::string& folder, const std::string& prefix)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix))
            continue;
        const long long pid = pidOfTempSuffix(name.substr(prefix.size()));
        if (pid == getpid() || !processGone(pid))
            continue;
        struct stat st;
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

}  // namespace

int replaceWithNewFile(const std::string& target, std::string_view bytes, std::optional<mode_t> mode)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string prefix = tempPrefix(target);
    removeLeftovers(folder, prefix);
    // Made with open() rather than mkstemp() so that without a mode the file gets what a
    // plain create gives (0666 less the umask).
    static std::atomic<unsigned> serial{0};
    std::string temp;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = folder + "/" + prefix + std::to_string(getpid()) + "." + std::to_string(serial++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return errno;
    }
    if (fd < 0)
        return EEXIST;
    int error = mode && fchmod(fd, *mode) != 0 ? errno : 0;
    if (!error)
        error = writeAllToFd(fd, bytes);
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(temp.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        unlink(temp.c_str());
        return error;
    }
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

}  // namespace platform
