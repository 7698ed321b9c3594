#pragma once
// The shared libraries this build uses that the launcher names in its run log: the Qt
// libraries of the windows, FreeImage for screenshots and libcurl for the update check.
// FreeImage and libcurl are opened when first needed; for them the log names the file
// the dynamic loader opens (the loaded one once it is loaded).
#include <chrono>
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
class SignaturesAhead {
public:
    static constexpr std::chrono::seconds kSettledAge{3};

    explicit SignaturesAhead(std::vector<std::string> paths, std::chrono::nanoseconds settledAge = kSettledAge);
    ~SignaturesAhead();  // waits for the thread
    SignaturesAhead(const SignaturesAhead&) = delete;
    SignaturesAhead& operator=(const SignaturesAhead&) = delete;

    void wait();  // until the work ahead is done
    std::string signature(const std::string& path);

private:
    struct Entry {
        std::string path;
        std::optional<platform::FileState> state;  // before reading; nullopt when missing
        bool settled = false;
        std::string signature;
    };
    std::vector<Entry> entries_;
    std::chrono::nanoseconds settledAge_;
    std::thread worker_;
};

// Begins signing the files of LauncherDependencies() ahead (called first thing by the
// programs, before the window toolkit sets itself up); once per process.
void BeginDependencySignatures();
// FileSignature(path), taken from the work begun ahead when there is some.
std::string DependencySignature(const std::string& path);

}  // namespace ost
