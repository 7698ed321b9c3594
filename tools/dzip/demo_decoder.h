// Turns the demo encoding of a dz member (type 5) back into the demo.
//
// The encoding is: the demo's CD line as it is; then items up to the end, each
// either a piece kept as it is (0xFF, a 32-bit length, the bytes) or an encoded
// block (a byte saying which view angles changed, their 32-bit differences, the
// block's messages in encoded form, a zero byte). The decoder rebuilds each block
// as the demo holds it: a 32-bit message length, three view angles, the messages.
#pragma once

#include <cstdint>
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

}  // namespace dz::demo
