/*
 * Lists and unpacks archives of the legacy format. openArchive opens the file, checks its header
 * with parseHeader and its member table with parseTable, and keeps the file open so that
 * extraction can seek to each member's data. listArchive rejects the whole archive when any member
 * name is unfit, while extractArchive skips such members and goes on. Extraction streams each
 * member's packed bytes through MemberInflater into a TempFile in the current folder, which is
 * renamed to the member's name only after the member has fully inflated.
 */
#include "tools/dzip/legacy_archive.h"

#include "tools/dzip/dz_codec.h"
#include "tools/dzip/dz_format.h"
#include "tools/dzip/dz_listing.h"
#include "tools/dzip/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace dz::legacy {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct OpenedArchive {
    FilePtr file;
    Directory directory;
};

// Reads and checks the header and member table; the member data is not read.
std::optional<OpenedArchive> openArchive(const std::string& path, std::string& error)
{
    OpenedArchive a;
    a.file = openRegularFile(path, error);
    if (!a.file)
        return std::nullopt;
    struct stat st {};
    if (::fstat(::fileno(a.file.get()), &st) != 0 || st.st_size < 0) {
        error = errnoText();
        return std::nullopt;
    }
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t head[kHeaderSize] = {};
    // A short file leaves got below kHeaderSize, and only the bytes actually read are passed on,
    // so parseHeader sees the real length.
    const std::size_t got = std::fread(head, 1, sizeof head, a.file.get());
    const HeaderResult h = parseHeader(std::span<const std::uint8_t>(head, got), fileSize);
    if (!h.ok) {
        error = h.error;
        return std::nullopt;
    }
    // parseHeader has bounded the table by the file size and a fixed cap.
    std::vector<std::uint8_t> table(h.header.tableSize);
    // The table is cut to the bytes actually read, so a truncated archive reaches parseTable as a
    // short table.
    table.resize(std::fread(table.data(), 1, table.size(), a.file.get()));
    DirectoryResult d = parseTable(table, h.header, fileSize);
    if (!d.ok) {
        error = d.error;
        return std::nullopt;
    }
    a.directory = std::move(d.directory);
    return a;
}

// Unpacks one member into a temporary file and renames it to the member's name.
bool extractMember(std::FILE* archive, const Member& m, bool overwrite, bool& exists, std::string& error)
{
    // A relative pattern puts the temporary in the current folder, where the member is to appear,
    // so the final rename stays on one file system; each early return below deletes the temporary.
    TempFile temp(".dzip-XXXXXX");
    std::FILE* out = temp.stream();
    if (!out) {
        error = "cannot create a file here: " + errnoText();
        return false;
    }
    if (::fseeko(archive, static_cast<off_t>(m.dataOffset), SEEK_SET) != 0) {
        error = "cannot read the archive: " + errnoText();
        return false;
    }
    MemberInflater inflater(m);
    const ChunkSink sink = [out](std::span<const std::uint8_t> chunk) { return writeAll(out, chunk); };
    std::vector<std::uint8_t> buffer(kChunk);
    std::uint64_t left = m.packedSize;
    while (left > 0) {
        // At most kChunk bytes are read at a time: a packedSize of 150000 is read as 65536, 65536
        // and 18928.
        const std::size_t want = left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size();
        const std::size_t got = std::fread(buffer.data(), 1, want, archive);
        if (got != want) {
            error = "the archive ends early";
            return false;
        }
        if (!inflater.feed(std::span<const std::uint8_t>(buffer.data(), got), sink)) {
            error = inflater.error();
            return false;
        }
        left -= got;
    }
    // finish checks that the inflated stream is complete once all packed bytes have been fed.
    if (!inflater.finish()) {
        error = inflater.error();
        return false;
    }
    // overwrite decides whether an existing file may be replaced; without it, a taken name sets
    // exists.
    return temp.commit(m.name, error, overwrite, &exists);
}

}  // namespace

bool isLegacyArchive(std::span<const std::uint8_t> head)
{
    // Fewer bytes than the signature never count as a match.
    return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err)
{
    std::string error;
    std::optional<OpenedArchive> a = openArchive(archivePath, error);
    std::string problem = error;
    if (a) {
        // Names are bare file names in this format; anything else is damage.
        for (const Member& m : a->directory.members) {
            const std::string p = memberNameProblem(m.name);
            if (!p.empty()) {
                problem = "member \"" + printable(m.name) + "\": " + p;
                break;
            }
        }
    }
    // Any problem prints the not-valid line to out and the details to err, and no members are
    // listed.
    if (!problem.empty()) {
        out << notValidLine(archivePath) << "\n";
        err << "dzip: " << printable(archivePath) << ": " << problem << "\n";
        return 1;
    }
    std::vector<ListedMember> listed;
    for (const Member& m : a->directory.members)
        listed.push_back({m.name, false, m.originalSize, m.packedSize, 0});
    for (const std::string& line : listingLines(archivePath, "1.0", listed))
        out << line << "\n";
    return 0;
}

int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err)
{
    std::string error;
    std::optional<OpenedArchive> a = openArchive(archivePath, error);
    if (!a) {
        err << "dzip: " << printable(archivePath) << std::string(kNotValidSuffix) << ": " << error << "\n";
        return 1;
    }
    int rc = 0;
    for (const Member& m : a->directory.members) {
        const std::string problem = memberNameProblem(m.name);
        if (!problem.empty()) {
            err << "dzip: skipped member \"" << printable(m.name) << "\": " << problem << "\n";
            rc = 1;
            continue;
        }
        bool exists = false;
        // error is shared across members and is overwritten on each failure, so only the current
        // member's text is printed.
        if (!extractMember(a->file.get(), m, overwrite, exists, error)) {
            if (exists)
                err << "dzip: " << m.name << " exists; will not overwrite (-f overwrites)\n";
            else
                err << "dzip: " << m.name << ": " << error << "; not extracted\n";
            // A failed member sets the exit status to 1, but the remaining members are still
            // tried.
            rc = 1;
            continue;
        }
        out << "extracting " << m.name << "\n";
    }
    return rc;
}

}  // namespace dz::legacy
