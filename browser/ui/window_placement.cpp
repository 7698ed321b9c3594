/*
 * Turns a WindowPlacement into ten comma-separated numbers and back, accepting only text that
 * holds exactly those ten numbers.
 */
#include "browser/ui/window_placement.h"

#include <charconv>
#include <cstdio>

namespace pellix::ui {

std::string formatPlacement(const WindowPlacement& p)
{
    // Ten numbers of at most eleven characters each, plus nine commas, fit well inside 160 bytes.
    char text[160];
    std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showState, p.minX, p.minY, p.maxX,
                  p.maxY, p.left, p.top, p.right, p.bottom);
    return text;
}

std::optional<WindowPlacement> parsePlacement(std::string_view text)
{
    long long numbers[10];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Each number after the first must follow a comma, and spaces are skipped only before a
    // number, so a trailing space fails. Example: "0,1,-1,-1,-1,-1,10,20,800,600" parses, while
    // "0,1" fails.
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
        while (at != end && *at == ' ')
            ++at;
        auto [next, error] = std::from_chars(at, end, numbers[i]);
        // The range covers both the int fields and the unsigned ones.
        if (error != std::errc() || numbers[i] < -2147483648LL || numbers[i] > 4294967295LL)
            return std::nullopt;
        at = next;
    }
    if (at != end)
        return std::nullopt;
    WindowPlacement p;
    p.flags = static_cast<unsigned>(numbers[0]);
    p.showState = static_cast<unsigned>(numbers[1]);
    p.minX = static_cast<int>(numbers[2]);
    p.minY = static_cast<int>(numbers[3]);
    p.maxX = static_cast<int>(numbers[4]);
    p.maxY = static_cast<int>(numbers[5]);
    p.left = static_cast<int>(numbers[6]);
    p.top = static_cast<int>(numbers[7]);
    p.right = static_cast<int>(numbers[8]);
    p.bottom = static_cast<int>(numbers[9]);
    return p;
}

}  // namespace pellix::ui
