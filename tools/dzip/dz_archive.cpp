/*
 * Implements the dzip commands that pack, add, delete, list, extract, verify and show members of a
 * dz archive, handing archives of the older format to the legacy reader for listing and
 * extracting. Every command first opens the archive with openArchive, which reads the header and
 * the whole directory into an OpenArchive, and then walks groupsOf: entries that stand alone,
 * where a pak entry carries its pak files right after it. Commands that change an archive build a
 * list of Sources, either files to pack or groups kept from the open archive, and writeArchive
 * writes all of them into a temporary file that replaces the archive only once it is complete.
 * Unpacking always goes through unpackGroup, so a pak is rebuilt from its files in the same way
 * for extract, verify and show.
 */
#include "tools/dzip/dz_archive.h"

#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"
#include "tools/dzip/dz_listing.h"
#include "tools/dzip/file_util.h"
#include "tools/dzip/legacy_archive.h"
#include "tools/dzip/pak_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace dz {

namespace {

namespace fs = std::filesystem;

// Size of each read while a kept member's packed bytes are copied unchanged from the old archive
// into the new one.
constexpr std::size_t kCopyPiece = 64 * 1024;

std::string lowered(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for bytes above 0x7f, which would
    // otherwise arrive as negative chars.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The name a file is stored under: its path from the current folder when it lies
// inside it, otherwise its bare name. With keepPaths a relative path is kept as it
// was given (made plain: no "." parts).
std::string storedName(const std::string& input, bool keepPaths)
{
    // Only a relative input can keep its path; an absolute one always goes on to the
    // current-folder test below.
    if (keepPaths && !input.empty() && input.front() != '/') {
        const std::string given = fs::path(input).lexically_normal().generic_string();
        // Normalizing turns "./maps/e1m1.bsp" into "maps/e1m1.bsp"; a result of "." or one that
        // starts with ".." would point outside the current folder, so it falls through to the test
        // below.
        if (!given.empty() && given != "." && given.rfind("..", 0) != 0)
            return given;
    }
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    // If either call fails, ec is set and the path test is skipped, which leaves only the bare
    // file name.
    const fs::path full = fs::absolute(fs::path(input), ec).lexically_normal();
    if (!ec && !cwd.empty()) {
        const fs::path rel = full.lexically_relative(cwd);
        const std::string text = rel.generic_string();
        // With the current folder at /work, "/work/maps/a.bsp" gives "maps/a.bsp", while
        // "/tmp/a.bsp" gives "../tmp/a.bsp", is refused here, and is stored as "a.bsp".
        if (!rel.empty() && text != "." && text.rfind("..", 0) != 0)
            return text;
    }
    return fs::path(input).filename().string();
}

// Names that unpack under the current folder and stand unchanged in a listing line,
// which readers split at "size:" and "packed:" and trim.
std::string storableNameProblem(const std::string& name)
{
    // The general path rules come first, and their message wins; the checks after it add the
    // limits of the dz directory and of the listing format.
    std::string problem = memberPathProblem(name, false);
    if (!problem.empty())
        return problem;
    if (name.size() > kDzMaxNameLength)
        return "name too long";
    // A ':' could be taken for the "size:" or "packed:" split when the listing is read back, so it
    // is refused in names.
    if (name.find(':') != std::string::npos || name.find('\\') != std::string::npos)
        return "':' or '\\' in the name";
    // Leading or trailing spaces would be lost when a reader trims the listing line.
    if (name.front() == ' ' || name.back() == ' ')
        return "spaces around the name";
    return {};
}

std::string versionText(const DzArchive& a) { return std::to_string(a.major) + "." + std::to_string(a.minor); }

// An archive open for reading: its directory in memory, its members read from the
// file piece by piece.
struct OpenArchive {
    // The open archive file; members are read from it by seeking, so only one read may be in
    // progress at a time.
    FilePtr file;
    // File size taken from fstat; directory bounds and the parser are checked against it.
    std::uint64_t size = 0;
    // Set when the head matches the older format; the archive is then left empty and the caller
    // hands the path to the legacy code.
    bool legacy = false;
    DzArchive archive;
    // Device and inode of the open file, so that it can be told apart from other paths naming the
    // same file.
    FileId id;
};

// Seeks and then reads exactly n bytes; a short read counts as a failure, the same as a failed
// seek.
bool readAt(std::FILE* f, std::uint64_t offset, std::uint8_t* to, std::size_t n)
{
    return ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0 && readSome(f, to, n) == n;
}

bool openArchive(const std::string& path, OpenArchive& a, std::string& error)
{
    a.file = openRegularFile(path, error);
    if (!a.file)
        return false;
    struct stat st {};
    if (::fstat(::fileno(a.file.get()), &st) != 0) {
        error = errnoText();
        return false;
    }
    a.size = static_cast<std::uint64_t>(st.st_size);
    a.id = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
    std::uint8_t head[kDzHeaderSize] = {};
    // Fewer than kDzHeaderSize bytes may come back; the legacy test sees only the bytes actually
    // read.
    const std::size_t got = readSome(a.file.get(), head, sizeof head);
    if (legacy::isLegacyArchive(std::span<const std::uint8_t>(head, got))) {
        a.legacy = true;
        return true;
    }
    if (got < kDzHeaderSize || head[0] != 'D' || head[1] != 'Z') {
        error = "not a dz archive";
        return false;
    }
    // The directory runs from this offset to the end of the file, so its length is the file size
    // minus the offset.
    const std::uint32_t dirOffset = dzDirectoryOffset(head);
    std::vector<std::uint8_t> directory;
    // An offset outside the header-to-end range leaves the directory empty and lets
    // parseDzDirectory judge the header; only an in-range but oversized directory is refused here.
    if (dirOffset >= kDzHeaderSize && dirOffset <= a.size && a.size - dirOffset <= kMaxDirectorySize) {
        directory.resize(static_cast<std::size_t>(a.size - dirOffset));
        if (!readAt(a.file.get(), dirOffset, directory.data(), directory.size())) {
            error = "read error";
            return false;
        }
    } else if (dirOffset >= kDzHeaderSize && dirOffset <= a.size) {
        error = "the directory is larger than any archive's";
        return false;
    }
    // The file size is passed along so the parser can check member offsets against it.
    DzParse parsed = parseDzDirectory(head, directory, a.size);
    if (!parsed.ok) {
        error = parsed.error;
        return false;
    }
    a.archive = std::move(parsed.archive);
    return true;
}

// Unpacks one data member of an open archive into sink.
bool unpackFromFile(OpenArchive& a, const DzEntry& e, const SinkFn& sink, std::string& error)
{
    // unpackMemberTo reads sequentially from the current position, so the file must be placed at
    // the entry's offset first.
    if (::fseeko(a.file.get(), static_cast<off_t>(e.offset), SEEK_SET) != 0) {
        error = errnoText();
        return false;
    }
    std::FILE* f = a.file.get();
    // The reader lambda captures the raw FILE pointer, which stays valid because OpenArchive owns
    // the file for the whole call.
    return unpackMemberTo(
        e, [f](std::uint8_t* to, std::size_t n) { return readSome(f, to, n); }, sink, error);
}

// The entries of the archive that stand on their own, each with its pak files.
std::vector<std::span<const DzEntry>> groupsOf(const DzArchive& archive)
{
    // entryGroups gives the index where each group starts; each group runs to the next start, or
    // to the end of the entry list for the last one.
    const std::vector<std::size_t> starts = entryGroups(archive);
    std::vector<std::span<const DzEntry>> groups;
    for (std::size_t g = 0; g < starts.size(); ++g) {
        // For example, starts {0, 3, 4} over six entries give the groups [0,3), [3,4) and [4,6),
        // the first being a pak with two pak files.
        const std::size_t end = g + 1 < starts.size() ? starts[g + 1] : archive.entries.size();
        groups.push_back(std::span<const DzEntry>(archive.entries).subspan(starts[g], end - starts[g]));
    }
    return groups;
}

// Unpacks an entry that stands on its own (a pak entry rebuilt from its files).
bool unpackGroup(OpenArchive& a, std::span<const DzEntry> group, const SinkFn& sink, std::string& error)
{
    // A group that is not a pak has one entry, its first; a pak passes unpackPak a callback that
    // unpacks each of its pak files from the same open file.
    if (group.front().type != MemberType::Pak)
        return unpackFromFile(a, group.front(), sink, error);
    return unpackPak(
        group, [&a](const DzEntry& e, const SinkFn& to, std::string& err) { return unpackFromFile(a, e, to, err); },
        sink, error);
}

// Packed size of a whole group, as a pak's listing shows it; the sum is clamped to 32 bits, so
// 5,000,000,000 bytes show as 0xffffffff.
std::uint32_t packedSizeOf(std::span<const DzEntry> group)
{
    std::uint64_t sum = 0;
    for (const DzEntry& e : group)
        sum += e.packedSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(sum, 0xffffffffu));
}

// Makes the folders of a member path under the current folder; a folder on the way
// that is a link or a file stops it, so nothing is ever written outside.
bool makeFolders(const std::string& path, std::string& error)
{
    std::size_t pos = 0;
    // Each prefix up to a '/' is made in turn: "a/b/c.txt" visits "a" and then "a/b". The last
    // part is made only when the path ends in '/'.
    while ((pos = path.find('/', pos)) != std::string::npos) {
        const std::string part = path.substr(0, pos++);
        struct stat st {};
        // lstat does not follow links, so a link to a folder fails S_ISDIR and stops the walk
        // instead of letting files land where the link points.
        if (::lstat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = part + " is not a folder";
                return false;
            }
            continue;
        }
        // EEXIST is tolerated because the folder may have appeared between the lstat and the
        // mkdir.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create " + part + ": " + errnoText();
            return false;
        }
    }
    return true;
}

