#pragma once
// File system access for the programs. Every function takes a path text as the
// programs form it (often lower-cased) and resolves it case-insensitively, one
// component at a time, exact match first (see resolvePath). Results follow the
// launcher's convention: kSuccess (-1) for success, otherwise an errno value.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr int kSuccess = -1;
inline constexpr char kSeparator = '/';

// Maps a path text onto the file system: each existing component is replaced by the
// directory entry of the same name (exact match first, then ASCII case-insensitive,
// first in name order). Components that do not exist are kept as given, so the result
// can be used to create them with the case given. Relative paths stay relative.
std::string resolvePath(std::string_view path);

bool exists(std::string_view path);  // file or folder; "/" always exists
bool isDirectory(std::string_view path);
bool isRegularFile(std::string_view path);
std::optional<std::int64_t> fileSize(std::string_view path);  // nullopt for folders

// One state of a file: which file it is (device, inode), its length and its modification
// and change times to the nanosecond. Any write, truncation, rename over it or change of
// its times gives another state (up to the file system's clock step).
struct FileState {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modifiedNs = 0, changedNs = 0;
    bool operator==(const FileState&) const = default;
};
std::optional<FileState> fileState(std::string_view path);  // nullopt when it does not exist

// A write past the process's file-size limit (RLIMIT_FSIZE, "ulimit -f") then fails with
// EFBIG, which the writers here report, instead of ending the process with SIGXFSZ and
// leaving a temporary file. Programs call it first thing in main.
void ignoreFileSizeLimitSignal();

// Modification time as an OLE date (local time, days since 1899-12-30), whole seconds.
std::optional<double> modificationTime(std::string_view path);
int setModificationTime(std::string_view path, double oleDate);

// Read-only files (see isReadOnly) are never overwritten or deleted here: writeFile,
// appendFile, overwriteFile, removeFile and copyFile onto one return EACCES and leave it as it was.

// Overwrites a writable target; the copy keeps the source's modification time and
// permission bits (so its read-only state). It is written beside the target and renamed
// over it, so the target is never left half written. EISDIR for folders, EINVAL for a
// file onto itself.
int copyFile(std::string_view source, std::string_view target);
int removeFile(std::string_view path);    // kSuccess when gone afterwards (also when never there); EISDIR for a folder
int makeDir(std::string_view path);       // one level, trailing separator optional; kSuccess when it exists afterwards
int removeFolder(std::string_view path);  // an empty folder; kSuccess when gone afterwards
// Renames or moves a file or folder (a file also to another file system). EEXIST when the
// target exists: an existing file is never replaced. A change of case only is allowed.
int renameFile(std::string_view from, std::string_view to);

// Up to length bytes of a file from offset on (fewer where the file ends); nullopt when
// it cannot be opened or read, or is a folder.
std::optional<std::string> readFileRange(std::string_view path, std::uint64_t offset, std::size_t length);
// Whole file as bytes; nullopt on any failure or when it is larger than maxBytes.
std::optional<std::string> readFile(std::string_view path, std::size_t maxBytes = SIZE_MAX);
// The same bytes handed to consume in pieces of at most pieceBytes, in order, through one
// buffer of that size, never holding the whole file: false on any failure readFile
// reports as nullopt (the pieces already handed over are then to be discarded). A file
// cut short by another program while it is read ends where the reading found its end.
inline constexpr std::size_t kDefaultPieceBytes = std::size_t{1} << 16;
bool readFileInPieces(std::string_view path, std::size_t maxBytes,
                      const std::function<void(std::string_view piece)>& consume,
                      std::size_t pieceBytes = kDefaultPieceBytes);
// The same for a file that must be a regular one (a document): folders, FIFOs and
// devices are refused before anything is read, so a FIFO never blocks and /dev/zero is
// never read. On failure reason gets the system's text, "not a regular file" or
// "larger than N bytes".
std::optional<std::string> readRegularFile(std::string_view path, std::size_t maxBytes, std::string& reason);
// True when both paths name regular files holding the same bytes (compared a piece at a
// time, never holding either whole); false when they differ or either cannot be read.
bool sameContent(std::string_view a, std::string_view b);
int writeFile(std::string_view path, std::string_view bytes);   // create or truncate
int appendFile(std::string_view path, std::string_view bytes);  // create when missing
// Writes bytes over the start of the file (created when missing) without truncating it:
// a fixed-size record rewritten in place, so a full disk or a crash never leaves it empty.
int overwriteFile(std::string_view path, std::string_view bytes);
// Writes a complete new file beside path, flushed to disk, and renames it over path: a
// crash or a full disk leaves either the old file or the new one, never a cut one. An
// existing file keeps its permission bits; a link is followed to the file it names.
int replaceFile(std::string_view path, std::string_view bytes);

// Read-only attribute: the owner's write permission bit.
bool isReadOnly(std::string_view path);
int setReadOnly(std::string_view path, bool readOnly);

struct DirEntry {
    std::string name;  // as on disk
    bool isDirectory = false;
    std::int64_t size = 0;
    double modified = 0.0;  // OLE date
};
enum class ListKind { Files, Folders, Both };

// Entries of folder whose names match one of the ';'-separated wildcard patterns
// ('?' one character, '*' any run; ASCII case-insensitive; blanks around a pattern are
// ignored; "*.*" and an empty list mean every name), hidden entries included, "." and
// ".." never, sorted by name (byte order of the lower-cased names). Links are followed.
std::vector<DirEntry> listFolder(std::string_view folder, std::string_view patterns, ListKind kind = ListKind::Files);
// The same, but nullopt when the folder cannot be listed (missing, not a folder,
// unreadable, or reading it fails part-way) rather than an empty list.
std::optional<std::vector<DirEntry>> tryListFolder(std::string_view folder, std::string_view patterns,
                                                   ListKind kind = ListKind::Files);
bool wildcardMatch(std::string_view pattern, std::string_view name);

int changeDirectory(std::string_view path);
std::string currentDirectory();

// TMPDIR, else TEMP, else /tmp; always with one trailing separator.
std::string temporaryFolder();
// Absolute path of the running executable.
std::string executablePath();

}  // namespace platform
