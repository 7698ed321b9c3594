// Path resolution, wildcard listing and the process-wide folders.
#include "platform/fs.h"

#include "platform/ascii.h"
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The entry of folder whose name equals name ignoring ASCII case; the first in byte
// order when several do, so the choice does not depend on the directory's order.
std::optional<std::string> findNoCase(const std::string& folder, std::string_view name)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = readdir(dir)) {
        std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        if (equalsNoCase(entryName, name) && (!best || entryName < *best))
            best = std::string(entryName);
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string resolvePath(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::string(path);
    const bool absolute = path.front() == kSeparator;
    const bool trailing = path.size() > 1 && path.back() == kSeparator;
    std::string out = absolute ? std::string(1, kSeparator) : std::string();
    bool parentKnown = true;  // false once a component is missing: nothing below can exist

    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find(kSeparator, pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;

        const std::string base = out;
        if (!out.empty() && out.back() != kSeparator)
            out += kSeparator;
        std::string candidate = out + std::string(component);
        if (parentKnown && component != "." && component != "..") {
            struct stat st;
            if (lstat(candidate.c_str(), &st) != 0) {
                if (errno == ENOENT) {
                    if (auto match = findNoCase(base.empty() ? std::string(".") : base, component))
                        candidate = out + *match;
                    else
                        parentKnown = false;
                } else {
                    parentKnown = false;
                }
            }
        }
        out = std::move(candidate);
    }
    if (trailing && (out.empty() || out.back() != kSeparator))
        out += kSeparator;
    return out;
}

bool wildcardMatch(std::string_view pattern, std::string_view name)
{
    // Iterative match with one backtrack point: the last '*' seen.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<DirEntry> listFolder(std::string_view folder, std::string_view patterns, ListKind kind)
{
    return tryListFolder(folder, patterns, kind).value_or(std::vector<DirEntry>{});
}

std::optional<std::vector<DirEntry>> tryListFolder(std::string_view folder, std::string_view patterns, ListKind kind)
{
    std::vector<std::string> wanted;
    std::size_t pos = 0;
    while (pos <= patterns.size()) {
        std::size_t end = patterns.find(';', pos);
        if (end == std::string_view::npos)
            end = patterns.size();
        std::string_view one = patterns.substr(pos, end - pos);
        while (!one.empty() && (one.front() == ' ' || one.front() == '\t'))
            one.remove_prefix(1);
        while (!one.empty() && (one.back() == ' ' || one.back() == '\t'))
            one.remove_suffix(1);
        // "*.*" means every name, dotted or not: the lists and settings that name
        // patterns use it that way.
        if (one == "*.*")
            one = "*";
        if (!one.empty())
            wanted.emplace_back(one);
        pos = end + 1;
    }
    if (wanted.empty())
        wanted.emplace_back("*");

    std::vector<DirEntry> result;
    if (folder.empty() || folder.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string resolved = resolvePath(folder);
    DIR* dir = opendir(resolved.c_str());
    if (!dir)
        return std::nullopt;
    const int dirFd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry) {
            if (errno != 0) {
                closedir(dir);
                return std::nullopt;
            }
            break;
        }
        std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](const std::string& pattern) { return wildcardMatch(pattern, name); }))
            continue;
        struct stat st;
        if (fstatat(dirFd, entry->d_name, &st, 0) != 0)
            continue;  // dangling link or vanished meanwhile
        const bool isDir = S_ISDIR(st.st_mode);
        if ((kind == ListKind::Files && isDir) || (kind == ListKind::Folders && !isDir))
            continue;
        DirEntry e;
        e.name = std::string(name);
        e.isDirectory = isDir;
        e.size = isDir ? 0 : static_cast<std::int64_t>(st.st_size);
        e.modified = oleFromUnix(st.st_mtim.tv_sec);
        result.push_back(std::move(e));
    }
    closedir(dir);
    std::sort(result.begin(), result.end(), [](const DirEntry& a, const DirEntry& b) {
        const std::string la = loweredAscii(a.name), lb = loweredAscii(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
    return result;
}

int changeDirectory(std::string_view path)
{
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return ENOENT;
    const std::string resolved = resolvePath(path);
    return chdir(resolved.c_str()) == 0 ? kSuccess : errno;
}

std::string currentDirectory()
{
    std::string buffer(PATH_MAX, '\0');
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string temporaryFolder()
{
    std::string folder;
    for (const char* name : {"TMPDIR", "TEMP"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            folder = value;
            break;
        }
    }
    if (folder.empty())
        folder = "/tmp";
    while (folder.size() > 1 && folder.back() == kSeparator)
        folder.pop_back();
    if (folder.back() != kSeparator)
        folder += kSeparator;
    return folder;
}

std::string executablePath()
{
    std::string buffer(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

}  // namespace platform
