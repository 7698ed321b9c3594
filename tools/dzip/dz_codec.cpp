/*
 * Streams one member's bytes through zlib raw deflate or raw inflate, writing into a 64 KiB stack
 * buffer and handing each filled part to a caller's sink, while keeping the CRC-32 and byte counts
 * alongside. A MemberDeflater is fed original bytes any number of times and then finished once;
 * after that its sizes and CRC describe the packed stream it emitted. A MemberInflater is built
 * from a parsed Member, fed that member's packed bytes, then finished to compare the stream end,
 * the produced size and the CRC with the record. checkArchive runs the format parsers over an
 * in-memory archive and then one inflater per member.
 */
#include "tools/dzip/dz_codec.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace dz {

namespace {

// Size of the output buffer for each deflate or inflate call, so every sink call receives at most
// 64 KiB.
constexpr std::size_t kChunk = 64 * 1024;
// zlib counts in 32-bit units; larger spans are fed in pieces of this size.
constexpr std::size_t kMaxFeed = 1 << 30;

// Extends a running CRC-32 by calling crc32 on slices of at most kMaxFeed bytes, so the uInt
// length is never truncated; an empty span returns crc unchanged.
std::uint32_t crcUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    uLong c = crc;
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), kMaxFeed);
        c = ::crc32(c, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<std::uint32_t>(c);
}

}  // namespace

// The ready flag records whether zlib's init succeeded, so the destructor ends only a stream that
// was started.
struct MemberDeflater::Stream {
    z_stream s{};
    bool ready = false;
};

