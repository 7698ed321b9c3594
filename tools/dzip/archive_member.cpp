/*
 * Packs one file into a dz member and unpacks one member back, both streaming through
 * caller-supplied input and output. Packing reads through an InputWindow, which keeps whole demo
 * blocks in view and sums the CRC. A file named *.dem with a recognized cd line goes block by
 * block through the demo encoder, and any other file goes straight through. Either way the bytes
 * reach a Deflater whose worker thread deflates and writes while the next bytes are read. When
 * deflating makes the file larger, the output is cut back and the file is read again and stored as
 * it is. Unpacking inflates a member, and decodes a demo's encoding, into a sink that checks size
 * and CRC against the entry.
 */
#include "tools/dzip/archive_member.h"

#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_encoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace dz {

namespace {

// The size of the read and write buffers, and of the raw chunks taken from the window.
constexpr std::size_t kPiece = 64 * 1024;
// The read window of packing: the longest demo block and a piece more.
constexpr std::size_t kWindowSize = 256 * 1024;
// The longest raw stretch written after one rawPieceHead.
constexpr std::size_t kMaxRawPiece = 131072 - 5;

std::uint32_t crcUpdate(std::uint32_t crc, std::span<const std::uint8_t> bytes)
{
    // Feeds the span in one call; every span passed here is at most a window or a piece. Starting
    // from 0 matches zlib's initial CRC value.
    return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

bool hasDemoName(const std::string& name)
{
    // Case-insensitive test of the last four characters: "X.DEM" counts, "dem" does not.
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".dem";
}

// The input read in order through a window that always holds whole demo blocks;
// every byte is counted into the CRC once, as it is read.
class InputWindow {
public:
    // The buffer is fixed at kWindowSize and never grows, so ensure can never deliver more than
    // that.
    InputWindow(PackInput& in, std::uint64_t size) : in_(in), size_(size), buffer_(kWindowSize) {}

    // At least n bytes from the current position, fewer only at the end of the input.
    std::span<const std::uint8_t> ensure(std::size_t n)
    {
        // Compacts and reads only when too few bytes are held. For example, with begin_ 200000 and
        // end_ 250000, asking for 60000 moves 50000 bytes to the front, then reads up to 212144
        // more, capped by what the input has left.
        if (end_ - begin_ < n && readTotal_ < size_) {
            if (begin_ > 0) {
                std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
                end_ -= begin_;
                begin_ = 0;
            }
            while (end_ - begin_ < n && readTotal_ < size_ && !short_) {
                const std::size_t want =
                    static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - end_, size_ - readTotal_));
                const std::size_t got = in_.read(buffer_.data() + end_, want);
                // A short read marks the input as ended: no more reads are tried, and complete()
                // stays false since readTotal_ never reaches size_.
                if (got < want)
                    short_ = true;
                // The CRC covers bytes as they enter the buffer, so each is counted once however
                // it is later consumed.
                crc_ = crcUpdate(crc_, std::span<const std::uint8_t>(buffer_.data() + end_, got));
                end_ += got;
                readTotal_ += got;
            }
        }
        // Returns fewer than n only when the input is used up or failed. The returned span is
        // valid only until the next ensure, which may move the bytes.
        return std::span<const std::uint8_t>(buffer_.data() + begin_, std::min(n, end_ - begin_));
    }
    void consume(std::size_t n)
    {
        // Callers consume no more than the last ensure returned; nothing here checks it.
        begin_ += n;
        consumed_ += n;
    }
    std::uint64_t position() const { return consumed_; }
    std::uint32_t crc() const { return crc_; }
    // True only when every byte was both read and consumed, so a file that shrank or a reader that
    // failed is caught.
    bool complete() const { return consumed_ == size_ && readTotal_ == size_; }

private:
    PackInput& in_;
    std::uint64_t size_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t readTotal_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint32_t crc_ = 0;
    bool short_ = false;
};

