// libFuzzer target: the sentence that shows what an agent sent instead of an answer.
// Whatever the datagram, the text is printable ASCII only and stays short.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "browser/join/tolvane_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = pellix::strayReplyText(std::span<const std::uint8_t>(data, size));
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            std::abort();
    if (text.size() > 256)
        std::abort();
    return 0;
}
