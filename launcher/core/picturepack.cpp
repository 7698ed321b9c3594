#include "launcher/core/picturepack.h"

#include <cerrno>
#include <cstdint>

#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace ost {

namespace {

constexpr std::size_t kHeaderBytes = 8000;
constexpr std::int32_t kMaxPictures = 999;
constexpr std::size_t kMaxPackBytes = 256u * 1024u * 1024u;

}  // namespace

PackedPicture LoadPackedPicture(Dialogs& dialogs, std::string_view packPath, int index)
{
    // The header, then the one picture's bytes: the pack is megabytes, a picture a few KB.
    PackedPicture picture;
    const auto size = platform::fileSize(packPath);
    const auto head = size && static_cast<std::uint64_t>(*size) <= kMaxPackBytes
                          ? platform::readFileRange(packPath, 0, kHeaderBytes)
                          : std::nullopt;
    if (!head) {
        picture.result = platform::exists(packPath) ? EIO : ENOENT;
        return picture;
    }
    platform::ByteReader header(*head);
    std::int32_t count = header.i32();
    if (!header.ok() || count < 0 || count > kMaxPictures)
        count = 0;  // no trustworthy count
    if (index < 0 || index > count - 1) {
        dialogs.plainMessage("Invalid image position");
        picture.result = 0;
        return picture;
    }
    header.seek(4 * (static_cast<std::size_t>(index) + 1));
    const std::int64_t length = header.i32();
    header.seek(4 * (1000 + static_cast<std::size_t>(index) + 1));
    const std::int64_t position = header.i32();
    const std::int64_t fileSize = *size;
    if (!header.ok() || head->size() < kHeaderBytes || length <= 0 || position < 1 || position - 1 > fileSize ||
        length > fileSize - (position - 1)) {
        picture.result = EINVAL;
        return picture;
    }
    auto bytes =
        platform::readFileRange(packPath, static_cast<std::uint64_t>(position - 1), static_cast<std::size_t>(length));
    if (!bytes || bytes->size() != static_cast<std::size_t>(length)) {
        picture.result = EIO;  // the pack changed or failed while it was read
        return picture;
    }
    picture.bytes = std::move(*bytes);
    picture.result = kSuccess;
    return picture;
}

}  // namespace ost