MemberDeflater::MemberDeflater() : z_(std::make_unique<Stream>())
{
    // Raw deflate: the archive keeps its own CRC-32, so zlib's wrapper is redundant.
    z_->ready = deflateInit2(&z_->s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK;
    // After a failed init, feed and finish return false without touching the z_stream.
    if (!z_->ready)
        error_ = "cannot start the compressor";
}

MemberDeflater::~MemberDeflater()
{
    if (z_->ready)
        deflateEnd(&z_->s);
}

// Calls deflate repeatedly with the whole buffer free, adds each output's length to packedSize_
// and passes it to the sink. Under Z_FINISH, 100 KiB of pending output takes two passes: 64 KiB
// with the buffer full, then 36 KiB with Z_STREAM_END.
bool MemberDeflater::run(int flush, const ChunkSink& sink)
{
    std::array<std::uint8_t, kChunk> out;
    for (;;) {
        z_->s.next_out = out.data();
        z_->s.avail_out = static_cast<uInt>(out.size());
        const int rc = deflate(&z_->s, flush);
        if (rc == Z_STREAM_ERROR) {
            error_ = "compressor failed";
            return false;
        }
        const std::size_t n = out.size() - z_->s.avail_out;
        if (n > 0) {
            packedSize_ += n;
            if (!sink(std::span<const std::uint8_t>(out.data(), n))) {
                error_ = "cannot write the archive";
                return false;
            }
        }
        // Without Z_FINISH, free space left in the buffer means deflate has taken all the input it
        // can. With Z_FINISH, only Z_STREAM_END ends the loop, because a full buffer can leave
        // trailing output behind.
        if (flush == Z_FINISH ? rc == Z_STREAM_END : z_->s.avail_out != 0)
            return true;
    }
}

// The CRC and original size cover the whole span before any compression. zlib gets at most
// kMaxFeed bytes at a time, and run drains each slice before the next. The const_cast only
// satisfies z_stream's non-const next_in.
bool MemberDeflater::feed(std::span<const std::uint8_t> original, const ChunkSink& sink)
{
    if (!z_->ready)
        return false;
    crc_ = crcUpdate(crc_, original);
    originalSize_ += original.size();
    while (!original.empty()) {
        const std::size_t n = std::min(original.size(), kMaxFeed);
        z_->s.next_in = const_cast<Bytef*>(original.data());
        z_->s.avail_in = static_cast<uInt>(n);
        if (!run(Z_NO_FLUSH, sink))
            return false;
        original = original.subspan(n);
    }
    return true;
}

// With no input left, Z_FINISH flushes what deflate still holds and ends the stream; after success
// packedSize_ is the full packed length.
bool MemberDeflater::finish(const ChunkSink& sink)
{
    if (!z_->ready)
        return false;
    z_->s.next_in = nullptr;
    z_->s.avail_in = 0;
    return run(Z_FINISH, sink);
}

struct MemberInflater::Stream {
    z_stream s{};
    bool ready = false;
};

// Uses -15, raw inflate, to match the deflater. The copied member supplies the originalSize and
// crc32 that feed and finish check against.
MemberInflater::MemberInflater(const Member& member) : z_(std::make_unique<Stream>()), member_(member)
{
    z_->ready = inflateInit2(&z_->s, -15) == Z_OK;
    if (!z_->ready)
        error_ = "cannot start the decompressor";
}

MemberInflater::~MemberInflater()
{
    if (z_->ready)
        inflateEnd(&z_->s);
}

// Only the first message is kept, so the root cause survives later failures; it returns false so
// callers can write return fail(...).
bool MemberInflater::fail(std::string message)
{
    if (error_.empty())
        error_ = std::move(message);
    return false;
}

// The inner loop continues while input remains or the buffer came back full, because further
// output may be pending. Once error_ is set, every later call returns false at once.
bool MemberInflater::feed(std::span<const std::uint8_t> packed, const ChunkSink& sink)
{
    if (!z_->ready || !error_.empty())
        return false;
    std::array<std::uint8_t, kChunk> out;
    while (!packed.empty()) {
        if (ended_)
            return fail("data continues after the end of the packed stream");
        const std::size_t n = std::min(packed.size(), kMaxFeed);
        z_->s.next_in = const_cast<Bytef*>(packed.data());
        z_->s.avail_in = static_cast<uInt>(n);
        do {
            z_->s.next_out = out.data();
            z_->s.avail_out = static_cast<uInt>(out.size());
            const int rc = inflate(&z_->s, Z_NO_FLUSH);
            // Z_BUF_ERROR means no progress was possible with these buffers, not damage; the check
            // at the end of the loop handles it.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return fail("packed data is damaged");
            const std::size_t made = out.size() - z_->s.avail_out;
            // produced_ never exceeds originalSize, so this subtraction cannot wrap. With
            // originalSize 100, 40 already produced and 70 made, the member fails before those
            // bytes reach the sink.
            if (made > member_.originalSize - produced_)
                return fail("unpacks to more than its recorded size");
            produced_ += made;
            const std::span<const std::uint8_t> chunk(out.data(), made);
            crc_ = crcUpdate(crc_, chunk);
            if (made > 0 && !sink(chunk))
                return fail("cannot write the unpacked data");
            if (rc == Z_STREAM_END) {
                ended_ = true;
                // Bytes left after the deflate end would lie inside this member's packed span, so
                // they are refused here; at the top of the loop they are refused in a later call.
                if (z_->s.avail_in != 0)
                    return fail("data continues after the end of the packed stream");
                break;
            }
            // No output and Z_BUF_ERROR: zlib needs the next slice or the next feed call.
            if (rc == Z_BUF_ERROR && made == 0)
                break;  // needs more input
        } while (z_->s.avail_in != 0 || z_->s.avail_out == 0);
        packed = packed.subspan(n);
    }
    return true;
}

// Checking the stream end first makes a cut-off stream report "ends early" rather than a size or
// CRC mismatch.
bool MemberInflater::finish()
{
    if (!error_.empty())
        return false;
    if (!ended_)
        return fail("packed data ends early");
    if (produced_ != member_.originalSize)
        return fail("unpacks to fewer bytes than recorded");
    if (crc_ != member_.crc32)
        return fail("CRC mismatch");
    return true;
}

std::string checkArchive(std::span<const std::uint8_t> archive)
{
    const HeaderResult head = parseHeader(archive, archive.size());
    if (!head.ok)
        return head.error;
    // The table span is clamped to the bytes present. parseHeader has already refused archives
    // shorter than kHeaderSize, so the subtraction holds, and parseTable reports any shortfall as
    // truncated.
    const auto table =
        archive.subspan(kHeaderSize, std::min<std::size_t>(head.header.tableSize, archive.size() - kHeaderSize));
    const DirectoryResult dir = parseTable(table, head.header, archive.size());
    if (!dir.ok)
        return dir.error;
    for (const Member& m : dir.directory.members) {
        MemberInflater inflater(m);
        // parseTable has checked that dataOffset plus packedSize stays within the archive, so this
        // subspan is in range.
        const auto packed = archive.subspan(m.dataOffset, m.packedSize);
        const auto discard = [](std::span<const std::uint8_t>) { return true; };
        if (!inflater.feed(packed, discard) || !inflater.finish())
            return m.name + ": " + inflater.error();
    }
    return {};
}

}  // namespace dz
