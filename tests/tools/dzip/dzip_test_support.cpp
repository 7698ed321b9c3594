/*
 * Shared helpers for the dzip tests. TempFolder owns a fresh temporary directory and deletes it on
 * destruction. runDzip forks and runs the built tool in a given folder, collecting exit code,
 * output and peak resident memory. readFile, writeFile and folderEntries handle files;
 * parseListing turns the tool's listing text into names. demoLikeBytes makes seeded, compressible
 * input, and buildArchive packs it with the codec into an in-memory archive, with an optional hook
 * to falsify the member records first.
 */
#include "tests/tools/dzip/dzip_test_support.h"

#include "tools/dzip/dz_codec.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace dztest {

TempFolder::TempFolder()
{
    std::string pattern = (fs::temp_directory_path() / "dzip-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX inside the buffer, so pattern holds the created path
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(path_, ec);
}

namespace {

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    // Reads the whole file. A file that cannot be opened yields an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    const char* ws = " \t\r\n";
    const std::size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return {};
    // For example, "  ab \r" gives "ab". A string of only whitespace gives an empty one.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

RunResult runDzip(const std::vector<std::string>& args, const fs::path& cwd, long fileSizeLimit)
{
    // Output goes to files outside cwd, so the folder under test only holds what dzip made.
    TempFolder io;
    const fs::path outPath = io.path() / "out";
    const fs::path errPath = io.path() / "err";
    // argv points into argvText's strings, so argvText must stay alive and unchanged until execv.
    // The trailing nullptr ends the list as execv requires.
    std::vector<std::string> argvText{DZIP_EXE};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The child reports setup failures as exit code 126 and a failed execv as 127. These codes
        // come from the child, not from dzip.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        // A negative fileSizeLimit leaves the file size limit unchanged. Otherwise it caps what
        // the child may write, in bytes.
        if (fileSizeLimit >= 0) {
            const struct rlimit limit = {static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // wait4 both reaps the child and fills usage with that child's resource use, including its
    // peak resident set.
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    RunResult r;
    r.maxRssKb = usage.ru_maxrss;
    // A death by signal is reported as 128 plus the signal number, for example 137 for signal 9.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = slurp(outPath);
    r.err = slurp(errPath);
    // Under the sanitizer build a fault in the child exits with a code some tests
    // expect anyway; its report on stderr is what gives it away.
    if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error:") != std::string::npos)
        ADD_FAILURE() << "dzip.exe reported a memory or undefined-behaviour fault:\n" << r.err;
    return r;
}

Bytes readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const Bytes& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + p.string());
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    // Entries are sorted so that callers can compare the list directly regardless of directory
    // order.
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

ParsedListing parseListing(const std::string& text)
{
    // Lines end in LF or CR LF.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        // The piece after the final LF is kept too, so text ending in a newline yields an empty
        // last line.
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    ParsedListing r;
    // Fewer than four lines, or the tool's refusal message on the first line, yields valid ==
    // false with no names.
    if (lines.size() < 4 || lines[0].find("is not a valid dz file") != std::string::npos)
        return r;
    r.valid = true;
    // The heading line and the last two lines are skipped. With a trailing newline those two are
    // the final blank line and the empty piece after it.
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        const std::string low = lowered(lines[i]);
        // "packed:" is searched for only from column 32 on, so a name containing that text is not
        // split early.
        const std::size_t packed = low.size() > 32 ? low.find("packed:", 32) : std::string::npos;
        if (packed == std::string::npos) {
            r.malformedLine = true;
            continue;
        }
        std::string name = lines[i].substr(0, packed);
        const std::size_t size = lowered(name).find("size:");
        if (size != std::string::npos)
            name = name.substr(0, size);
        // The name is cut before "size:" if present, then trimmed and lowercased.
        r.names.push_back(lowered(trimmed(name)));
    }
    return r;
}

Bytes demoLikeBytes(std::size_t size, std::uint32_t seed)
{
    // Frames of a small header, a run of repeated entity updates and some noise:
    // compressible, but not trivially.
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size);
    std::uint32_t frame = 0;
    // Each frame is a six-byte header with the frame number, followed by 4 to 15 three-byte
    // updates. The same seed always gives the same bytes.
    while (b.size() < size) {
        const std::uint8_t header[] = {
            0x01, static_cast<std::uint8_t>(frame), static_cast<std::uint8_t>(frame >> 8), 0x00, 0x10, 0x20};
        b.insert(b.end(), std::begin(header), std::end(header));
        const int updates = 4 + static_cast<int>(rng() % 12);
        for (int u = 0; u < updates; ++u) {
            b.push_back(static_cast<std::uint8_t>(0x80 | (u & 0x3F)));
            b.push_back(static_cast<std::uint8_t>(rng() % 4));
            b.push_back(static_cast<std::uint8_t>(rng()));
        }
        ++frame;
    }
    // The last frame is cut so the result is exactly size bytes. A size of 0 gives an empty
    // result.
    b.resize(size);
    return b;
}

Bytes buildArchive(const std::vector<RawMember>& members, const std::function<void(std::vector<dz::Member>&)>& tweak)
{
    std::vector<dz::Member> recorded;
    Bytes data;
    for (const RawMember& rm : members) {
        // Each member gets its own deflater, and its packed bytes are appended straight after the
        // previous member's.
        dz::MemberDeflater deflater;
        const dz::ChunkSink sink = [&data](std::span<const std::uint8_t> chunk) {
            data.insert(data.end(), chunk.begin(), chunk.end());
            return true;
        };
        // A failure of either step throws, since no archive could be built.
        if (!deflater.feed(rm.data, sink) || !deflater.finish(sink))
            throw std::runtime_error("deflate failed");
        dz::Member m;
        m.name = rm.name;
        m.originalSize = deflater.originalSize();
        m.packedSize = deflater.packedSize();
        m.crc32 = deflater.crc32();
        recorded.push_back(m);
    }
    // The tweak runs after packing, so the data stays genuine while the records describing it may
    // lie.
    if (tweak)
        tweak(recorded);
    // The header and table come first, then every member's data in order.
    Bytes archive = dz::encodeHeaderAndTable(recorded);
    archive.insert(archive.end(), data.begin(), data.end());
    return archive;
}

}  // namespace dztest
