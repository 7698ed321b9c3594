#pragma once
// The shared libraries this build uses that the launcher names in its run log: the Qt
// libraries of the windows, FreeImage for screenshots and libcurl for the update check.
// FreeImage and libcurl are opened when first needed; for them the log names the file
// the dynamic loader opens (the loaded one once it is loaded).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"

namespace ost {

struct LoadedDependency {
    std::string name;  // library file name prefix, for example "libfreeimage"
    std::string path;  // the file the process loads for it; empty when none is found
};

std::vector<LoadedDependency> LauncherDependencies();

// The FreeImage library file this build opens for its pictures (the report lists it as
// the launcher's image library); empty when it cannot be found.
std::string FreeImageLibraryPath();
std::string FreeImageLibraryName();  // the file name the loader is asked for

// FileSignature of a few files worked out ahead on a thread of its own, while the program
// does other work (the libraries are megabytes to read and sign). The answer for a path
// is always FileSignature(path) at the time of asking: a signature worked out ahead is
// used only when the file is still in the state it was read in and that state had
// settled, that is its times were older than settledAge when it was read (a file changed
// again within one step of the file system's clock would otherwise look unchanged);
// anything else is worked out anew.
//
// With a store file, the CRCs of settled files are kept there between runs, keyed by the
// file's state (device, inode, size, modification and change times to the nanosecond):
// a file found in the state it was read in before is not read again. The store is only a
// shortcut: missing, unreadable, cut or malformed, it costs one more reading of the files,
// never a wrong signature; it is rewritten (whole, replacing the old one) when its
// contents change, and holds the files of the last run only.
class SignaturesAhead {
public:
    static constexpr std::chrono::seconds kSettledAge{3};

    explicit SignaturesAhead(std::vector<std::string> paths, std::chrono::nanoseconds settledAge = kSettledAge,
                             std::string storePath = {});
    // The paths are worked out by listPaths, first thing on the thread.
    explicit SignaturesAhead(std::function<std::vector<std::string>()> listPaths,
                             std::chrono::nanoseconds settledAge = kSettledAge, std::string storePath = {});
    ~SignaturesAhead();  // waits for the thread
    SignaturesAhead(const SignaturesAhead&) = delete;
    SignaturesAhead& operator=(const SignaturesAhead&) = delete;

    void waitForSignatures();  // until the signatures (and the list of paths) are ready
    void wait();               // until the work ahead is done, the store written
    std::string signature(const std::string& path);

private:
    struct Entry {
        std::string path;
        std::optional<platform::FileState> state;  // before reading; nullopt when missing
        bool settled = false;
        std::string signature;
    };
    void work(const std::function<std::vector<std::string>()>& listPaths);

    std::vector<Entry> entries_;
    std::chrono::nanoseconds settledAge_;
    std::string storePath_;
    std::mutex mutex_;
    std::condition_variable signed_;
    bool signaturesReady_ = false;  // set before the store is written
    std::thread worker_;
};

// Where the launcher keeps the CRCs of its libraries between runs:
// $XDG_CACHE_HOME/ostrand/signatures (~/.cache when unset); empty when neither is known.
std::string DependencySignatureStorePath();

// Begins finding LauncherDependencies() and signing their files ahead with the store
// above, on a thread of its own (called first thing by the programs, before the window
// toolkit sets itself up); once per process.
void BeginDependencySignatures();
// LauncherDependencies(), taken from the work begun ahead when there is some.
std::vector<LoadedDependency> DependenciesOfThisRun();
// FileSignature(path), taken from the work begun ahead when there is some.
std::string DependencySignature(const std::string& path);

}  // namespace ost
