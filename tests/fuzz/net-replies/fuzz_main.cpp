// libFuzzer target for one reply parser, chosen at build time by FUZZ_ENTRY.
#include <cstddef>
#include <cstdint>

#include "tests/browser/net/reply_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pellix::fuzz::FUZZ_ENTRY(data, size);
    return 0;
}
