#include "assets/picture_pack.h"

#include "platform/byte_stream.h"

#include <limits>

namespace ost {

PackResult buildPicturePack(const std::vector<std::vector<std::uint8_t>>& pictures)
{
    PackResult r;
    if (pictures.size() > static_cast<std::size_t>(kPackMaxPictures)) {
        r.error = "a picture pack holds at most 999 pictures";
        return r;
    }
    std::vector<std::int32_t> header(kPackHeaderInts, 0);
    header[0] = static_cast<std::int32_t>(pictures.size());
    std::uint64_t offset = kPackHeaderSize;  // 0-based position of the next picture
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::uint64_t length = pictures[i].size();
        if (offset + length > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            r.error = "picture pack larger than 2 GiB";
            return r;
        }
        header[1 + i] = static_cast<std::int32_t>(length);
        header[1001 + i] = static_cast<std::int32_t>(offset + 1);
        offset += length;
    }
    platform::ByteWriter out;
    for (std::int32_t v : header)
        out.i32(v);
    for (const auto& p : pictures)
        out.bytes(p);
    r.bytes = platform::byteVector(out.bytes());
    r.ok = true;
    return r;
}

}  // namespace ost
