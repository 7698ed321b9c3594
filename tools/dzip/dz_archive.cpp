#include "tools/dzip/dz_archive.h"

#include "tools/dzip/dz_codec.h"
#include "tools/dzip/dz_format.h"
#include "tools/dzip/dz_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace dz {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string errnoText() { return std::strerror(errno); }

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Opens a regular file for reading; a folder, device or pipe is refused without
// blocking on it.
FilePtr openRegularFile(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errnoText();
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        error = errnoText();
        ::close(fd);
        return nullptr;
    }
    return FilePtr(f);
}

// A temporary file that is removed unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(std::string pattern) : path_(std::move(pattern)) { fd_ = ::mkstemp(path_.data()); }
    ~TempFile()
    {
        if (file_)
            std::fclose(file_);
        else if (fd_ >= 0)
            ::close(fd_);
        if (!committed_ && fd_ >= 0)
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::FILE* stream()
    {
        if (!file_ && fd_ >= 0)
            file_ = ::fdopen(fd_, "wb");
        return file_;
    }
    // Gives the file normal permissions, flushes it to disk and renames it.
    bool commit(const std::string& target, std::string& error)
    {
        if (std::fflush(file_) != 0 || ::fchmod(fd_, 0666 & ~currentUmask()) != 0 || ::fsync(fd_) != 0) {
            error = errnoText();
            return false;
        }
        const int rc = std::fclose(file_);
        file_ = nullptr;
        fd_ = -1;
        if (rc != 0) {
            error = errnoText();
            ::unlink(path_.c_str());
            return false;
        }
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            error = errnoText();
            ::unlink(path_.c_str());
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

std::string bareName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool writeAll(std::FILE* f, std::span<const std::uint8_t> bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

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
    const std::size_t got = std::fread(head, 1, sizeof head, a.file.get());
    const HeaderResult h = parseHeader(std::span<const std::uint8_t>(head, got), fileSize);
    if (!h.ok) {
        error = h.error;
        return std::nullopt;
    }
    // parseHeader has bounded the table by the file size and a fixed cap.
    std::vector<std::uint8_t> table(h.header.tableSize);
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
bool extractMember(std::FILE* archive, const Member& m, std::string& error)
{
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
    if (!inflater.finish()) {
        error = inflater.error();
        return false;
    }
    return temp.commit(m.name, error);
}

}  // namespace

int packFiles(const std::vector<std::string>& inputs, const std::string& archivePath, std::ostream& out,
              std::ostream& err)
{
    if (inputs.empty() || inputs.size() > kMaxMembers) {
        err << "dzip: give between 1 and " << kMaxMembers << " files to pack\n";
        return 1;
    }
    std::vector<std::string> names;
    for (const std::string& input : inputs) {
        const std::string name = bareName(input);
        const std::string problem = memberNameProblem(name);
        if (!problem.empty()) {
            err << "dzip: " << printable(input) << ": cannot be stored: " << problem << "\n";
            return 1;
        }
        for (const std::string& other : names) {
            if (sameName(name, other)) {
                err << "dzip: " << printable(name) << ": given twice\n";
                return 1;
            }
        }
        names.push_back(name);
    }

    TempFile temp(archivePath + ".XXXXXX");
    std::FILE* f = temp.stream();
    if (!f) {
        err << "dzip: " << printable(archivePath) << ": cannot create: " << errnoText() << "\n";
        return 1;
    }
    // Room for the header and table, written once the sizes and CRCs are known.
    const std::vector<std::uint8_t> placeholder(headerAndTableSize(names), 0);
    if (!writeAll(f, placeholder)) {
        err << "dzip: " << printable(archivePath) << ": cannot write: " << errnoText() << "\n";
        return 1;
    }
    const ChunkSink sink = [f](std::span<const std::uint8_t> chunk) { return writeAll(f, chunk); };

    std::vector<Member> members;
    std::vector<std::uint8_t> buffer(kChunk);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::string error;
        FilePtr in = openRegularFile(inputs[i], error);
        if (!in) {
            err << "dzip: " << printable(inputs[i]) << ": cannot open: " << error << "\n";
            return 1;
        }
        MemberDeflater deflater;
        for (;;) {
            const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
            if (got > 0 && !deflater.feed(std::span<const std::uint8_t>(buffer.data(), got), sink)) {
                err << "dzip: " << printable(archivePath) << ": " << deflater.error() << "\n";
                return 1;
            }
            if (got < buffer.size())
                break;
        }
        if (std::ferror(in.get())) {
            err << "dzip: " << printable(inputs[i]) << ": read error\n";
            return 1;
        }
        if (!deflater.finish(sink)) {
            err << "dzip: " << printable(archivePath) << ": " << deflater.error() << "\n";
            return 1;
        }
        Member m;
        m.name = names[i];
        m.originalSize = deflater.originalSize();
        m.packedSize = deflater.packedSize();
        m.crc32 = deflater.crc32();
        members.push_back(std::move(m));
    }

    const std::vector<std::uint8_t> head = encodeHeaderAndTable(members);
    std::string error;
    if (::fseeko(f, 0, SEEK_SET) != 0 || !writeAll(f, head) || !temp.commit(archivePath, error)) {
        err << "dzip: " << printable(archivePath) << ": cannot write: " << (error.empty() ? errnoText() : error)
            << "\n";
        return 1;
    }
    for (const Member& m : members)
        out << "packed " << m.name << ": " << m.originalSize << " -> " << m.packedSize << " bytes\n";
    return 0;
}

int listArchive(const std::string& archivePath, std::ostream& out, std::ostream& err, bool finalLineEnd)
{
    const char* lineEnd = "\r\n";
    std::string error;
    std::optional<OpenedArchive> a = openArchive(archivePath, error);
    std::string problem = error;
    if (a) {
        // An archive this program did not make could name a member "../x"; a
        // listing is trusted to name files in one folder, so such an archive is refused.
        for (const Member& m : a->directory.members) {
            const std::string p = memberNameProblem(m.name);
            if (!p.empty()) {
                problem = "member \"" + printable(m.name) + "\": " + p;
                break;
            }
        }
    }
    if (!problem.empty()) {
        out << notValidLine(archivePath) << (finalLineEnd ? lineEnd : "");
        err << "dzip: " << printable(archivePath) << ": " << problem << "\n";
        return 1;
    }
    const std::vector<std::string> lines = listingLines(archivePath, a->directory);
    for (std::size_t i = 0; i < lines.size(); ++i)
        out << lines[i] << (i + 1 < lines.size() || finalLineEnd ? lineEnd : "");
    return 0;
}

int extractArchive(const std::string& archivePath, std::ostream& out, std::ostream& err)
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
        if (!extractMember(a->file.get(), m, error)) {
            err << "dzip: " << m.name << ": " << error << "; not extracted\n";
            rc = 1;
            continue;
        }
        out << "extracted " << m.name << " (" << m.originalSize << " bytes)\n";
    }
    return rc;
}

}  // namespace dz
