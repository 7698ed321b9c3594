#include "browser/net/address_scan.h"

namespace pellix {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal value of a digit run, saturating so that long runs cannot overflow.
std::uint32_t runValue(std::string_view run)
{
    std::uint64_t v = 0;
    for (char c : run) {
        v = v * 10 + std::uint64_t(c - '0');
        if (v > 0xFFFFFFFFu)
            v = 0xFFFFFFFFu + std::uint64_t(1);
    }
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(v);
}
}  // namespace

void scanAddressText(std::string_view text, std::uint16_t defaultPort,
                     const std::function<void(const platform::Ipv4Endpoint&)>& found)
{
    // The text ends at its first zero byte, as the page text does.
    text = text.substr(0, text.find('\0'));
    const std::size_t end = text.size();
    std::size_t p = 0;
    bool done = false;
    std::uint8_t octet[4] = {};
    while (!done) {
        int i = 0;  // the octet being read
        for (;;) {
            // After the first octet the next one must start right here.
            if (i > 0 && (p >= end || !isDigit(text[p])))
                break;
            // Skip to the next run of digits.
            while (p < end && !isDigit(text[p]))
                ++p;
            if (p >= end) {
                done = true;
                break;
            }
            // Read the run.
            std::size_t runStart = p;
            while (p < end && isDigit(text[p]))
                ++p;
            std::string_view run = text.substr(runStart, p - runStart);
            std::size_t c = p;  // position of the character after the run
            if (c >= end)
                done = true;
            if ((c < end && text[c] == '.') || i == 3) {  // an octet: keep it, or end the address
                std::uint32_t v = runValue(run);
                if (v > 255) {
                    if (c < end)
                        p = c + 1;
                    break;
                }
                octet[i] = std::uint8_t(v);
                if (i == 3) {
                    std::uint16_t port = defaultPort;
                    if (c < end && text[c] == ':') {
                        std::size_t q = c + 1;
                        while (q < end && isDigit(text[q]))
                            ++q;
                        port = std::uint16_t(runValue(text.substr(c + 1, q - c - 1)));
                        c = q;
                    }
                    found({platform::ipv4(octet[0], octet[1], octet[2], octet[3]), port});
                }
                if (c < end) {
                    p = c + 1;
                } else {
                    done = true;
                }
                if (done)
                    break;
                if (++i < 4)
                    continue;
                break;
            }
            // Any other character ends this attempt.
            if (c < end) {
                p = c + 1;
                if (p >= end)
                    done = true;
            }
            break;
        }
    }
}

}  // namespace pellix
