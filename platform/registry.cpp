// The registry store file: locked read-modify-write, atomic replace.
#include "platform/registry.h"

#include "platform/fd_io.h"
#include "platform/fs.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Larger stores are refused rather than read: the browser keeps a few hundred values.
constexpr std::size_t kMaxStoreBytes = 64u << 20;

class FdGuard {
public:
    explicit FdGuard(int fd) : fd_(fd) {}
    ~FdGuard()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates the store's folder and any missing parents, private to the user.
int makeFolders(const std::string& folder)
{
    std::size_t pos = 1;
    while (pos <= folder.size()) {
        std::size_t end = folder.find('/', pos);
        if (end == std::string::npos)
            end = folder.size();
        const std::string partial = folder.substr(0, end);
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        pos = end + 1;
    }
    return 0;
}

// Reads the whole store. error is 0 on success, ENOENT when there is no store yet.
std::string readStore(const std::string& path, int& error)
{
    error = 0;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return {};
    }
    FdGuard guard(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        error = errno;
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    if (static_cast<std::uint64_t>(st.st_size) > kMaxStoreBytes) {
        error = EFBIG;
        return {};
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return {};
        }
        if (n == 0)
            break;
        if (text.size() + static_cast<std::size_t>(n) > kMaxStoreBytes) {
            error = EFBIG;
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// The store is replaced whole and stays private to its owner.
int replaceFile(const std::string& path, std::string_view bytes) { return replaceWithNewFile(path, bytes, 0600); }

std::string homeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

Registry::Registry(std::string storePath) : path_(std::move(storePath)) {}

std::string Registry::defaultStorePath()
{
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')  // relative values are to be ignored
        config = xdg;
    else
        config = homeFolder() + "/.config";
    while (config.size() > 1 && config.back() == '/')
        config.pop_back();
    return (config == "/" ? "" : config) + "/ambrel/registry";
}

RegistryTree Registry::snapshot() const
{
    int error;
    const std::string text = readStore(path_, error);
    return error ? RegistryTree() : RegistryTree::parse(text);
}

int Registry::update(const std::function<void(RegistryTree&)>& change)
{
    if (path_.empty() || path_.find('\0') != std::string::npos)
        return EINVAL;
    if (int error = makeFolders(folderOf(path_)))
        return error;
    const std::string lockPath = path_ + ".lock";
    FdGuard lock(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (lock.get() < 0)
        return errno;
    int r;
    do {
        r = flock(lock.get(), LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0)
        return errno;

    int error;
    const std::string before = readStore(path_, error);
    if (error && error != ENOENT)
        return error;  // never replace a store that could not be read
    std::size_t skipped = 0;
    RegistryTree tree = RegistryTree::parse(before, &skipped);
    change(tree);
    const std::string after = tree.serialize();
    if (after == before)
        return kSuccess;
    if (skipped > 0) {
        // Keep what could not be read for a human to look at.
        replaceFile(path_ + ".damaged", before);
    }
    error = replaceFile(path_, after);
    return error ? error : kSuccess;  // the lock goes with the descriptor
}

namespace {

int applied(bool ok, int result) { return result != kSuccess ? result : ok ? kSuccess : EINVAL; }

}  // namespace

int Registry::createKey(std::string_view key)
{
    bool ok = false;
    const int result = update([&](RegistryTree& t) { ok = t.createKey(key); });
    return applied(ok, result);
}

int Registry::setString(std::string_view key, std::string_view name, std::string_view text)
{
    bool ok = false;
    const int result = update([&](RegistryTree& t) { ok = t.setString(key, name, text); });
    return applied(ok, result);
}

int Registry::setNumber(std::string_view key, std::string_view name, std::uint32_t number)
{
    bool ok = false;
    const int result = update([&](RegistryTree& t) { ok = t.setNumber(key, name, number); });
    return applied(ok, result);
}

int Registry::setMultiString(std::string_view key, std::string_view name, std::vector<std::string> list)
{
    bool ok = false;
    const int result = update([&](RegistryTree& t) { ok = t.setMultiString(key, name, std::move(list)); });
    return applied(ok, result);
}

int Registry::deleteValue(std::string_view key, std::string_view name)
{
    return update([&](RegistryTree& t) { t.deleteValue(key, name); });
}

int Registry::deleteKey(std::string_view key)
{
    return update([&](RegistryTree& t) { t.deleteKey(key); });
}

bool Registry::keyExists(std::string_view key) const { return snapshot().keyExists(key); }

std::optional<std::string> Registry::getString(std::string_view key, std::string_view name) const
{
    return snapshot().getString(key, name);
}

std::optional<std::uint32_t> Registry::getNumber(std::string_view key, std::string_view name) const
{
    return snapshot().getNumber(key, name);
}

std::optional<std::vector<std::string>> Registry::getMultiString(std::string_view key, std::string_view name) const
{
    return snapshot().getMultiString(key, name);
}

std::vector<std::string> Registry::subkeys(std::string_view key) const { return snapshot().subkeys(key); }

std::vector<std::string> Registry::valueNames(std::string_view key) const { return snapshot().valueNames(key); }

}  // namespace platform
