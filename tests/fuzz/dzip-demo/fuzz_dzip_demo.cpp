// libFuzzer entry: any bytes as a demo encoding (the inflated data of a type-5
// member), decoded with a bound on the demo's size, whole and in pieces (the
// streaming decoder must give the same demo); and any bytes as a demo, encoded,
// which checks itself by decoding.
#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const dz::demo::DecodeResult decoded = dz::demo::decodeDemo(input, 1u << 20);
    if (decoded.demo.size() > (1u << 20))
        __builtin_trap();
    // The same encoding fed in pieces of a size taken from its first byte.
    dz::demo::StreamDecoder stream(1u << 20);
    std::vector<std::uint8_t> streamed;
    const auto sink = [&](std::span<const std::uint8_t> b) {
        streamed.insert(streamed.end(), b.begin(), b.end());
        return true;
    };
    const std::size_t piece = size == 0 ? 1 : 1 + data[0] * 97u;
    bool ok = true;
    for (std::size_t at = 0; ok && at < size; at += piece)
        ok = stream.feed(input.subspan(at, std::min(piece, size - at)), sink);
    ok = ok && stream.finish(sink);
    if (streamed.size() > (1u << 20))
        __builtin_trap();
    // A whole success is a streamed success with the same bytes (the streamed form
    // may refuse an item longer than its window that the whole form took).
    if (ok && (!decoded.ok || streamed != decoded.demo))
        __builtin_trap();
    const auto encoded = dz::demo::encodeDemo(input);
    if (encoded) {
        const dz::demo::DecodeResult back = dz::demo::decodeDemo(*encoded, input.size());
        if (!back.ok || back.demo.size() != input.size() ||
            !std::equal(back.demo.begin(), back.demo.end(), input.begin()))
            __builtin_trap();  // encodeDemo promises a checked encoding
    }
    return 0;
}
