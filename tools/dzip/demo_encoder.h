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

}  // namespace dz::demo