// Unpacks one group to its member path. On a refusal because the file is already there, exists is
// set and error stays empty, which the caller relies on to choose its message.
bool writeMember(OpenArchive& a, std::span<const DzEntry> group, bool overwrite, bool& exists, std::string& error)
{
    const DzEntry& e = group.front();
    if (!makeFolders(e.name, error))
        return false;
    const bool present = ::access(e.name.c_str(), F_OK) == 0;
    if (!overwrite && present) {
        exists = true;  // checked again when the file gets its name
        return false;
    }
    // The temporary file is made in the target's own folder, "." for a name without a slash, so
    // commit never has to move data to another file system.
    const std::size_t slash = e.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : e.name.substr(0, slash);
    TempFile temp(folder + "/.dzip-XXXXXX");
    std::FILE* f = temp.stream();
    if (!f) {
        error = "cannot create a file here: " + errnoText();
        return false;
    }
    std::string writeError;
    // The sink keeps the write error apart, so that a disk failure is reported as a write error
    // rather than as whatever unpackGroup says about the stopped stream.
    const SinkFn sink = [&](std::span<const std::uint8_t> bytes) {
        if (writeAll(f, bytes))
            return true;
        writeError = errnoText();
        return false;
    };
    if (!unpackGroup(a, group, sink, error)) {
        if (!writeError.empty())
            error = "cannot write: " + writeError;
        return false;
    }
    // Flushed to disk first only when it replaces a file: a new file lost in a crash
    // costs nothing that was there before.
    if (!temp.commit(e.name, error, overwrite, &exists, present))
        return false;
    // A date of 0 means none was recorded, and the file keeps the time it was written. Otherwise
    // both access and modify times are set, and a failure here does not fail the member.
    if (e.date != 0) {
        const timespec times[2] = {{unpackDate(e.date), 0}, {unpackDate(e.date), 0}};
        ::utimensat(AT_FDCWD, e.name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

// Output to the archive's temporary file. position_ counts the bytes written since construction,
// which equals the file offset because writing starts at offset 0 and only cutBackTo moves it.
class FileOutput : public PackOutput {
public:
    explicit FileOutput(std::FILE* f) : f_(f) {}
    bool write(std::span<const std::uint8_t> bytes) override
    {
        if (!writeAll(f_, bytes))
            return false;
        position_ += bytes.size();
        return true;
    }
    std::uint64_t position() const override { return position_; }
    // The stdio buffer is flushed before seeking and truncating, so bytes still buffered are not
    // written back past the cut afterwards.
    bool cutBackTo(std::uint64_t p) override
    {
        if (std::fflush(f_) != 0 || ::fseeko(f_, static_cast<off_t>(p), SEEK_SET) != 0 ||
            ::ftruncate(::fileno(f_), static_cast<off_t>(p)) != 0)
            return false;
        position_ = p;
        return true;
    }

private:
    std::FILE* f_;
    std::uint64_t position_ = 0;
};

// Reads a whole input file from its start; rewind lets the packer make a second pass over it.
class FileInput : public PackInput {
public:
    explicit FileInput(std::FILE* f) : f_(f) {}
    std::size_t read(std::uint8_t* to, std::size_t n) override { return readSome(f_, to, n); }
    bool rewind() override { return ::fseeko(f_, 0, SEEK_SET) == 0; }

private:
    std::FILE* f_;
};

// A part of a file, read as a file of its own.
class RegionInput : public PackInput {
public:
    // Rewinds at once, so the shared file is placed at the region before the first read. Regions
    // on one file must be used one after another, not interleaved.
    RegionInput(std::FILE* f, std::uint64_t offset, std::uint64_t size) : f_(f), offset_(offset), size_(size)
    {
        rewind();
    }
    std::size_t read(std::uint8_t* to, std::size_t n) override
    {
        // Reads are clamped to what is left of the region: with size 100 and 90 bytes done, a
        // request for 64 reads 10, and after that 0 signals the end.
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - done_));
        const std::size_t got = readSome(f_, to, n);
        done_ += got;
        return got;
    }
    bool rewind() override
    {
        done_ = 0;
        return ::fseeko(f_, static_cast<off_t>(offset_), SEEK_SET) == 0;
    }

private:
    std::FILE* f_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint64_t done_ = 0;
};

// Case-insensitive match on the extension; the name must have more than 4 characters, so ".pak"
// alone does not count.
bool hasPakName(const std::string& name) { return name.size() > 4 && lowered(name.substr(name.size() - 4)) == ".pak"; }

// Packs a pak as a pak entry and its files. Nothing (and nothing written) when it
// is not a pak its files rebuild byte for byte; then it is packed as any file.
std::optional<bool> packPak(const std::string& name, std::FILE* in, const struct stat& st, FileOutput& output,
                            const Options& options, std::vector<DzEntry>& entries, std::string& error)
{
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t header[kPakHeaderSize];
    std::uint32_t dirOffset = 0;
    std::uint32_t dirLength = 0;
    // Treated as a pak only if the directory ends exactly at the end of the file and is no longer
    // than the largest directory a pak may have.
    if (!readAt(in, 0, header, sizeof header) || !pakDirectoryPlace(header, dirOffset, dirLength) ||
        dirLength > kPakMaxFiles * kPakEntrySize || static_cast<std::uint64_t>(dirOffset) + dirLength != size)
        return std::nullopt;
    std::vector<std::uint8_t> directory(dirLength);
    std::vector<PakFile> files;
    if (!readAt(in, dirOffset, directory.data(), directory.size()) || !readPakLayout(header, directory, size, files))
        return std::nullopt;
    DzEntry pak;
    pak.name = name;
    pak.type = MemberType::Pak;
    pak.originalSize = static_cast<std::uint32_t>(size);
    pak.date = packDate(st.st_mtime);
    // The pak entry holds no data of its own; its offset is where its first pak file's data
    // starts.
    pak.offset = static_cast<std::uint32_t>(output.position());
    std::vector<DzEntry> packed;
    for (const PakFile& f : files) {
        RegionInput region(in, f.offset, f.size);
        // Each pak file is packed from its own region of the input, with the pak's date.
        PackResult r = packMemberTo(f.name, region, f.size, pak.date, output, options.level);
        if (!r.ok) {
            error = f.name + ": " + r.error;
            return false;
        }
        r.entry.pak = 1;
        // packMemberTo has just written packedSize bytes, so the member begins that far back from
        // the current position.
        r.entry.offset = static_cast<std::uint32_t>(output.position() - r.entry.packedSize);
        packed.push_back(std::move(r.entry));
    }
    // The check value of the whole pak, from its parts' own.
    const std::vector<std::uint8_t> head = pakHeaderFor(packed);
    const std::vector<std::uint8_t> dir = pakDirectoryFor(packed);
    // The header and directory are rebuilt from the packed entries and must match the originals
    // byte for byte; otherwise unpacking could not give back the same pak.
    if (!std::equal(head.begin(), head.end(), header) || dir != directory) {
        error = "the pak does not rebuild as it was";
        return false;
    }
    // The CRC is computed as if the pak were its header, then every file in order, then its
    // directory, without reading any data again.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), head.data(), static_cast<uInt>(head.size()));
    for (const DzEntry& e : packed)
        crc = crc32_combine(crc, e.check ^ 0xffffffffu, static_cast<z_off_t>(e.originalSize));
    crc = crc32(crc, dir.data(), static_cast<uInt>(dir.size()));
    pak.check = static_cast<std::uint32_t>(crc) ^ 0xffffffffu;
    entries.push_back(std::move(pak));
    entries.insert(entries.end(), packed.begin(), packed.end());
    return true;
}

// What goes into an archive being written: a file to pack, or an entry of the
// archive it replaces (with its pak files), copied as it is.
struct Source {
    // An empty input marks a kept group; kept then holds its entries, with the pak files after a
    // pak, all copied unchanged.
    std::string input;  // empty for a kept entry
    std::string name;
    std::vector<DzEntry> kept;
};

// Writes an archive of the sources to archivePath through a temporary file. from
// is the archive the kept members come from. Returns 0, or 1 after a message.
int writeArchive(const std::string& archivePath, const std::vector<Source>& sources, OpenArchive* from,
                 const Options& options, std::ostream& out, std::ostream& err)
{
    // The archive is written next to itself and put in place only by commit, so a failed run
    // leaves the old archive as it was.
    TempFile temp(archivePath + ".XXXXXX");
    std::FILE* f = temp.stream();
    if (!f) {
        err << "dzip: " << printable(archivePath) << ": cannot create: " << errnoText() << "\n";
        return 1;
    }
    std::vector<char> buffer(256 * 1024);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    FileOutput output(f);
    int rc = 0;
    // The header is written as zeros and rewritten at the end, when the directory offset and the
    // entry count are known.
    bool written = output.write(std::vector<std::uint8_t>(kDzHeaderSize, 0));
    std::vector<DzEntry> entries;
    auto fail = [&](const std::string& who, const std::string& what) {
        err << "dzip: " << printable(who) << ": " << what << "\n";
        rc = 1;
    };
    for (const Source& s : sources) {
        if (!written)
            break;
        // stopAtError is checked before the next source, so the source that failed has already
        // been skipped or cut back.
        if (rc != 0 && options.stopAtError)
            return 1;
        const std::uint64_t at = output.position();
        if (s.input.empty()) {
            // Kept entries are copied as their packed bytes, not repacked, so the compression
            // level does not apply to them. Folder entries have no data and keep only their
            // directory record.
            for (DzEntry e : s.kept) {
                if (e.type != MemberType::Folder) {
                    const std::uint64_t start = output.position();
                    std::vector<std::uint8_t> piece(kCopyPiece);
                    for (std::uint64_t done = 0; written && done < e.packedSize;) {
                        const std::size_t n =
                            static_cast<std::size_t>(std::min<std::uint64_t>(e.packedSize - done, piece.size()));
                        if (!readAt(from->file.get(), e.offset + done, piece.data(), n)) {
                            fail(archivePath, "cannot read the archive");
                            return 1;
                        }
                        written = output.write(std::span<const std::uint8_t>(piece.data(), n));
                        done += n;
                    }
                    // The kept bytes now start at start, so the entry's offset is changed to its
                    // place in the new file.
                    e.offset = static_cast<std::uint32_t>(start);
                }
                entries.push_back(std::move(e));
            }
        } else {
            std::string error;
            FilePtr in = openRegularFile(s.input, error);
            struct stat st {};
            if (!in || ::fstat(::fileno(in.get()), &st) != 0) {
                fail(s.input, "cannot read: " + (error.empty() ? errnoText() : error));
                continue;
            }
            if (hasPakName(s.name)) {
                const std::size_t first = entries.size();
                // first marks where this pak's entries begin, so the group can be measured for the
                // message below.
                const std::optional<bool> pak = packPak(s.name, in.get(), st, output, options, entries, error);
                if (pak && *pak) {
                    const std::span<const DzEntry> group = std::span<const DzEntry>(entries).subspan(first);
                    // An empty pak is divided by 1 instead of 0 so that the percentage stays
                    // finite.
                    const double size = st.st_size == 0 ? 1.0 : static_cast<double>(st.st_size);
                    char note[64];
                    std::snprintf(note, sizeof note, " (%.1f%%)", 100.0 - 100.0 * packedSizeOf(group) / size);
                    out << "compressing " << printable(s.name) << note << "\n";
                    continue;
                }
                if (pak) {
                    fail(s.input, error);
                    // Everything this pak wrote since at is cut away, and written records whether
                    // the truncation itself worked.
                    written = output.cutBackTo(at);
                    continue;
                }
                // packPak read from the input, so a file that turned out not to be a pak is
                // rewound before it is packed whole.
                if (::fseeko(in.get(), 0, SEEK_SET) != 0) {
                    fail(s.input, "cannot read: " + errnoText());
                    continue;
                }
            }
            FileInput input(in.get());
            PackResult packed = packMemberTo(s.name, input, static_cast<std::uint64_t>(st.st_size),
                                             packDate(st.st_mtime), output, options.level);
            if (!packed.ok) {
                fail(s.input, packed.error);
                written = output.cutBackTo(at);
                continue;
            }
            const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
            char note[64];
            if (packed.entry.type == MemberType::Stored)
                std::snprintf(note, sizeof note, ": negative compression; storing at 0%%");
            else
                std::snprintf(note, sizeof note, " (%.1f%%)",
                              size == 0 ? 0.0 : 100.0 - 100.0 * static_cast<double>(packed.entry.packedSize) / size);
            out << "compressing " << printable(s.name) << note << "\n";
            if (!packed.warning.empty())
                err << "dzip: warning: " << printable(s.name) << ": " << packed.warning << "\n";
            packed.entry.offset = static_cast<std::uint32_t>(at);
            entries.push_back(std::move(packed.entry));
        }
        // Entry offsets and the directory offset are 32-bit, so the run stops as soon as the
        // output passes 0xffffffff bytes.
        if (output.position() > 0xffffffffull) {
            fail(archivePath, "the archive would be larger than 4 GB, which it cannot record");
            return 1;
        }
    }
    if (rc != 0 && options.stopAtError)
        return 1;
    // When every source failed and stopAtError is off, no empty archive is written; the old file,
    // if any, stays.
    if (entries.empty()) {
        fail(archivePath, "nothing to put in the archive; not written");
        return 1;
    }
    const std::uint64_t dirOffset = output.position();
    written = written && output.write(encodeDzDirectory(entries));
    // The flush pushes out the buffered directory before the seek back to offset 0, where the real
    // header replaces the zeros.
    written =
        written && std::fflush(f) == 0 && ::fseeko(f, 0, SEEK_SET) == 0 &&
        writeAll(f, encodeDzHeader(static_cast<std::uint32_t>(dirOffset), static_cast<std::uint32_t>(entries.size())));
    std::string error;
    if (!written || !temp.commit(archivePath, error)) {
        fail(archivePath, "cannot write: " + (error.empty() ? errnoText() : error));
        return 1;
    }
    // Returns 1 if any source was skipped along the way, even though the archive was written.
    return rc;
}

// The sources for the inputs, with their stored names; false (after a message)
// when the run must not go on: an input is the archive itself.
bool collectInputs(const std::vector<std::string>& inputs, const std::string& archivePath, const Options& options,
                   std::vector<Source>& sources, int& rc, std::ostream& err)
{
    FileId archiveId;
    // Every input is compared with the archive by device and inode first, so a different path
    // naming the archive is caught before any name is checked.
    const bool archiveExists = fileIdOf(archivePath, archiveId);
    for (const std::string& input : inputs) {
        FileId id;
        if (archiveExists && fileIdOf(input, id) && id == archiveId) {
            err << "dzip: " << printable(input) << ": is the archive itself; nothing was changed\n";
            rc = 1;
            return false;
        }
    }
    for (const std::string& input : inputs) {
        const std::string name = storedName(input, options.keepPaths);
        std::string problem = storableNameProblem(name);
        // Two inputs with the same stored name in any mix of case clash: "MAPS/A.BSP" and
        // "maps/a.bsp" are "given twice". Kept sources, with an empty input, are not compared
        // here.
        for (const Source& other : sources)
            if (problem.empty() && !other.input.empty() && lowered(other.name) == lowered(name))
                problem = "given twice";
        if (!problem.empty()) {
            // Names are checked before anything is written: a run with a name the
            // archive cannot carry changes nothing.
            err << "dzip: " << printable(input) << ": cannot be stored: " << problem << "\n";
            rc = 1;
            return false;
        }
        sources.push_back({input, name, {}});
    }
    return true;
}

}  // namespace

