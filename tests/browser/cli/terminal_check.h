#pragma once
// What a terminal may be sent: valid UTF-8 without control characters (C0 but the line
// feed, DEL, C1) and without the marks that turn the direction of the text after them.
// Returns an empty text when safe, else what was found and where.
#include <cstdio>
#include <string>
#include <string_view>

namespace terminalcheck {

inline std::string problemIn(std::string_view text)
{
    auto at = [](const char* what, std::size_t i) { return std::string(what) + " at " + std::to_string(i); };
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\n') || c == 0x7F)
                return at("a control byte", i);
            ++i;
            continue;
        }
        const std::size_t length = (c >> 5) == 0x6 && c >= 0xC2 ? 2
                                   : (c >> 4) == 0xE            ? 3
                                   : c >= 0xF0 && c <= 0xF4     ? 4
                                                                : 0;
        if (length == 0 || i + length > text.size())
            return at("a byte that is not UTF-8", i);
        unsigned code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return at("a broken UTF-8 sequence", i);
            code = code << 6 | (next & 0x3F);
        }
        if (code < 0xA0)
            return at("a C1 control", i);
        if (code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
            (code >= 0x2066 && code <= 0x2069))
            return at("a direction mark", i);
        i += length;
    }
    return {};
}

}  // namespace terminalcheck
