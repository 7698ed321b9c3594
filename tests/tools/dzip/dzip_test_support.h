// Shared helpers of the dzip tests: temporary folders, running the built dzip.exe
// as a child process, reading a listing by the launcher's rule, and building
// archives by hand (including ones dzip itself would never write).
#pragma once

#include "tools/dzip/dz_format.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dztest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    long maxRssKb = 0;  // the child's peak resident memory (getrusage of the child)
};

// Runs dzip.exe with the arguments in the folder cwd and collects its output.
// fileSizeLimit, when not negative, caps the size of any file the child writes
// (RLIMIT_FSIZE: past it the child is killed by SIGXFSZ).
RunResult runDzip(const std::vector<std::string>& args, const fs::path& cwd, long fileSizeLimit = -1);

Bytes readFile(const fs::path& p);
void writeFile(const fs::path& p, const Bytes& bytes);
// The names of the entries of a folder, sorted.
std::vector<std::string> folderEntries(const fs::path& folder);

// The launcher's reading of a listing: lines split at LF (a CR before it dropped); invalid when there are
// fewer than four lines or line 0 says "is not a valid dz file"; lines 1..U-2 are
// members, each with "packed:" at or after the 33rd character; the name is the text
// before "packed:", then before "size:", trimmed and lower-cased.
struct ParsedListing {
    bool valid = false;
    bool malformedLine = false;  // a member line without "packed:" where it belongs
    std::vector<std::string> names;
};
ParsedListing parseListing(const std::string& text);

// Test data: pseudo-random bytes with the repeating structure of a demo recording.
Bytes demoLikeBytes(std::size_t size, std::uint32_t seed);

// Builds an archive from names and contents; tweak may change the recorded
// members (sizes, CRCs, names) before the header and table are written, and the
// table CRC is computed over the tweaked table so only the tweak is wrong.
struct RawMember {
    std::string name;
    Bytes data;
};
Bytes buildArchive(const std::vector<RawMember>& members,
                   const std::function<void(std::vector<dz::Member>&)>& tweak = {});

}  // namespace dztest
