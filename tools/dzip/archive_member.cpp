#include "tools/dzip/archive_member.h"

#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

namespace dz {

namespace {

// Inflates one zlib stream, producing exactly `expected` bytes.
bool inflateExactly(std::span<const std::uint8_t> packed, std::size_t expected, std::vector<std::uint8_t>& out,
                    std::string& error)
{
    out.assign(expected, 0);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "cannot start inflating";
        return false;
    }
    std::size_t inDone = 0;
    std::size_t outDone = 0;
    int rc = Z_OK;
    std::uint8_t spare = 0;
    while (rc == Z_OK) {
        const std::size_t inChunk = std::min<std::size_t>(packed.size() - inDone, 1u << 20);
        z.next_in = const_cast<Bytef*>(packed.data() + inDone);
        z.avail_in = static_cast<uInt>(inChunk);
        // Past the expected size, one spare byte shows whether the stream wants more.
        const bool full = outDone == expected;
        z.next_out = full ? &spare : out.data() + outDone;
        z.avail_out = full ? 1u : static_cast<uInt>(std::min<std::size_t>(expected - outDone, 1u << 20));
        const uInt availOut = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        inDone += inChunk - z.avail_in;
        const std::size_t produced = availOut - z.avail_out;
        if (full && produced > 0) {
            rc = Z_DATA_ERROR;
            error = "the packed data holds more than its recorded size";
            break;
        }
        outDone += produced;
        if (rc == Z_BUF_ERROR && inDone == packed.size()) {
            error = "the packed data ends early";
            break;
        }
        if (rc == Z_BUF_ERROR)
            rc = Z_OK;  // room or input ran out for this round only
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        if (error.empty())
            error = "the packed data is damaged";
        return false;
    }
    if (outDone != expected) {
        error = "the packed data holds less than its recorded size";
        return false;
    }
    return true;
}

std::vector<std::uint8_t> deflateAll(std::span<const std::uint8_t> data)
{
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bool hasDemoName(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".dem";
}

}  // namespace

UnpackResult unpackMember(std::span<const std::uint8_t> archive, const DzEntry& e)
{
    UnpackResult r;
    // parseDzArchive placed the data inside the archive.
    const auto packed = archive.subspan(e.offset, e.packedSize);
    if (e.type == MemberType::Stored) {
        r.data.assign(packed.begin(), packed.end());
    } else if (e.type == MemberType::Demo || e.type == MemberType::ExtDemo) {
        std::vector<std::uint8_t> encoded;
        if (!inflateExactly(packed, e.inflatedSize, encoded, r.error))
            return r;
        demo::DecodeResult d = demo::decodeDemo(encoded, e.originalSize);
        if (!d.ok) {
            r.error = d.error;
            return r;
        }
        r.data = std::move(d.demo);
    } else if (!inflateExactly(packed, e.originalSize, r.data, r.error)) {
        return r;
    }
    if (r.data.size() != e.originalSize) {
        r.error = "unpacks to " + std::to_string(r.data.size()) + " bytes, not the recorded " +
                  std::to_string(e.originalSize);
        r.data.clear();
        return r;
    }
    if (checkValue(r.data) != e.check) {
        r.error = "check value mismatch: the archive is damaged";
        r.data.clear();
        return r;
    }
    r.ok = true;
    return r;
}

PackedMember packMember(std::string name, std::span<const std::uint8_t> file, std::uint32_t date)
{
    PackedMember m;
    m.entry.name = std::move(name);
    m.entry.originalSize = static_cast<std::uint32_t>(file.size());
    m.entry.check = checkValue(file);
    m.entry.date = date;
    std::optional<std::vector<std::uint8_t>> encoded;
    std::size_t keptFrom = file.size();
    if (hasDemoName(m.entry.name))
        encoded = demo::encodeDemo(file, &keptFrom);
    if (encoded && keptFrom < file.size())
        m.warning = "messages not understood from byte " + std::to_string(keptFrom) +
                    " on; the demo is kept as it is from there";
    if (encoded) {
        m.entry.type = MemberType::Demo;
        m.entry.inflatedSize = static_cast<std::uint32_t>(encoded->size());
        m.data = deflateAll(*encoded);
    } else {
        m.entry.type = MemberType::Ordinary;
        m.entry.inflatedSize = static_cast<std::uint32_t>(file.size());
        m.data = deflateAll(file);
    }
    if (m.data.size() > file.size()) {
        m.entry.type = MemberType::Stored;
        m.entry.inflatedSize = static_cast<std::uint32_t>(file.size());
        m.data.assign(file.begin(), file.end());
    }
    m.entry.packedSize = static_cast<std::uint32_t>(m.data.size());
    return m;
}

}  // namespace dz