// A zlib stream written to the output a piece at a time. Input is gathered into
// pieces, and a second thread deflates and writes each piece while the next is
// read and encoded; at most three pieces are held at once.
class Deflater {
public:
    // If deflateInit failed, ok_ is false and the first handOver refuses. The worker starts in the
    // body, after every member, z_ included, is initialized.
    Deflater(PackOutput& out, int level) : out_(out)
    {
        ok_ = deflateInit(&z_, level) == Z_OK;
        pending_.reserve(kDeflatePiece);
        worker_ = std::thread([this] { work(); });
    }
    // Wakes a worker still waiting for a piece so it can return. deflateEnd runs only after the
    // join, when the worker no longer touches z_.
    ~Deflater()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable())
            worker_.join();
        deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool feed(std::span<const std::uint8_t> bytes)
    {
        // fed_ counts every byte offered, the total later recorded as inflatedSize.
        fed_ += bytes.size();
        while (!bytes.empty()) {
            const std::size_t n = std::min(bytes.size(), kDeflatePiece - pending_.size());
            pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            bytes = bytes.subspan(n);
            // A full 256 KB piece goes to the worker; the reading thread may block there until the
            // worker has taken the previous one.
            if (pending_.size() == kDeflatePiece && !handOver(false))
                return false;
        }
        return true;
    }
    // Deflates what is left, ends the stream and waits for the last write.
    bool finish()
    {
        // The last piece, possibly empty, is passed with Z_FINISH, so the stream is ended even
        // when nothing was fed.
        if (!handOver(true))
            return false;
        std::unique_lock<std::mutex> lock(mutex_);
        // Waits until the worker has finished the stream or failed.
        changed_.wait(lock, [this] { return finished_ || !ok_; });
        return ok_;
    }
    std::uint64_t fed() const { return fed_; }

private:
    static constexpr std::size_t kDeflatePiece = 256 * 1024;

    bool handOver(bool last)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The slot holds one piece. The reader waits until the worker has taken it, or stops if
        // the worker has failed.
        changed_.wait(lock, [this] { return !slotFull_ || !ok_; });
        if (!ok_)
            return false;
        // Swapping passes the buffer without copying; pending_ receives the slot's former buffer,
        // which is emptied for reuse.
        slot_.swap(pending_);
        pending_.clear();
        slotFull_ = true;
        slotLast_ = last;
        changed_.notify_all();
        return true;
    }

    void work()
    {
        std::vector<std::uint8_t> piece;
        piece.reserve(kDeflatePiece);
        for (;;) {
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Wakes for a new piece or for the destructor; stopping with no piece waiting ends
                // the thread.
                changed_.wait(lock, [this] { return slotFull_ || stopping_; });
                if (!slotFull_)
                    return;
                piece.swap(slot_);
                last = slotLast_;
                slotFull_ = false;
                // Notifies once the slot is empty, so a waiting handOver can pass the next piece.
                changed_.notify_all();
            }
            // Deflating and writing run outside the lock, so the reader can fill the next piece
            // meanwhile.
            const bool done = run(piece, last ? Z_FINISH : Z_NO_FLUSH);
            piece.clear();
            std::lock_guard<std::mutex> lock(mutex_);
            // A failure sets ok_ false, which wakes and fails any waiting handOver or finish.
            if (!done)
                ok_ = false;
            if (last)
                finished_ = true;
            changed_.notify_all();
            if (!done || last)
                return;
        }
    }

    // Runs in the worker only.
    bool run(std::span<const std::uint8_t> bytes, int flush)
    {
        z_.next_in = const_cast<Bytef*>(bytes.data());
        z_.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
            z_.next_out = outBuffer_.data();
            z_.avail_out = static_cast<uInt>(outBuffer_.size());
            // Only Z_STREAM_ERROR stops the loop; Z_BUF_ERROR is just a round without progress.
            const int rc = deflate(&z_, flush);
            if (rc == Z_STREAM_ERROR)
                return false;
            const std::size_t n = outBuffer_.size() - z_.avail_out;
            if (n > 0 && !out_.write(std::span<const std::uint8_t>(outBuffer_.data(), n)))
                return false;
            // With Z_FINISH the loop ends only at Z_STREAM_END. Otherwise it ends once all input
            // is taken and the output buffer was not filled, meaning deflate has nothing more to
            // give yet.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0))
                return true;
        }
    }

    PackOutput& out_;
    z_stream z_{};
    std::vector<std::uint8_t> pending_;  // filled by the reading thread
    std::array<std::uint8_t, kPiece> outBuffer_;
    std::uint64_t fed_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> slot_;  // the piece handed over, waiting for the worker
    bool slotFull_ = false;
    bool slotLast_ = false;
    bool finished_ = false;
    bool stopping_ = false;
    // Stays false if deflateInit failed, and turns false after a failed deflate or write.
    bool ok_ = false;
    std::thread worker_;
};

