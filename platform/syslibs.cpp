#include "platform/syslibs.h"

#include "platform/fs.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <link.h>
#include <sys/stat.h>

namespace platform {

std::string loadedLibraryPath(const void* symbol)
{
    // The loaded object one of whose segments holds the address (the loader's list, no
    // search through symbol tables).
    struct Search {
        std::uintptr_t address = 0;
        bool found = false;
        std::string name;
    } search;
    if (!symbol)
        return {};
    search.address = reinterpret_cast<std::uintptr_t>(symbol);
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s->address >= start && s->address < start + segment.p_memsz) {
                    s->found = true;
                    s->name = info->dlpi_name ? info->dlpi_name : "";
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (!search.found)
        return {};
    if (!search.name.empty() && search.name.front() == kSeparator)
        return search.name;
    // The main program has no name in the loader's list, or the one it was started by.
    if (!search.name.empty()) {
        char buffer[PATH_MAX];
        if (realpath(search.name.c_str(), buffer))
            return buffer;
    }
    return executablePath();
}

namespace {

// The C library this program runs with, as the loader names it.
std::string ownCLibrary()
{
    void* handle = dlopen("libc.so.6", RTLD_LAZY | RTLD_NOLOAD);
    std::string path;
    const link_map* map = nullptr;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = map->l_name;
    if (handle)
        dlclose(handle);
    return path.empty() ? loadedLibraryPath(reinterpret_cast<const void*>(&gnu_get_libc_version)) : path;
}

bool isFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The loader's cache: a header "glibc-ld.so.cache1.1", the entry count, the string
// table's length, then entries of 24 bytes (flags, name and path offsets from the
// header's start, an unused word, hardware capabilities).
struct CacheEntry {
    std::int32_t flags;
    std::string name, path;
};

std::vector<CacheEntry> readLoaderCache(const std::string& file)
{
    static constexpr char kMagic[] = "glibc-ld.so.cache1.1";
    constexpr std::size_t kHeader = 48, kEntry = 24;
    std::vector<CacheEntry> entries;
    const auto bytes = readFile(file, 64u << 20);
    if (!bytes)
        return entries;
    const std::string& data = *bytes;
    // An older layout may come first; the entries read here follow the magic.
    const std::size_t start = data.find(kMagic, 0, sizeof kMagic - 1);
    if (start == std::string::npos || data.size() < start + kHeader)
        return entries;
    const auto word = [&](std::size_t at) {
        std::uint32_t v;
        std::memcpy(&v, data.data() + at, sizeof v);
        return v;
    };
    const auto text = [&](std::uint32_t offset) -> std::string {
        const std::size_t at = start + offset;
        if (at >= data.size())
            return {};
        const std::size_t end = data.find('\0', at);
        return end == std::string::npos ? std::string() : data.substr(at, end - at);
    };
    const std::uint32_t count = word(start + 20);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = start + kHeader + std::size_t{i} * kEntry;
        if (at + kEntry > data.size())
            break;
        entries.push_back({static_cast<std::int32_t>(word(at)), text(word(at + 4)), text(word(at + 8))});
    }
    return entries;
}

}  // namespace

std::string loaderCacheLookup(const std::string& cacheFile, const std::string& fileName)
{
    const auto entries = readLoaderCache(cacheFile);
    // Entries of this program's kind carry the flags of the C library it has loaded.
    const std::string libc = ownCLibrary();
    std::int32_t ownKind = -1;
    for (const auto& entry : entries)
        if (entry.name == "libc.so.6" && entry.path == libc)
            ownKind = entry.flags;
    for (const auto& entry : entries)
        if (entry.name == fileName && (ownKind == -1 || entry.flags == ownKind) && isFile(entry.path))
            return entry.path;
    return {};
}

std::string sharedLibraryPath(const std::string& fileName)
{
    if (fileName.empty() || fileName.find(kSeparator) != std::string::npos)
        return {};
    if (void* handle = dlopen(fileName.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {
        const link_map* map = nullptr;
        std::string path;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
            path = map->l_name;
        dlclose(handle);
        if (!path.empty())
            return path;
    }
    if (const char* list = std::getenv("LD_LIBRARY_PATH")) {
        std::string folders = list;
        std::size_t pos = 0;
        while (pos <= folders.size()) {
            std::size_t end = folders.find_first_of(":;", pos);
            if (end == std::string::npos)
                end = folders.size();
            const std::string folder = folders.substr(pos, end - pos);
            if (!folder.empty() && isFile(folder + "/" + fileName))
                return folder + "/" + fileName;
            pos = end + 1;
        }
    }
    if (std::string cached = loaderCacheLookup("/etc/ld.so.cache", fileName); !cached.empty())
        return cached;
    // The system's folders: the C library's own, then the usual ones.
    const std::string libc = ownCLibrary();
    std::vector<std::string> folders;
    if (const auto slash = libc.rfind(kSeparator); slash != std::string::npos && slash > 0) {
        folders.push_back(libc.substr(0, slash));
        folders.push_back("/usr" + libc.substr(0, slash));
    }
    for (const char* folder : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"})
        folders.emplace_back(folder);
    for (const auto& folder : folders)
        if (isFile(folder + "/" + fileName))
            return folder + "/" + fileName;
    return {};
}

}  // namespace platform