int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, const Options& options,
              std::ostream& out, std::ostream& err)
{
    // The count limit is checked before any input is looked at.
    if (inputs.empty() || inputs.size() > kDzMaxMembers) {
        err << "dzip: give between 1 and " << kDzMaxMembers << " files to pack\n";
        return 1;
    }
    int rc = 0;
    std::vector<Source> sources;
    if (!collectInputs(inputs, archivePath, options, sources, rc, err))
        return 1;
    struct stat st {};
    // Without -f, an existing dz archive (of either format) is replaced, and anything else is
    // refused. With -f, no check is made at all.
    if (!options.overwrite && ::stat(archivePath.c_str(), &st) == 0) {
        // An archive is packed anew in place (the launcher repacks a changed demo);
        // any other file is kept unless -f is given.
        OpenArchive existing;
        std::string error;
        if (!openArchive(archivePath, existing, error)) {
            err << "dzip: " << printable(archivePath)
                << " exists and is not a dz archive; will not overwrite (-f overwrites)\n";
            return 1;
        }
    }
    // No kept sources exist here, so writeArchive gets no archive to copy from.
    const int written = writeArchive(archivePath, sources, nullptr, options, out, err);
    return written != 0 ? written : rc;
}

int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err)
{
    return packFiles(inputs, archivePath, Options{}, out, err);
}

