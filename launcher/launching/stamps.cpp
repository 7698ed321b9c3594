#include "launcher/launching/stamps.h"

#include "launcher/core/fileops.h"
#include "launcher/core/paths.h"
#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace ost {

namespace {

constexpr std::size_t kTextField = 200;
// Only the first record counts; anything this large is no stamp at all.
constexpr std::size_t kMaxStampFile = 64 * 1024;

struct FileFacts {
    double modified = 0.0;
    std::int32_t size = 0;
};

std::optional<FileFacts> FactsOf(std::string_view path)
{
    const auto modified = platform::modificationTime(path);
    const auto size = platform::fileSize(path);
    if (!modified || !size)
        return std::nullopt;
    // The record keeps a signed 32-bit size, as the stamps have always stored it.
    return FileFacts{*modified, static_cast<std::int32_t>(static_cast<std::uint32_t>(*size))};
}

}  // namespace

std::string EncodeStamp(const StampRecord& stamp)
{
    platform::ByteWriter out(kStampSize);
    out.seek(kTextField);
    out.f64(stamp.demoTime);
    out.f64(stamp.archiveTime);
    out.i32(stamp.demoSize);
    out.i32(stamp.archiveSize);
    return out.take();
}

std::optional<StampRecord> DecodeStamp(std::string_view bytes)
{
    if (bytes.size() < kStampSize)
        return std::nullopt;
    platform::ByteReader in(bytes);
    in.seek(kTextField);
    StampRecord stamp;
    stamp.demoTime = in.f64();
    stamp.archiveTime = in.f64();
    stamp.demoSize = in.i32();
    stamp.archiveSize = in.i32();
    if (!in.ok())
        return std::nullopt;
    return stamp;
}

std::string StampPath(std::string_view demoPath, std::string_view stampFolder)
{
    return PathWithSlash(stampFolder) + StripExtension(FileNameOf(demoPath), false) + ".stmp";
}

bool IsStampCurrent(std::string_view demoPath, std::string_view archivePath, std::string_view stampFolder)
{
    const std::string stampPath = StampPath(demoPath, stampFolder);
    if (!DetectIfAFileExistsTrueFalseAbs(stampPath) || !DetectIfAFileExistsTrueFalseAbs(archivePath))
        return false;
    if (!DetectIfAFileExistsTrueFalseAbs(demoPath))
        return true;  // nothing to pack

    const auto bytes = platform::readFile(stampPath, kMaxStampFile);
    if (!bytes)
        return false;
    const auto stamp = DecodeStamp(*bytes);
    const auto demo = FactsOf(demoPath);
    const auto archive = FactsOf(archivePath);
    if (!stamp || !demo || !archive)
        return false;
    return stamp->demoTime == demo->modified && stamp->archiveTime == archive->modified &&
           stamp->demoSize == demo->size && stamp->archiveSize == archive->size && stamp->demoSize > 0 &&
           stamp->archiveSize > 0 && demo->size > 0 && archive->size > 0;
}

bool WriteStamp(std::string_view demoPath, std::string_view archivePath, std::string_view stampFolder)
{
    const auto demo = FactsOf(demoPath);
    const auto archive = FactsOf(archivePath);
    if (!demo || !archive)
        return false;
    StringToFile(EncodeStamp({demo->modified, archive->modified, demo->size, archive->size}),
                 StampPath(demoPath, stampFolder));  // a stamp that cannot be written just means packing again
    return true;
}

}  // namespace ost
