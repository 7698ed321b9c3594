#include "launcher/core/dependencies.h"

#include <FreeImage.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

#include "launcher/core/fileops.h"
#include "platform/desktop_association.h"
#include "platform/http.h"
#include "platform/syslibs.h"

// The core has no Qt of its own, so it refers to one function of each Qt library
// weakly: the address is null unless the program that links this core also links Qt.
extern "C" const char* qVersion() __attribute__((weak));
extern "C" int OstQGuiApplicationExec() __asm__("_ZN15QGuiApplication4execEv") __attribute__((weak));
extern "C" int OstQApplicationExec() __asm__("_ZN12QApplication4execEv") __attribute__((weak));

namespace ost {

namespace {

template <class Function> std::string LibraryOf(Function* function)
{
    return function ? platform::loadedLibraryPath(reinterpret_cast<const void*>(function)) : std::string();
}

}  // namespace

std::string FreeImageLibraryName() { return "libfreeimage.so." + std::to_string(FREEIMAGE_MAJOR_VERSION); }

std::string FreeImageLibraryPath() { return platform::sharedLibraryPath(FreeImageLibraryName()); }

std::vector<LoadedDependency> LauncherDependencies()
{
    return {
        {"libQt6Core", LibraryOf(&qVersion)},
        {"libQt6Gui", LibraryOf(&OstQGuiApplicationExec)},
        {"libQt6Widgets", LibraryOf(&OstQApplicationExec)},
        {"libfreeimage", FreeImageLibraryPath()},
        {"libcurl", platform::sharedLibraryPath(platform::kCurlLibraryName)},
    };
}

namespace {

// One line of the store: "DEVICE INODE SIZE MODIFIED_NS CHANGED_NS CRC PATH", the numbers
// in decimal, the CRC in hex, the path as the rest of the line.
constexpr std::string_view kStoreHeader = "# ostrand: CRC-16 of files by file state\n";
constexpr std::size_t kStoreMaxBytes = 64 << 10;

struct StoredCrc {
    platform::FileState state;
    std::uint16_t crc = 0;
};

template <class Number> bool ReadNumber(std::string_view& line, Number& value, int base = 10)
{
    const auto space = line.find(' ');
    if (space == std::string_view::npos || space == 0)
        return false;
    const auto [end, error] = std::from_chars(line.data(), line.data() + space, value, base);
    if (error != std::errc{} || end != line.data() + space)
        return false;
    line.remove_prefix(space + 1);
    return true;
}

std::map<std::string, StoredCrc> ReadStore(const std::string& storePath)
{
    std::map<std::string, StoredCrc> stored;
    const auto text = storePath.empty() ? std::nullopt : platform::readFile(storePath, kStoreMaxBytes);
    if (!text || !std::string_view(*text).starts_with(kStoreHeader))
        return stored;
    std::string_view rest = std::string_view(*text).substr(kStoreHeader.size());
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        if (newline == std::string_view::npos)
            break;  // a last line cut short is dropped
        std::string_view line = rest.substr(0, newline);
        rest.remove_prefix(newline + 1);
        StoredCrc entry;
        auto& state = entry.state;
        if (ReadNumber(line, state.device) && ReadNumber(line, state.inode) && ReadNumber(line, state.size) &&
            ReadNumber(line, state.modifiedNs) && ReadNumber(line, state.changedNs) &&
            ReadNumber(line, entry.crc, 16) && !line.empty() && line.front() == '/')
            stored[std::string(line)] = entry;
    }
    return stored;
}

std::string StoreText(const std::map<std::string, StoredCrc>& stored)
{
    std::string text(kStoreHeader);
    for (const auto& [path, entry] : stored) {
        char line[160];
        const auto& state = entry.state;
        std::snprintf(line, sizeof line, "%llu %llu %lld %lld %lld %X ", static_cast<unsigned long long>(state.device),
                      static_cast<unsigned long long>(state.inode), static_cast<long long>(state.size),
                      static_cast<long long>(state.modifiedNs), static_cast<long long>(state.changedNs),
                      static_cast<unsigned>(entry.crc));
        text += line + path + "\n";
    }
    return text;
}

void WriteStore(const std::string& storePath, const std::string& text)
{
    const auto slash = storePath.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        const std::string folder = storePath.substr(0, slash);
        const auto parent = folder.rfind('/');
        if (parent != std::string::npos && parent > 0)
            platform::makeDir(folder.substr(0, parent));
        platform::makeDir(folder);
    }
    platform::replaceFile(storePath, text);  // a store that cannot be written is only not kept
}

}  // namespace

