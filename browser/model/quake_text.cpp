#include "browser/model/quake_text.h"

#include <array>

namespace pellix {

namespace {

constexpr unsigned char kDot = 0xB7;

constexpr std::array<unsigned char, 256> buildTable(bool multiLine)
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c : {0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x08, 0x09, 0x0B, 0x0C, 0x0E, 0x0F, 0x1C, 0x1D, 0x1E, 0x1F})
        t[c] = ' ';
    for (int c : {0x05, 0x85, 0x8E, 0x8F, 0x9C})
        t[c] = kDot;
    if (!multiLine)
        t[0x0A] = t[0x0D] = ' ';
    t[0x10] = t[0x90] = '[';
    t[0x11] = t[0x91] = ']';
    for (int i = 0; i < 10; ++i)
        t[0x12 + i] = t[0x92 + i] = static_cast<unsigned char>('0' + i);
    t[0x80] = '(';
    t[0x81] = '=';
    t[0x82] = ')';
    for (int c : {0x83, 0x84, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x9D, 0x9E, 0x9F})
        t[c] = ' ';
    t[0x8C] = '-';
    t[0x8D] = '>';
    for (int c = 0xA0; c <= 0xFF; ++c)
        t[c] = static_cast<unsigned char>(c - 0x80);
    t[0xA2] = '\\';
    t[0xBC] = '(';
    t[0xBE] = ')';
    t[0xE0] = '\'';
    t[0xFF] = '<';
    return t;
}

constexpr auto kSingle = buildTable(false);
constexpr auto kMulti = buildTable(true);

}  // namespace

unsigned char translateQuakeChar(unsigned char c, QuakeTextMode mode)
{
    return mode == QuakeTextMode::SingleLine ? kSingle[c] : kMulti[c];
}

std::string translateQuakeText(std::string_view text, QuakeTextMode mode)
{
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(translateQuakeChar(static_cast<unsigned char>(text[i]), mode));
    return out;
}

std::string quakeTextToUtf8(std::string_view text, QuakeTextMode mode)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = translateQuakeChar(static_cast<unsigned char>(ch), mode);
        if (c < 0x80) {
            // Control bytes left by the table (0x00, 0x7F) are not printable either.
            out += (c < 0x20 && c != '\n' && c != '\r') || c == 0x7F ? ' ' : char(c);
        } else {  // 0xB7 is the only high byte the table produces; keep the general form.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace pellix
