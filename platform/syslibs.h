#pragma once
// Which files the running program really loaded, for the launcher's dependency checks.
#include <string>

namespace platform {

// Absolute path of the shared object (or the executable) that holds the code or data at
// symbol, as the dynamic loader names it; empty when no loaded object holds it.
std::string loadedLibraryPath(const void* symbol);

// The file the dynamic loader opens for a library given by its file name (its soname,
// such as "libcurl.so.4"), without loading it: the loaded one when it is loaded already;
// else the first found the way the loader searches, that is the folders of
// LD_LIBRARY_PATH, the loader's cache (/etc/ld.so.cache, entries of this program's kind)
// and the system's library folders. Empty when none is found.
std::string sharedLibraryPath(const std::string& fileName);

// The path the loader's cache file names for fileName: the first entry of this program's
// kind (the kind the cache gives the loaded C library; any kind when the C library is not
// listed) whose file exists. Empty when there is none or the file is not such a cache.
std::string loaderCacheLookup(const std::string& cacheFile, const std::string& fileName);

}  // namespace platform
