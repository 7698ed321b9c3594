// libFuzzer target: what pellix-cli prints of a peer's bytes.
#include "tests/fuzz/cli-text/text_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return pellix::fuzz::fuzzCliTextInput(data, size);
}
