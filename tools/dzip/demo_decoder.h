// Turns the demo encoding of a dz member (type 5) back into the demo.
//
// The encoding is: the demo's CD line as it is; then items up to the end, each
// either a piece kept as it is (0xFF, a 32-bit length, the bytes) or an encoded
// block (a byte saying which view angles changed, their 32-bit differences, the
// block's messages in encoded form, a zero byte). The decoder rebuilds each block
// as the demo holds it: a 32-bit message length, three view angles, the messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dz::demo {

struct DecodeResult {
    bool ok = false;
    std::vector<std::uint8_t> demo;  // on failure: what was decoded before the fault
    std::string error;
};

// Decodes an encoding. The demo may not grow past maxSize bytes: work and memory
// stay bounded by it whatever the encoding says.
DecodeResult decodeDemo(std::span<const std::uint8_t> encoded, std::size_t maxSize);

class Decoder;

// Decodes single blocks of an encoding in order, keeping the state between them;
// throws Broken on a block it cannot decode.
class BlockDecoder {
public:
    BlockDecoder();
    ~BlockDecoder();
    BlockDecoder(const BlockDecoder&) = delete;
    BlockDecoder& operator=(const BlockDecoder&) = delete;
    // The demo block that encoded (all of it) decodes to; valid until the next call.
    std::span<const std::uint8_t> decode(std::span<const std::uint8_t> encoded);

private:
    std::vector<std::uint8_t> out_;
    std::unique_ptr<Decoder> decoder_;
};

// The same decoding in pieces: the encoding is fed as it comes (from inflating) and
// the demo leaves through the sink item by item, so memory stays bounded by the
// longest item (kWindow) whatever the demo's size.
class StreamDecoder {
public:
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;
    // No item of an encoding (a block or a piece kept as it is) is longer.
    static constexpr std::size_t kWindow = 256 * 1024;

    explicit StreamDecoder(std::uint64_t maxSize);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    bool feed(std::span<const std::uint8_t> encoded, const Sink& sink);
    // After the whole encoding: decodes what is left.
    bool finish(const Sink& sink);
    std::uint64_t produced() const { return produced_; }
    const std::string& error() const { return error_; }

private:
    bool run(bool final, const Sink& sink);
    bool fail(std::string message);

    std::uint64_t maxSize_;
    std::vector<std::uint8_t> buffer_;
    std::size_t pending_ = 0;  // where the next item starts in buffer_
    std::vector<std::uint8_t> out_;
    std::unique_ptr<Decoder> decoder_;
    std::uint64_t produced_ = 0;
    std::string error_;
};

}  // namespace dz::demo