// The demo's blocks through the encoder; false when the input failed.
bool encodeDemoBlocks(InputWindow& in, std::uint64_t size, std::size_t cdLine, Deflater& deflater,
                      std::uint64_t& keptFrom)
{
    // The cd line goes into the stream as it is, ahead of every block.
    if (!deflater.feed(in.ensure(cdLine)))
        return false;
    in.consume(cdLine);
    demo::StreamEncoder encoder;
    std::vector<std::uint8_t> encoded;
    encoded.reserve(kPiece);
    for (;;) {
        std::span<const std::uint8_t> head = in.ensure(16);
        // An empty head means the input ended exactly at a block boundary, so nothing is kept raw.
        if (head.empty()) {
            keptFrom = size;
            return in.complete();
        }
        std::size_t length = 0;
        if (head.size() == 16) {
            // The first four bytes of the 16-byte head, little-endian, give the block's declared
            // length. A value above kMaxBlockMessages, or a head cut short, leaves length 0.
            const std::uint32_t declared =
                static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
                static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
            if (declared <= demo::StreamEncoder::kMaxBlockMessages)
                length = demo::StreamEncoder::blockLength(in.ensure(16 + declared));
        }
        // A block of length 0 or one the encoder refuses ends encoding. It is not consumed, so the
        // raw part starts at it.
        if (length == 0 || !encoder.block(in.ensure(length), encoded))
            break;
        in.consume(length);
        if (!deflater.feed(encoded))
            return false;
        encoded.clear();
    }
    // From here on the demo is kept as it is, in pieces of a bounded length.
    keptFrom = in.position();
    std::uint64_t left = size - in.position();
    while (left > 0) {
        // For example, 300000 bytes left give pieces of 131067, 131067 and 37866 bytes, each
        // preceded by its rawPieceHead.
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(kMaxRawPiece, left));
        encoded.clear();
        demo::StreamEncoder::rawPieceHead(piece, encoded);
        if (!deflater.feed(encoded))
            return false;
        for (std::size_t done = 0; done < piece;) {
            // Each raw piece is read in chunks of at most 64 KB; an empty chunk means the input
            // ended early.
            const std::span<const std::uint8_t> bytes = in.ensure(std::min(piece - done, kPiece));
            if (bytes.empty() || !deflater.feed(bytes))
                return false;
            in.consume(bytes.size());
            done += bytes.size();
        }
        left -= piece;
    }
    return in.complete();
}

