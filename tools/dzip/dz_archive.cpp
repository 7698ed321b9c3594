#include "tools/dzip/dz_archive.h"

#include "tools/dzip/archive_format.h"
#include "tools/dzip/archive_member.h"
#include "tools/dzip/dz_listing.h"
#include "tools/dzip/file_util.h"
#include "tools/dzip/legacy_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace dz {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The name a file is stored under: its path from the current folder when it lies
// inside it, otherwise its bare name.
std::string storedName(const std::string& input)
{
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    const fs::path full = fs::absolute(fs::path(input), ec).lexically_normal();
    if (!ec && !cwd.empty()) {
        const fs::path rel = full.lexically_relative(cwd);
        const std::string text = rel.generic_string();
        if (!rel.empty() && text != "." && text.rfind("..", 0) != 0)
            return text;
    }
    return fs::path(input).filename().string();
}

// Names that unpack under the current folder and stand unchanged in a listing line,
// which readers split at "size:" and "packed:" and trim.
std::string storableNameProblem(const std::string& name)
{
    std::string problem = memberPathProblem(name, false);
    if (!problem.empty())
        return problem;
    if (name.size() > kDzMaxNameLength)
        return "name too long";
    if (name.find(':') != std::string::npos || name.find('\\') != std::string::npos)
        return "':' or '\\' in the name";
    if (name.front() == ' ' || name.back() == ' ')
        return "spaces around the name";
    return {};
}

std::string versionText(const DzArchive& a) { return std::to_string(a.major) + "." + std::to_string(a.minor); }

// Reads an archive file; legacy is set for an archive of the first format.
bool readArchive(const std::string& path, std::vector<std::uint8_t>& bytes, bool& legacy, DzParse& parsed)
{
    std::string error;
    if (!readWholeFile(path, kMaxArchiveSize, bytes, error)) {
        parsed.error = error;
        return false;
    }
    legacy = legacy::isLegacyArchive(bytes);
    if (legacy)
        return true;
    parsed = parseDzArchive(bytes);
    return parsed.ok;
}

// Makes the folders of a member path under the current folder; a folder on the way
// that is a link or a file stops it, so nothing is ever written outside.
bool makeFolders(const std::string& path, std::string& error)
{
    std::size_t pos = 0;
    while ((pos = path.find('/', pos)) != std::string::npos) {
        const std::string part = path.substr(0, pos++);
        struct stat st {};
        if (::lstat(part.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                error = part + " is not a folder";
                return false;
            }
            continue;
        }
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create " + part + ": " + errnoText();
            return false;
        }
    }
    return true;
}

bool writeMember(const std::string& name, const std::vector<std::uint8_t>& data, std::uint32_t date, bool overwrite,
                 bool& exists, std::string& error)
{
    if (!makeFolders(name, error))
        return false;
    const std::size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash);
    TempFile temp(folder + "/.dzip-XXXXXX");
    std::FILE* f = temp.stream();
    if (!f) {
        error = "cannot create a file here: " + errnoText();
        return false;
    }
    if (!writeAll(f, data)) {
        error = "cannot write: " + errnoText();
        return false;
    }
    if (!temp.commit(name, error, overwrite, &exists))
        return false;
    if (date != 0) {
        const timespec times[2] = {{unpackDate(date), 0}, {unpackDate(date), 0}};
        ::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

}  // namespace

