// Writes a demo in the demo encoding of dz members (type 5), the inverse of
// demo_decoder.h. Each block is turned into differences against what came before:
// time steps instead of clock readings, changed view angles, changed client data
// fields, and entity fields against the last frame with their motion predicted.
//
// From the first block whose messages the encoder does not understand (or whose
// encoding would not decode to the same bytes) the rest of the demo is kept as it
// is, so every demo survives; the result is always checked by decoding it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dz::demo {

// True when the file starts like a demo: a CD track line of digits and '-' ended
// by a line feed within its first 12 bytes.
bool looksLikeDemo(std::span<const std::uint8_t> file);

// The encoding of a demo, or nothing when the file is not a demo (then it is packed
// as an ordinary file). keptFrom, when given, receives the offset in the demo from
// which it is kept as it is (the demo's size when every block was encoded).
std::optional<std::vector<std::uint8_t>> encodeDemo(std::span<const std::uint8_t> demo,
                                                    std::size_t* keptFrom = nullptr);

// The length of the CD line at the start of a demo (0 when there is none); head
// holds at least the demo's first 14 bytes, or all of a shorter one.
std::size_t demoCdLineLength(std::span<const std::uint8_t> head);

class Encoder;
class BlockDecoder;

// The same encoding block by block, for demos read in pieces. After the CD line
// (copied as it is), each block of the demo goes to block(); once a block cannot
// be encoded (or its encoding would not decode to the same bytes) that block and
// the rest of the demo are written as pieces kept as they are.
class StreamEncoder {
public:
    StreamEncoder();
    ~StreamEncoder();
    StreamEncoder(const StreamEncoder&) = delete;
    StreamEncoder& operator=(const StreamEncoder&) = delete;

    // The length of the block at the start of bytes (its 16-byte head and messages),
    // or 0 when bytes holds no whole block of an encodable length.
    static std::size_t blockLength(std::span<const std::uint8_t> bytes)
    {
        if (bytes.size() < 16)
            return 0;
        const std::uint32_t length = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24;
        if (length > kMaxBlockMessages || length > bytes.size() - 16)
            return 0;
        return 16 + length;
    }
    static constexpr std::size_t kMaxBlockMessages = 65536 - 12;

    // Appends the block's encoding to out; false (out unchanged) when from this block
    // on the demo must be kept as it is.
    bool block(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out);
    // The head of a piece kept as it is, of at most kMaxRawPiece bytes.
    static void rawPieceHead(std::size_t length, std::vector<std::uint8_t>& out);

private:
    std::unique_ptr<Encoder> encoder_;
    std::unique_ptr<BlockDecoder> check_;
    bool raw_ = false;
};

}  // namespace dz::demo
