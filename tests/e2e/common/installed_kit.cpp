#include "tests/e2e/common/installed_kit.h"

#include <ftw.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/fs.h"
#include "tests/e2e/common/processes.h"

namespace ost::e2e {
namespace {

namespace fs = std::filesystem;

// The temporary folder as the program started: tests point TMPDIR at folders of their
// own, which go when the test ends, while the install stays for the whole program.
const std::string gStartTemporaryFolder = [] {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp");
}();

// The install's folder, removed with everything in it when the program ends.
struct KitFolder {
    KitFolder()
    {
        std::string pattern = gStartTemporaryFolder + "/ost-kit-XXXXXX";
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~KitFolder()
    {
        if (path.empty())
            return;
        nftw(
            path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p) == 0 ? 0 : 0; },
            16, FTW_DEPTH | FTW_PHYS);
    }
    std::string path;
};

}  // namespace

const InstalledKit& InstalledKit::get()
{
    static const InstalledKit kit;
    return kit;
}

InstalledKit::InstalledKit()
{
    static KitFolder folder;
    if (folder.path.empty()) {
        log_ = "no folder for the install under " + gStartTemporaryFolder;
        return;
    }
    prefix_ = folder.path + "/kit";
    const std::string logPath = folder.path + "/install.log";
    const int code = RunProgram({OST_CMAKE, "--install", OST_BUILD_DIR, "--prefix", prefix_},
                                {.workingFolder = folder.path, .stdoutPath = logPath}, std::chrono::seconds(120));
    log_ = platform::readFile(logPath).value_or("");
    ok_ = code == 0;
    if (!ok_)
        log_ += "\ncmake --install ended with " + std::to_string(code);
}

bool InstalledKit::copyTo(const std::string& folder, std::string& why) const
{
    if (!ok_) {
        why = "the kit was not installed: " + log_;
        return false;
    }
    std::error_code error;
    for (fs::recursive_directory_iterator it(prefix_, error), end; !error && it != end; it.increment(error)) {
        const fs::path target = fs::path(folder) / fs::relative(it->path(), prefix_);
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, error);
        } else if (fs::is_directory(status)) {
            fs::create_directory(target, it->path(), error);
        } else {
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
            if (!error)
                fs::permissions(target, status.permissions(), error);
            if (!error)
                fs::last_write_time(target, fs::last_write_time(it->path()), error);
        }
        if (error) {
            why = it->path().string() + ": " + error.message();
            return false;
        }
    }
    if (error)
        why = prefix_ + ": " + error.message();
    return !error;
}

}  // namespace ost::e2e