namespace {

// Opens an archive to change; false after a message.
bool openForChange(const std::string& archivePath, OpenArchive& a, std::ostream& err)
{
    std::string error;
    if (!openArchive(archivePath, a, error)) {
        err << "dzip: " << printable(archivePath) << std::string(kNotValidSuffix) << ": " << error << "\n";
        return false;
    }
    // The older format can be read, but writeArchive only writes the dz format, so changing it is
    // refused.
    if (a.legacy) {
        err << "dzip: " << printable(archivePath) << ": archives of the first format can only be listed and unpacked\n";
        return false;
    }
    return true;
}

}  // namespace

int addFiles(const std::string& archivePath, const std::vector<std::string>& inputs, const Options& options,
             std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    if (!openForChange(archivePath, a, err))
        return 1;
    int rc = 0;
    std::vector<Source> added;
    if (!collectInputs(inputs, archivePath, options, added, rc, err))
        return 1;
    std::vector<Source> sources;
    // Kept groups stay in their order and new inputs go at the end; a member given again is
    // dropped from its old place, compared without case, so it moves to the end.
    for (const std::span<const DzEntry> group : groupsOf(a.archive)) {
        const DzEntry& e = group.front();
        const bool replaced = std::any_of(added.begin(), added.end(),
                                          [&](const Source& s) { return lowered(s.name) == lowered(e.name); });
        if (!replaced)
            sources.push_back({{}, e.name, {group.begin(), group.end()}});
    }
    sources.insert(sources.end(), added.begin(), added.end());
    // The limit is checked on the merged list, because the old members count as well.
    if (sources.size() > kDzMaxMembers) {
        err << "dzip: " << printable(archivePath) << ": more than " << kDzMaxMembers << " members\n";
        return 1;
    }
    const int written = writeArchive(archivePath, sources, &a, options, out, err);
    return written != 0 ? written : rc;
}