// Appends to the caller's vector; cutBackTo truncates it, which the stored fallback uses.
class VectorOutput : public PackOutput {
public:
    explicit VectorOutput(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool write(std::span<const std::uint8_t> b) override
    {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return true;
    }
    std::uint64_t position() const override { return bytes_.size(); }
    bool cutBackTo(std::uint64_t p) override
    {
        bytes_.resize(static_cast<std::size_t>(p));
        return true;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Reads from a span, and rewind goes back to its start for the stored fallback's second pass.
class SpanInput : public PackInput {
public:
    explicit SpanInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t read(std::uint8_t* to, std::size_t n) override
    {
        // Reads stop at the end of the span; from there on every read returns 0.
        n = std::min(n, bytes_.size() - pos_);
        if (n > 0)
            std::memcpy(to, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    bool rewind() override
    {
        pos_ = 0;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

PackResult packMemberTo(const std::string& name, PackInput& in, std::uint64_t size, std::uint32_t date, PackOutput& out,
                        int level)
{
    PackResult r;
    r.entry.name = name;
    r.entry.date = date;
    // Sizes are recorded in 32 bits, so anything larger is refused before any reading.
    if (size > 0xffffffffull) {
        r.error = "larger than 4 GB, which the archive cannot record";
        return r;
    }
    r.entry.originalSize = static_cast<std::uint32_t>(size);
    // The member's bytes begin here in out; the packed size and any cut back are measured from
    // this point.
    const std::uint64_t start = out.position();
    InputWindow window(in, size);
    Deflater deflater(out, level);
    std::size_t cdLine = 0;
    // ensure(14) only looks and consumes nothing, so encodeDemoBlocks still feeds the cd line
    // itself.
    if (hasDemoName(name))
        cdLine = demo::demoCdLineLength(window.ensure(14));
    bool read = true;
    if (cdLine > 0) {
        std::uint64_t keptFrom = size;
        read = encodeDemoBlocks(window, size, cdLine, deflater, keptFrom);
        // The type is Demo even when the part from keptFrom on is kept raw inside the encoding.
        r.entry.type = MemberType::Demo;
        if (read && keptFrom < size)
            r.warning = "messages not understood from byte " + std::to_string(keptFrom) +
                        " on; the demo is kept as it is from there";
    } else {
        r.entry.type = MemberType::Ordinary;
        // Pulls up to 64 KB at a time until the window returns nothing.
        for (std::span<const std::uint8_t> piece; read && !(piece = window.ensure(kPiece)).empty();) {
            read = deflater.feed(piece);
            window.consume(piece.size());
        }
        read = read && window.complete();
    }
    if (!read || !deflater.finish()) {
        // If the window read and consumed everything, the failure came from the writing side.
        r.error =
            window.complete() ? "cannot write the archive" : "the file changed or could not be read while packing";
        return r;
    }
    // For a demo the fed count includes the cd line and raw-piece heads, so it can exceed the
    // file's own size.
    if (deflater.fed() > 0xffffffffull) {
        r.error = "its encoding is larger than 4 GB, which the archive cannot record";
        return r;
    }
    r.entry.inflatedSize = static_cast<std::uint32_t>(deflater.fed());
    // The window's CRC covers every byte of the first pass.
    r.entry.check = window.crc() ^ 0xffffffffu;
    std::uint64_t packed = out.position() - start;
    // For example, a 100-byte file that deflates to 111 bytes is rewritten as 100 stored bytes; a
    // packed size equal to the file's size stays deflated.
    if (packed > size) {
        // Deflate made it larger: the file as it is.
        if (!out.cutBackTo(start) || !in.rewind()) {
            r.error = "cannot store the file as it is";
            return r;
        }
        std::vector<std::uint8_t> piece(kPiece);
        // The second pass sums its own CRC and compares it with the first pass's, so a file that
        // changed between passes is refused.
        std::uint32_t crc = 0;
        for (std::uint64_t left = size; left > 0;) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
            const std::size_t got = in.read(piece.data(), want);
            const std::span<const std::uint8_t> bytes(piece.data(), got);
            crc = crcUpdate(crc, bytes);
            if (got != want || !out.write(bytes)) {
                r.error = got != want ? "the file changed while packing" : "cannot write the archive";
                return r;
            }
            left -= got;
        }
        if ((crc ^ 0xffffffffu) != r.entry.check) {
            r.error = "the file changed while packing";
            return r;
        }
        r.entry.type = MemberType::Stored;
        // A stored member's inflated size equals its original size, as parseDzDirectory demands.
        r.entry.inflatedSize = r.entry.originalSize;
        packed = size;
    }
    r.entry.packedSize = static_cast<std::uint32_t>(packed);
    r.ok = true;
    return r;
}

bool unpackMemberTo(const DzEntry& e, const ReadFn& read, const SinkFn& sink, std::string& error)
{
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    // Every unpacked byte passes through here. Output beyond originalSize is refused before
    // reaching the sink, and the rest is added to the CRC and forwarded.
    const SinkFn checked = [&](std::span<const std::uint8_t> bytes) {
        produced += bytes.size();
        if (produced > e.originalSize) {
            error = "the packed data holds more than its recorded size";
            return false;
        }
        crc = crcUpdate(crc, bytes);
        if (!sink(bytes)) {
            error = "cannot write";
            return false;
        }
        return true;
    };
    std::vector<std::uint8_t> in(kPiece);
    std::uint64_t packedLeft = e.packedSize;
    // Never asks past packedSize; a short read sets packedLeft to 0, so the next call returns an
    // empty span.
    auto readPiece = [&]() -> std::span<const std::uint8_t> {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(packedLeft, in.size()));
        const std::size_t got = want == 0 ? 0 : read(in.data(), want);
        packedLeft -= got;
        if (got != want)
            packedLeft = 0;
        return std::span<const std::uint8_t>(in.data(), got);
    };

    if (e.type == MemberType::Stored) {
        // Stored data is copied straight through checked, and an early end is an error.
        while (packedLeft > 0) {
            const auto piece = readPiece();
            if (piece.empty()) {
                error = "the packed data ends early";
                return false;
            }
            if (!checked(piece))
                return false;
        }
    } else {
        const bool isDemo = e.type == MemberType::Demo || e.type == MemberType::ExtDemo;
        // For a demo the inflated bytes are its encoding, measured against inflatedSize, while the
        // decoder's output goes through checked against originalSize. For other types the inflated
        // bytes are the file.
        const std::uint64_t expected = isDemo ? e.inflatedSize : e.originalSize;
        std::unique_ptr<demo::StreamDecoder> decoder;
        if (isDemo)
            decoder = std::make_unique<demo::StreamDecoder>(e.originalSize);
        z_stream z{};
        if (inflateInit(&z) != Z_OK) {
            error = "cannot start inflating";
            return false;
        }
        std::vector<std::uint8_t> out(kPiece);
        std::uint64_t inflated = 0;
        int rc = Z_OK;
        while (rc != Z_STREAM_END) {
            // New input is read only when zlib has used up the last piece; once the data runs out,
            // the empty piece leads to Z_BUF_ERROR below.
            if (z.avail_in == 0) {
                const auto piece = readPiece();
                z.next_in = const_cast<Bytef*>(piece.data());
                z.avail_in = static_cast<uInt>(piece.size());
            }
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            const std::size_t n = out.size() - z.avail_out;
            inflated += n;
            // Z_BUF_ERROR with no input held and nothing left to read means the stream was cut
            // short; otherwise it only means no progress this round.
            if (rc == Z_BUF_ERROR && z.avail_in == 0 && packedLeft == 0) {
                error = "the packed data ends early";
                break;
            }
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                error = "the packed data is damaged";
                break;
            }
            // Checked after each inflate call, so at most one 64 KB buffer past the limit is ever
            // produced.
            if (inflated > expected) {
                error = "the packed data holds more than its recorded size";
                break;
            }
            const std::span<const std::uint8_t> chunk(out.data(), n);
            // Failures inside checked set error themselves; the decoder's own message is used only
            // when none was set.
            if (n > 0 && !(decoder ? decoder->feed(chunk, checked) : checked(chunk))) {
                if (decoder && error.empty())
                    error = decoder->error();
                break;
            }
        }
        // Runs on every path after a successful inflateInit, including each break.
        inflateEnd(&z);
        if (rc != Z_STREAM_END || !error.empty())
            return false;
        if (inflated != expected) {
            error = "the packed data holds less than its recorded size";
            return false;
        }
        // finish lets the decoder pass on, through checked, what it still holds.
        if (decoder && !decoder->finish(checked)) {
            if (error.empty())
                error = decoder->error();
            return false;
        }
    }
    // Both paths end here: produced counts what reached the sink, and it must equal the recorded
    // size exactly.
    if (produced != e.originalSize) {
        error = "unpacks to " + std::to_string(produced) + " bytes, not the recorded " + std::to_string(e.originalSize);
        return false;
    }
    // crc is zlib's plain CRC-32, inverted to compare with the stored check value.
    if ((crc ^ 0xffffffffu) != e.check) {
        error = "check value mismatch: the archive is damaged";
        return false;
    }
    return true;
}

UnpackResult unpackMember(std::span<const std::uint8_t> archive, const DzEntry& e)
{
    UnpackResult r;
    // parseDzArchive placed the data inside the archive.
    SpanInput packed(archive.subspan(e.offset, e.packedSize));
    r.ok = unpackMemberTo(
        e, [&](std::uint8_t* to, std::size_t n) { return packed.read(to, n); },
        [&](std::span<const std::uint8_t> b) {
            r.data.insert(r.data.end(), b.begin(), b.end());
            return true;
        },
        r.error);
    // On failure the partly unpacked bytes are dropped, so data is either complete or empty.
    if (!r.ok)
        r.data.clear();
    return r;
}

PackedMember packMember(std::string name, std::span<const std::uint8_t> file, std::uint32_t date, int level)
{
    PackedMember m;
    SpanInput in(file);
    VectorOutput out(m.data);
    // VectorOutput appends to the empty m.data, so start is 0, and a stored fallback truncates
    // m.data back to empty before refilling it.
    PackResult r = packMemberTo(name, in, file.size(), date, out, level);
    m.entry = std::move(r.entry);
    m.warning = std::move(r.warning);
    return m;
}

}  // namespace dz
