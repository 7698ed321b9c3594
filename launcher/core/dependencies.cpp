#include "launcher/core/dependencies.h"

#include <FreeImage.h>

#include <algorithm>
#include <memory>

#include "launcher/core/fileops.h"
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

SignaturesAhead::SignaturesAhead(std::vector<std::string> paths, std::chrono::nanoseconds settledAge)
    : settledAge_(settledAge)
{
    for (auto& path : paths)
        entries_.push_back(Entry{std::move(path), std::nullopt, false, {}});
    worker_ = std::thread([this] {
        for (Entry& entry : entries_) {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            entry.state = platform::fileState(entry.path);
            if (!entry.state)
                continue;
            const std::chrono::nanoseconds latest{std::max(entry.state->modifiedNs, entry.state->changedNs)};
            entry.settled = latest + settledAge_ <= now;
            entry.signature = FileSignature(entry.path);
        }
    });
}

SignaturesAhead::~SignaturesAhead() { wait(); }

void SignaturesAhead::wait()
{
    if (worker_.joinable())
        worker_.join();
}

std::string SignaturesAhead::signature(const std::string& path)
{
    wait();
    for (const Entry& entry : entries_)
        if (entry.path == path && entry.state && entry.settled && platform::fileState(path) == entry.state)
            return entry.signature;
    return FileSignature(path);
}

namespace {

std::unique_ptr<SignaturesAhead>& DependencySignaturesAhead()
{
    static std::unique_ptr<SignaturesAhead> ahead;
    return ahead;
}

}  // namespace

void BeginDependencySignatures()
{
    auto& ahead = DependencySignaturesAhead();
    if (ahead)
        return;
    std::vector<std::string> paths;
    for (const auto& dependency : LauncherDependencies())
        if (!dependency.path.empty())
            paths.push_back(dependency.path);
    ahead = std::make_unique<SignaturesAhead>(std::move(paths));
}

std::string DependencySignature(const std::string& path)
{
    auto& ahead = DependencySignaturesAhead();
    return ahead ? ahead->signature(path) : FileSignature(path);
}

}  // namespace ost