SignaturesAhead::SignaturesAhead(std::vector<std::string> paths, std::chrono::nanoseconds settledAge,
                                 std::string storePath)
    : SignaturesAhead([paths = std::move(paths)] { return paths; }, settledAge, std::move(storePath))
{
}

SignaturesAhead::SignaturesAhead(std::function<std::vector<std::string>()> listPaths,
                                 std::chrono::nanoseconds settledAge, std::string storePath)
    : settledAge_(settledAge), storePath_(std::move(storePath))
{
    worker_ = std::thread([this, listPaths = std::move(listPaths)] { work(listPaths); });
}

void SignaturesAhead::work(const std::function<std::vector<std::string>()>& listPaths)
{
    for (auto& path : listPaths())
        entries_.push_back(Entry{std::move(path), std::nullopt, false, {}});
    const auto stored = ReadStore(storePath_);
    std::map<std::string, StoredCrc> keep;
    for (Entry& entry : entries_) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        entry.state = platform::fileState(entry.path);
        if (!entry.state)
            continue;
        const std::chrono::nanoseconds latest{std::max(entry.state->modifiedNs, entry.state->changedNs)};
        entry.settled = latest + settledAge_ <= now;
        const auto found = stored.find(entry.path);
        if (entry.settled && found != stored.end() && found->second.state == *entry.state) {
            entry.signature = FileSignatureWithCrc(entry.path, found->second.crc);
            keep[entry.path] = found->second;
            continue;
        }
        const std::uint16_t crc = Crc16OfFile(entry.path);
        entry.signature = FileSignatureWithCrc(entry.path, crc);
        // Kept only for a settled file that was in that one state all through the reading.
        if (entry.settled && entry.path.find('\n') == std::string::npos &&
            platform::fileState(entry.path) == entry.state)
            keep[entry.path] = StoredCrc{*entry.state, crc};
    }
    {
        // The signatures are handed out from here on; the store is written after that,
        // so that no caller waits for its flush to the disk.
        const std::lock_guard lock(mutex_);
        signaturesReady_ = true;
    }
    signed_.notify_all();
    if (storePath_.empty())
        return;
    const std::string text = StoreText(keep);
    if (text != StoreText(stored))
        WriteStore(storePath_, text);
}

SignaturesAhead::~SignaturesAhead() { wait(); }

void SignaturesAhead::wait()
{
    if (worker_.joinable())
        worker_.join();
}

void SignaturesAhead::waitForSignatures()
{
    std::unique_lock lock(mutex_);
    signed_.wait(lock, [this] { return signaturesReady_; });
}

std::string SignaturesAhead::signature(const std::string& path)
{
    waitForSignatures();
    for (const Entry& entry : entries_)
        if (entry.path == path && entry.state && entry.settled && platform::fileState(path) == entry.state)
            return entry.signature;
    return FileSignature(path);
}

namespace {

// The work begun ahead: the list of dependencies is filled on the thread before the
// signatures are handed out, and read only after waiting for them.
struct DependencyWork {
    std::vector<LoadedDependency> dependencies;
    std::unique_ptr<SignaturesAhead> signatures;
};

DependencyWork& WorkAhead()
{
    static DependencyWork work;
    return work;
}

}  // namespace

std::string DependencySignatureStorePath()
{
    const std::string cache = platform::userFolder("XDG_CACHE_HOME", "/.cache");
    return cache.empty() ? std::string() : cache + "/ostrand/signatures";
}

void BeginDependencySignatures()
{
    auto& work = WorkAhead();
    if (work.signatures)
        return;
    work.signatures = std::make_unique<SignaturesAhead>(
        [&list = work.dependencies] {
            list = LauncherDependencies();
            std::vector<std::string> paths;
            for (const auto& dependency : list)
                if (!dependency.path.empty())
                    paths.push_back(dependency.path);
            return paths;
        },
        SignaturesAhead::kSettledAge, DependencySignatureStorePath());
}

std::vector<LoadedDependency> DependenciesOfThisRun()
{
    auto& work = WorkAhead();
    if (!work.signatures)
        return LauncherDependencies();
    work.signatures->waitForSignatures();
    return work.dependencies;
}

std::string DependencySignature(const std::string& path)
{
    auto& work = WorkAhead();
    return work.signatures ? work.signatures->signature(path) : FileSignature(path);
}

}  // namespace ost
