// libFuzzer target: the size a TGA or PCX screenshot's header states. Whatever the bytes,
// a stated size has both sides at least 1 and fits the 16-bit fields (PCX: one more).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/launching/screenshot_size.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool targa : {true, false}) {
        const auto stated = ost::ScreenshotHeaderSize(bytes, targa);
        if (!stated)
            continue;
        if (stated->width == 0 || stated->height == 0 || stated->width > 65536 || stated->height > 65536)
            std::abort();
        if (ost::PlausibleScreenshotSize(*stated) &&
            (stated->width > ost::kMaxScreenshotSide || stated->height > ost::kMaxScreenshotSide))
            std::abort();
    }
    return 0;
}