int deleteMembers(const std::string& archivePath, const std::vector<std::string>& names, const Options& options,
                  std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    if (!openForChange(archivePath, a, err))
        return 1;
    int rc = 0;
    const std::vector<std::span<const DzEntry>> groups = groupsOf(a.archive);
    std::vector<bool> gone(groups.size(), false);
    for (const std::string& name : names) {
        // Names match without case and with '\\' read as '/', so "MAPS\\A.BSP" finds "maps/a.bsp".
        // Every group with that name is marked, not only the first.
        std::string wanted = lowered(name);
        std::replace(wanted.begin(), wanted.end(), '\\', '/');
        bool found = false;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (lowered(groups[i].front().name) == wanted) {
                gone[i] = true;
                found = true;
            }
        }
        if (!found) {
            err << "dzip: " << printable(name) << ": not in " << printable(archivePath) << "\n";
            rc = 1;
            if (options.stopAtError)
                return 1;
        }
    }
    std::vector<Source> sources;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (gone[i])
            out << "deleting " << printable(groups[i].front().name) << "\n";
        else
            sources.push_back({{}, groups[i].front().name, {groups[i].begin(), groups[i].end()}});
    }
    // When no name matched, the archive is left untouched and only the not-found status is
    // returned.
    if (std::none_of(gone.begin(), gone.end(), [](bool g) { return g; }))
        return rc;
    // Deleting every member removes the archive file instead of leaving an archive with no
    // entries.
    if (sources.empty()) {
        if (::unlink(archivePath.c_str()) != 0) {
            err << "dzip: " << printable(archivePath) << ": cannot delete: " << errnoText() << "\n";
            return 1;
        }
        return rc;
    }
    // Default options are enough, since every source is a kept group copied unchanged.
    const int written = writeArchive(archivePath, sources, &a, Options{}, out, err);
    return written != 0 ? written : rc;
}

