#include "platform/syslibs.h"

#include "platform/fs.h"

#include "tests/platform/temp_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <exception>
#include <link.h>
#include <vector>

namespace platform {
namespace {

int localFunction() { return 1; }

TEST(LoadedLibraryPath, NamesTheObjectThatHoldsASymbol)
{
    const std::string libc = loadedLibraryPath(reinterpret_cast<const void*>(&gnu_get_libc_version));
    ASSERT_FALSE(libc.empty());
    EXPECT_EQ(libc.front(), '/');
    EXPECT_NE(libc.find("libc.so"), std::string::npos) << libc;
    EXPECT_TRUE(isRegularFile(libc));

    const std::string cxx = loadedLibraryPath(reinterpret_cast<const void*>(&std::terminate));
    EXPECT_NE(cxx.find("libstdc++.so"), std::string::npos) << cxx;
    EXPECT_TRUE(isRegularFile(cxx)) << cxx;
}

TEST(LoadedLibraryPath, NamesTheProgramForItsOwnCode)
{
    const std::string self = loadedLibraryPath(reinterpret_cast<const void*>(&localFunction));
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_NE(self.find("platform_syslibs_test"), std::string::npos) << self;
}

TEST(LoadedLibraryPath, EmptyForAddressesOutsideLoadedObjects)
{
    int onStack = 0;
    EXPECT_EQ(loadedLibraryPath(nullptr), "");
    EXPECT_EQ(loadedLibraryPath(&onStack), "");
}

// The file the loader really opens once asked: what sharedLibraryPath must have said.
std::string openedBy(const char* fileName)
{
    void* handle = dlopen(fileName, RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return "(not loadable)";
    const link_map* map = nullptr;
    const std::string path = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map ? map->l_name : "(no map)";
    return path;
}

TEST(SharedLibraryPath, NamesTheFileTheLoaderOpensBeforeAndAfterLoading)
{
    // Libraries this test program does not link: found without loading them.
    for (const char* name : {"libcurl.so.4", "libfreeimage.so.3"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(dlopen(name, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "already loaded";
        const std::string before = sharedLibraryPath(name);
        ASSERT_FALSE(before.empty());
        EXPECT_EQ(dlopen(name, RTLD_LAZY | RTLD_NOLOAD), nullptr) << "loaded by the look-up";
        EXPECT_EQ(openedBy(name), before);
        EXPECT_EQ(sharedLibraryPath(name), before);
    }
    EXPECT_EQ(sharedLibraryPath("libost-no-such-library.so.9"), "");
    EXPECT_EQ(sharedLibraryPath("/lib/libc.so.6"), "");
    EXPECT_EQ(sharedLibraryPath(""), "");
}

TEST(SharedLibraryPath, LooksInTheFoldersOfLdLibraryPathFirst)
{
    testing::TempFolder first, second;
    ASSERT_EQ(writeFile(second / "libost-probe.so.1", "\x7f"
                                                      "ELF"),
              kSuccess);
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    const std::string previous = saved ? saved : "";
    setenv("LD_LIBRARY_PATH", (first.path() + ":" + second.path()).c_str(), 1);
    EXPECT_EQ(sharedLibraryPath("libost-probe.so.1"), second / "libost-probe.so.1");
    ASSERT_EQ(writeFile(first / "libost-probe.so.1", "\x7f"
                                                     "ELF"),
              kSuccess);
    EXPECT_EQ(sharedLibraryPath("libost-probe.so.1"), first / "libost-probe.so.1");
    if (saved)
        setenv("LD_LIBRARY_PATH", previous.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
    EXPECT_EQ(sharedLibraryPath("libost-probe.so.1"), "");
}

// A loader cache written here: optionally an older section first, then the header, the
// entries (flags, name and path offsets from the header) and the strings.
std::string LoaderCache(const std::vector<std::pair<std::int32_t, std::pair<std::string, std::string>>>& entries,
                        bool olderSectionFirst)
{
    std::string head = "glibc-ld.so.cache1.1";
    auto word = [](std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const std::size_t headerSize = 48, entrySize = 24;
    std::string strings;
    std::string table;
    const std::size_t stringsAt = headerSize + entries.size() * entrySize;
    for (const auto& [flags, namePath] : entries) {
        word(table, static_cast<std::uint32_t>(flags));
        word(table, static_cast<std::uint32_t>(stringsAt + strings.size()));
        strings += namePath.first + '\0';
        word(table, static_cast<std::uint32_t>(stringsAt + strings.size()));
        strings += namePath.second + '\0';
        word(table, 0);
        table.append(8, '\0');
    }
    word(head, static_cast<std::uint32_t>(entries.size()));
    word(head, static_cast<std::uint32_t>(strings.size()));
    head.append(headerSize - head.size(), '\0');
    std::string older;
    if (olderSectionFirst)
        older = std::string("ld.so-1.7.0") + std::string(13, '\0');
    return older + head + table + strings;
}

TEST(LoaderCacheLookup, TakesTheFirstExistingEntryOfTheProgramsKind)
{
    testing::TempFolder dir;
    const std::string libc = loadedLibraryPath(reinterpret_cast<const void*>(&gnu_get_libc_version));
    ASSERT_EQ(writeFile(dir / "other-kind.so", "x"), kSuccess);
    ASSERT_EQ(writeFile(dir / "own-kind.so", "x"), kSuccess);
    constexpr std::int32_t kOwn = 0x0303, kOther = 0x0003;
    for (const bool olderFirst : {false, true}) {
        SCOPED_TRACE(olderFirst);
        const std::string cache = dir / "ld.so.cache";
        ASSERT_EQ(writeFile(cache, LoaderCache({{kOther, {"libfoo.so.1", dir / "other-kind.so"}},
                                                {kOwn, {"libfoo.so.1", dir / "missing.so"}},
                                                {kOwn, {"libfoo.so.1", dir / "own-kind.so"}},
                                                {kOwn, {"libc.so.6", libc}}},
                                               olderFirst)),
                  kSuccess);
        EXPECT_EQ(loaderCacheLookup(cache, "libfoo.so.1"), dir / "own-kind.so");
        EXPECT_EQ(loaderCacheLookup(cache, "libbar.so.1"), "");
        // Without the C library listed, any kind will do.
        ASSERT_EQ(writeFile(cache, LoaderCache({{kOther, {"libfoo.so.1", dir / "other-kind.so"}}}, olderFirst)),
                  kSuccess);
        EXPECT_EQ(loaderCacheLookup(cache, "libfoo.so.1"), dir / "other-kind.so");
    }
    ASSERT_EQ(writeFile(dir / "not-a-cache", std::string(200, 'x')), kSuccess);
    EXPECT_EQ(loaderCacheLookup(dir / "not-a-cache", "libc.so.6"), "");
    EXPECT_EQ(loaderCacheLookup(dir / "missing", "libc.so.6"), "");
    // The system's own cache names the C library this program runs with.
    EXPECT_EQ(loaderCacheLookup("/etc/ld.so.cache", "libc.so.6"), libc);
}

}  // namespace
}  // namespace platform
