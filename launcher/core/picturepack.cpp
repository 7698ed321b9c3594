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
    PackedPicture picture;
    const auto pack = platform::readFile(packPath, kMaxPackBytes);
    if (!pack) {
        picture.result = platform::exists(packPath) ? EIO : ENOENT;
        return picture;
    }
    platform::ByteReader header(*pack);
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
    const auto fileSize = static_cast<std::int64_t>(pack->size());
    if (!header.ok() || pack->size() < kHeaderBytes || length <= 0 || position < 1 || position - 1 > fileSize ||
        length > fileSize - (position - 1)) {
        picture.result = EINVAL;
        return picture;
    }
    picture.bytes = pack->substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(length));
    picture.result = kSuccess;
    return picture;
}

}  // namespace ost