int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    std::string error;
    const bool read = openArchive(archivePath, a, error);
    // The legacy check only applies after a successful open; on failure the not-valid line below
    // is printed.
    if (read && a.legacy)
        return legacy::listArchive(archivePath, out, err);
    if (read) {
        // A listing is read line by line: a name that would break its line is refused.
        for (const DzEntry& e : a.archive.entries) {
            // Bytes below 0x20 and 0x7f are refused, since a newline or a similar character in a
            // name would split or distort its listing line.
            if (std::any_of(e.name.begin(), e.name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
                error = "a member name holds control characters";
                break;
            }
        }
    }
    if (!read || !error.empty()) {
        // The not-valid line goes to the listing output, so a reader of the listing sees the
        // failure as well as the message on err.
        out << notValidLine(archivePath) << "\n";
        err << "dzip: " << printable(archivePath) << ": " << error << "\n";
        return 1;
    }
    std::vector<ListedMember> listed;
    for (const std::span<const DzEntry> group : groupsOf(a.archive)) {
        const DzEntry& e = group.front();
        // One line per group: a pak is listed once, with the packed size of all its files added
        // together.
        listed.push_back({e.name, e.type == MemberType::Folder, e.originalSize, packedSizeOf(group), e.date});
    }
    for (const std::string& line : listingLines(archivePath, versionText(a.archive), listed))
        out << line << "\n";
    return 0;
}

