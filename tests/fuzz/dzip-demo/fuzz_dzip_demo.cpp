// libFuzzer entry: any bytes as a demo encoding (the inflated data of a type-5
// member), decoded with a bound on the demo's size; and any bytes as a demo,
// encoded, which checks itself by decoding.
#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_encoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const dz::demo::DecodeResult decoded = dz::demo::decodeDemo(input, 1u << 20);
    if (decoded.demo.size() > (1u << 20))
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
