#include "launcher/core/fileops.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "launcher/core/dialogs.h"
#include "launcher/core/paths.h"
#include "launcher/core/text.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace ost {

namespace {

// Whole-file reads are for texts, logs and packs; anything larger is treated as unreadable.
constexpr std::size_t kMaxWholeFile = 256u * 1024u * 1024u;

std::mt19937& Random()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

}  // namespace

int CopyFileReturnErrorCodeOnFailure(std::string_view source, std::string_view target)
{
    return platform::copyFile(source, target);
}

bool DetectIfAFileExistsTrueFalseAbs(std::string_view path)
{
    if (path == "/")
        return true;
    return platform::exists(path);
}

int KillFileWithoutErrorIfNotExistTermOnFailureAbs(std::string_view path) { return platform::removeFile(path); }

int MakeDirIfDoesNotExistReturnErrorCodeAbs(std::string_view path) { return platform::makeDir(path); }

int RenameFile(std::string_view oldPath, std::string_view newPath) { return platform::renameFile(oldPath, newPath); }

std::string StringFromFile(std::string_view path)
{
    auto bytes = platform::readFile(path, kMaxWholeFile);
    return bytes ? std::move(*bytes) : std::string();
}

int StringToFile(std::string_view text, std::string_view path)
{
    const int killed = KillFileWithoutErrorIfNotExistTermOnFailureAbs(path);
    if (killed != kSuccess)
        return killed;
    return platform::writeFile(path, text);
}

int SetCHDriveCHDir(std::string_view path) { return platform::changeDirectory(path); }

void AppendLineToFile(std::string_view path, std::string_view text)
{
    std::string line(text);
    line.append(kCrLf);
    platform::appendFile(path, line);
}

bool IsReadOnly(std::string_view path) { return platform::exists(path) && platform::isReadOnly(path); }

bool SetReadOnly(std::string_view path) { return platform::setReadOnly(path, true) == platform::kSuccess; }

bool ClearAttributes(std::string_view path) { return platform::setReadOnly(path, false) == platform::kSuccess; }

void CopyFilesBetweenFolders(std::string_view sourceFolder, std::string_view targetFolder,
                             const std::vector<std::string>& names)
{
    const std::string from = PathWithSlash(sourceFolder);
    const std::string to = PathWithSlash(targetFolder);
    for (const auto& name : names)
        if (platform::isRegularFile(from + name))
            CopyFileReturnErrorCodeOnFailure(from + name, to + name);
}

std::string UniqueFileName(std::string_view path)
{
    const std::string base = StripExtension(path, false);
    // The extension is whatever StripExtension removed: a name without a dot has none.
    const std::string extension = LowerText(path).substr(base.size());
    for (int n = 0; n <= 99999; ++n) {
        const std::string candidate = base + (n == 0 ? std::string() : std::to_string(n)) + extension;
        if (!DetectIfAFileExistsTrueFalseAbs(candidate))
            return candidate;
    }
    return {};
}

std::string UniqueTempFileName(std::string_view extension)
{
    const std::string folder = platform::temporaryFolder();
    std::uniform_int_distribution<int> draw(1, 99999999);
    while (true) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%08d", draw(Random()));
        std::string candidate = folder + digits;
        candidate.append(extension);
        if (!platform::exists(candidate))
            return candidate;
    }
}

void SeedRandomFromClock()
{
    Random().seed(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
}

std::uint16_t Crc16OfFile(std::string_view path)
{
    // The CRC of StringFromFile's bytes, read in pieces through one buffer: the libraries
    // signed at start are megabytes, never held whole. A file cut short in place while it
    // is read gives the CRC of the bytes read up to its new end. A file that cannot be
    // read whole counts as empty.
    constexpr std::size_t kPieceBytes = std::size_t{256} << 10;
    std::uint16_t crc = kCrc16Initial;
    if (!platform::readFileInPieces(
            path, kMaxWholeFile, [&crc](std::string_view piece) { crc = Crc16Update(crc, piece); }, kPieceBytes))
        return Crc16OfText({});
    return crc;
}

namespace {

std::string SignatureText(double modified, std::uint16_t crc, std::string_view path)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(crc));
    return platform::formatOleDate(modified, "yyyymmdd") + "-" + hex + ": " +
           std::to_string(platform::fileSize(path).value_or(0));
}

}  // namespace

std::string FileSignature(std::string_view path)
{
    if (!platform::exists(path))
        return {};
    const double modified = platform::modificationTime(path).value_or(0.0);
    return SignatureText(modified, Crc16OfFile(path), path);
}

std::string FileSignatureWithCrc(std::string_view path, std::uint16_t crc)
{
    if (!platform::exists(path))
        return {};
    return SignatureText(platform::modificationTime(path).value_or(0.0), crc, path);
}

int RunProgramAndWait(Dialogs& dialogs, const std::vector<std::string>& argv, std::string_view workingFolder,
                      std::string_view stdoutPath, int* exitCode)
{
    if (exitCode)
        *exitCode = -1;
    platform::ProcessOptions options;
    options.workingFolder = std::string(workingFolder);
    options.stdoutPath = std::string(stdoutPath);
    options.detached = false;
    const auto started = platform::startProcess(argv, options);
    if (!started.ok())
        return started.error != 0 ? started.error : ENOENT;
    // Keep the windows alive while the program works; a short sleep per pass keeps the
    // wait from burning a core.
    while (platform::isProcessRunning(started.pid)) {
        dialogs.processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (exitCode)
        *exitCode = platform::exitCodeOf(started.pid).value_or(-1);
    return kSuccess;
}

bool IsProcessRunning(int pid) { return platform::isProcessRunning(pid); }

int OpenWithShell(std::string_view target) { return platform::openWithShell(target); }

}  // namespace ost
