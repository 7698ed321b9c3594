#pragma once
// Screenshot files as the engine writes them, made in memory: uncompressed 24-bit Targa
// and 8-bit run-length PCX with a 256-colour palette, both filled with one colour
// and their top half in a second colour, so that a picture's orientation shows.
#include <cstdint>
#include <string>

namespace ost::testing {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
};

inline void PutU16(std::string& out, int v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// A w x h Targa of fill, with its top half in stripe.
inline std::string TargaFile(int w, int h, Colour fill, Colour stripe = {})
{
    std::string out;
    out += '\0';          // no image id
    out += '\0';          // no colour map
    out += '\2';          // uncompressed true colour
    out.append(5, '\0');  // colour map: none
    PutU16(out, 0);       // x origin
    PutU16(out, 0);       // y origin
    PutU16(out, w);
    PutU16(out, h);
    out += static_cast<char>(24);    // bits per pixel
    out += static_cast<char>(0x20);  // rows from the top
    out.reserve(out.size() + static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        const Colour c = y < h / 2 ? stripe : fill;
        for (int x = 0; x < w; ++x) {
            out += static_cast<char>(c.b);
            out += static_cast<char>(c.g);
            out += static_cast<char>(c.r);
        }
    }
    return out;
}

// A w x h 8-bit PCX whose pixels are palette entry 1 (fill), the top half entry 2 (stripe).
inline std::string PcxFile(int w, int h, Colour fill, Colour stripe = {})
{
    const int bytesPerLine = w + (w % 2);  // even, as the format asks
    std::string out;
    out += static_cast<char>(10);  // manufacturer
    out += static_cast<char>(5);   // version 3.0 with palette
    out += static_cast<char>(1);   // run-length encoding
    out += static_cast<char>(8);   // bits per pixel and plane
    PutU16(out, 0);
    PutU16(out, 0);
    PutU16(out, w - 1);
    PutU16(out, h - 1);
    PutU16(out, 72);
    PutU16(out, 72);
    out.append(48, '\0');         // 16-colour palette, unused
    out += '\0';                  // reserved
    out += static_cast<char>(1);  // one plane
    PutU16(out, bytesPerLine);
    PutU16(out, 1);  // colour palette
    PutU16(out, 0);
    PutU16(out, 0);
    out.append(54, '\0');
    for (int y = 0; y < h; ++y) {
        const char index = y < h / 2 ? 2 : 1;
        for (int left = bytesPerLine; left > 0;) {
            const int run = left < 63 ? left : 63;
            out += static_cast<char>(0xC0 | run);
            out += index;
            left -= run;
        }
    }
    out += static_cast<char>(12);  // the 256-colour palette follows
    for (int i = 0; i < 256; ++i) {
        const Colour c = i == 1 ? fill : i == 2 ? stripe : Colour{};
        out += static_cast<char>(c.r);
        out += static_cast<char>(c.g);
        out += static_cast<char>(c.b);
    }
    return out;
}

}  // namespace ost::testing