int extractArchive(const std::string& archivePath, const Options& options, std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    std::string error;
    if (!openArchive(archivePath, a, error)) {
        err << "dzip: " << printable(archivePath) << std::string(kNotValidSuffix) << ": " << error << "\n";
        return 1;
    }
    if (a.legacy)
        return legacy::extractArchive(archivePath, options.overwrite, out, err);
    out << printable(archivePath) << " created using v" << versionText(a.archive) << "\n";
    int rc = 0;
    for (const std::span<const DzEntry> group : groupsOf(a.archive)) {
        const DzEntry& e = group.front();
        if (rc != 0 && options.stopAtError)
            break;
        const bool folder = e.type == MemberType::Folder;
        // A member whose path breaks the path rules is skipped and the run goes on, unless
        // stopAtError then ends it before the next member.
        const std::string problem = memberPathProblem(e.name, folder);
        if (!problem.empty()) {
            err << "dzip: skipped member \"" << printable(e.name) << "\": " << problem << "\n";
            rc = 1;
            continue;
        }
        if (folder) {
            std::string path = e.name;
            // The trailing '/' makes makeFolders create the last part of the folder's path too.
            if (path.back() != '/')
                path += '/';
            if (!makeFolders(path, error)) {
                err << "dzip: " << printable(e.name) << ": " << error << "\n";
                rc = 1;
            }
            continue;
        }
        bool exists = false;
        error.clear();
        if (!writeMember(a, group, options.overwrite, exists, error)) {
            // exists tells "already there" apart from a real failure, whose text is in error.
            if (exists)
                err << "dzip: " << printable(e.name) << " exists; will not overwrite (-f overwrites)\n";
            else
                err << "dzip: " << printable(e.name) << ": " << error << "; not extracted\n";
            rc = 1;
            continue;
        }
        out << "extracting " << printable(e.name) << "\n";
    }
    return rc;
}