int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err)
{
    if (inputs.empty() || inputs.size() > kDzMaxMembers) {
        err << "dzip: give between 1 and " << kDzMaxMembers << " files to pack\n";
        return 1;
    }
    std::vector<PackedMember> members;
    std::uint64_t offset = kDzHeaderSize;
    for (const std::string& input : inputs) {
        const std::string name = storedName(input);
        const std::string problem = storableNameProblem(name);
        if (!problem.empty()) {
            err << "dzip: " << printable(input) << ": cannot be stored: " << problem << "\n";
            return 1;
        }
        for (const PackedMember& other : members) {
            if (lowered(other.entry.name) == lowered(name)) {
                err << "dzip: " << printable(name) << ": given twice\n";
                return 1;
            }
        }
        std::vector<std::uint8_t> file;
        std::string error;
        if (!readWholeFile(input, kMaxMemberSize, file, error)) {
            err << "dzip: " << printable(input) << ": cannot read: " << error << "\n";
            return 1;
        }
        struct stat st {};
        const std::uint32_t date = ::stat(input.c_str(), &st) == 0 ? packDate(st.st_mtime) : 0;
        PackedMember m = packMember(name, file, date);
        m.entry.offset = static_cast<std::uint32_t>(offset);
        offset += m.data.size();
        if (offset > kMaxArchiveSize) {
            err << "dzip: " << printable(archivePath) << ": the archive would be larger than "
                << (kMaxArchiveSize >> 20) << " MB\n";
            return 1;
        }
        const double saved = file.empty() ? 0.0 : 100.0 - 100.0 * static_cast<double>(m.data.size()) / file.size();
        char note[64];
        if (m.entry.type == MemberType::Stored)
            std::snprintf(note, sizeof note, ": negative compression; storing at 0%%");
        else
            std::snprintf(note, sizeof note, " (%.1f%%)", saved);
        out << "compressing " << printable(name) << note << "\n";
        if (!m.warning.empty())
            err << "dzip: warning: " << printable(name) << ": " << m.warning << "\n";
        members.push_back(std::move(m));
    }

    TempFile temp(archivePath + ".XXXXXX");
    std::FILE* f = temp.stream();
    if (!f) {
        err << "dzip: " << printable(archivePath) << ": cannot create: " << errnoText() << "\n";
        return 1;
    }
    std::vector<DzEntry> entries;
    bool written =
        writeAll(f, encodeDzHeader(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(members.size())));
    for (const PackedMember& m : members) {
        written = written && writeAll(f, m.data);
        entries.push_back(m.entry);
    }
    written = written && writeAll(f, encodeDzDirectory(entries));
    std::string error;
    if (!written || !temp.commit(archivePath, error)) {
        err << "dzip: " << printable(archivePath) << ": cannot write: " << (error.empty() ? errnoText() : error)
            << "\n";
        return 1;
    }
    return 0;
}

int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err)
{
    std::vector<std::uint8_t> bytes;
    bool legacy = false;
    DzParse parsed;
    const bool read = readArchive(archivePath, bytes, legacy, parsed);
    if (read && legacy)
        return legacy::listArchive(archivePath, out, err);
    if (read) {
        // A listing is read line by line: a name that would break its line is refused.
        for (const DzEntry& e : parsed.archive.entries) {
            if (std::any_of(e.name.begin(), e.name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
                parsed.error = "a member name holds control characters";
                break;
            }
        }
    }
    if (!read || !parsed.error.empty()) {
        out << notValidLine(archivePath) << "\n";
        err << "dzip: " << printable(archivePath) << ": " << parsed.error << "\n";
        return 1;
    }
    std::vector<ListedMember> listed;
    for (const DzEntry& e : parsed.archive.entries)
        listed.push_back({e.name, e.type == MemberType::Folder, e.originalSize, e.packedSize, e.date});
    for (const std::string& line : listingLines(archivePath, versionText(parsed.archive), listed))
        out << line << "\n";
    return 0;
}

int extractArchive(const std::string& archivePath, bool overwrite, std::ostream& out, std::ostream& err)
{
    std::vector<std::uint8_t> bytes;
    bool legacy = false;
    DzParse parsed;
    if (!readArchive(archivePath, bytes, legacy, parsed)) {
        err << "dzip: " << printable(archivePath) << std::string(kNotValidSuffix) << ": " << parsed.error << "\n";
        return 1;
    }
    if (legacy)
        return legacy::extractArchive(archivePath, overwrite, out, err);
    out << printable(archivePath) << " created using v" << versionText(parsed.archive) << "\n";
    int rc = 0;
    for (const DzEntry& e : parsed.archive.entries) {
        const bool folder = e.type == MemberType::Folder;
        const std::string problem = memberPathProblem(e.name, folder);
        if (!problem.empty()) {
            err << "dzip: skipped member \"" << printable(e.name) << "\": " << problem << "\n";
            rc = 1;
            continue;
        }
        std::string error;
        if (folder) {
            std::string path = e.name;
            if (path.back() != '/')
                path += '/';
            if (!makeFolders(path, error)) {
                err << "dzip: " << printable(e.name) << ": " << error << "\n";
                rc = 1;
            }
            continue;
        }
        UnpackResult u = unpackMember(bytes, e);
        if (!u.ok) {
            err << "dzip: " << printable(e.name) << ": " << u.error << "; not extracted\n";
            rc = 1;
            continue;
        }
        bool exists = false;
        if (!writeMember(e.name, u.data, e.date, overwrite, exists, error)) {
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

}  // namespace dz