int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err)
{
    Options options;
    options.overwrite = overwrite;
    return extractArchive(archivePath, options, out, err);
}

int verifyArchive(const std::string& archivePath, std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    std::string error;
    // openForChange refuses the older format, so only dz archives can be verified.
    if (!openForChange(archivePath, a, err))
        return 1;
    out << printable(archivePath) << " created using v" << versionText(a.archive) << "\n";
    int rc = 0;
    for (const std::span<const DzEntry> group : groupsOf(a.archive)) {
        const DzEntry& e = group.front();
        if (e.type == MemberType::Folder)
            continue;
        error.clear();
        // The sink drops the bytes; unpacking still reads every member and runs its checks, which
        // alone decide ok or damaged.
        if (unpackGroup(
                a, group, [](std::span<const std::uint8_t>) { return true; }, error)) {
            out << "checking " << printable(e.name) << ": ok\n";
        } else {
            out << "checking " << printable(e.name) << ": damaged\n";
            err << "dzip: " << printable(e.name) << ": " << error << "\n";
            rc = 1;
        }
    }
    out << "\n";
    return rc;
}

int showMember(const std::string& archivePath, const std::string& name, std::ostream& out, std::ostream& err)
{
    OpenArchive a;
    if (!openForChange(archivePath, a, err))
        return 1;
    std::string wanted = lowered(name);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    std::span<const DzEntry> chosenGroup;
    const DzEntry* chosen = nullptr;
    for (const std::span<const DzEntry> group : groupsOf(a.archive)) {
        const DzEntry& e = group.front();
        if (e.type == MemberType::Folder)
            continue;
        const std::string n = lowered(e.name);
        // With no name given, the first non-folder member ending in ".txt" is shown; otherwise the
        // first whose name matches without case.
        if (wanted.empty() ? n.ends_with(".txt") : n == wanted) {
            // The pointer stays valid while a lives, since it points into a.archive.entries.
            chosen = &e;
            chosenGroup = group;
            break;
        }
    }
    if (!chosen) {
        err << "dzip: " << printable(archivePath) << ": "
            << (name.empty() ? std::string("no .txt member") : "no member " + printable(name)) << "\n";
        return 1;
    }
    std::string error;
    const bool ok = unpackGroup(
        a, chosenGroup,
        [&](std::span<const std::uint8_t> bytes) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Unpacking stops as soon as the output stream fails, and the failure is reported like
            // a damaged member.
            return static_cast<bool>(out);
        },
        error);
    out.flush();
    if (!ok) {
        err << "dzip: " << printable(chosen->name) << ": " << error << "\n";
        return 1;
    }
    return 0;
}

}  // namespace dz
