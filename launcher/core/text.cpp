#include "launcher/core/text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>

#include "launcher/core/dialogs.h"
#include "launcher/core/paths.h"

namespace ost {

namespace {

// Position of the first (or last) ASCII case-insensitive occurrence of find in t.
std::size_t FindNoCase(std::string_view t, std::string_view find, bool fromEnd)
{
    const std::string lt = LowerText(t);
    const std::string lf = LowerText(find);
    return fromEnd ? lt.rfind(lf) : lt.find(lf);
}

std::string ReplaceAll(std::string_view t, std::string_view from, std::string_view to)
{
    std::string out;
    std::size_t pos = 0;
    while (true) {
        const auto hit = t.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(t.substr(pos, hit - pos)).append(to);
        pos = hit + from.size();
    }
    out.append(t.substr(pos));
    return out;
}

// Eight tables so that the CRC takes eight bytes per step (slicing-by-8): the launcher
// signs its libraries, several megabytes, at every start. Table 0 is the classic one.
using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr CrcTables MakeCrcTables()
{
    CrcTables t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
        t[0][i] = crc;
    }
    for (std::size_t k = 1; k < t.size(); ++k)
        for (unsigned i = 0; i < 256; ++i)
            t[k][i] = static_cast<std::uint16_t>((t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF]);
    return t;
}
constexpr CrcTables kCrc = MakeCrcTables();

std::uint16_t Crc16ByTables(std::uint16_t crc, const unsigned char* p, std::size_t n)
{
    for (; n >= 8; n -= 8, p += 8) {
        crc = static_cast<std::uint16_t>(kCrc[7][p[0] ^ (crc & 0xFF)] ^ kCrc[6][p[1] ^ (crc >> 8)] ^ kCrc[5][p[2]] ^
                                         kCrc[4][p[3]] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]]);
    }
    for (; n > 0; --n, ++p)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc[0][(crc ^ *p) & 0xFF]);
    return crc;
}

#if defined(__x86_64__)
// Long runs are folded with carry-less multiplication, 64 bytes per step, and only the
// last 16 bytes of the folded value go through the tables.
//
// The bytes are a polynomial whose first bit (bit 0 of the first byte) has the highest
// degree; a 64-bit lane loaded from 8 bytes holds coefficient x^(63-j) at bit j. The
// carry-less product of two such lanes A and B is the 128-bit value of A*B*x, so a
// constant taken as x^(n-1) mod P gives a product congruent to A*x^n. Moving a 16-byte
// value X = H*x^64 + L over the next d bits: H*x^(d+64) + L*x^d, congruent mod P to
// clmul(H, x^(d+63) mod P) + clmul(L, x^(d-1) mod P), at most 81 bits. Only the value
// mod P matters to the CRC, and the CRC state is XOR-ed into the first two bytes.

// x^n mod P for P = x^16 + x^12 + x^5 + 1 in the usual order (bit d is x^d).
constexpr std::uint32_t PowerOfXModP(unsigned n)
{
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000)
            r ^= 0x11021;
    }
    return r;
}

// A polynomial of degree below 16 as a lane: coefficient x^d at bit 63 - d.
constexpr std::uint64_t AsLane(std::uint32_t poly)
{
    std::uint64_t lane = 0;
    for (int d = 0; d < 16; ++d)
        if ((poly >> d) & 1)
            lane |= std::uint64_t{1} << (63 - d);
    return lane;
}

// The pair of constants that moves a 16-byte value over d bits.
struct FoldConstants {
    std::uint64_t forFirstLane, forSecondLane;
};
constexpr FoldConstants FoldOver(unsigned bits)
{
    return {AsLane(PowerOfXModP(bits + 63)), AsLane(PowerOfXModP(bits - 1))};
}
constexpr FoldConstants kFold128 = FoldOver(128), kFold256 = FoldOver(256), kFold384 = FoldOver(384),
                        kFold512 = FoldOver(512);

__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, FoldConstants k)
{
    const __m128i constants =
        _mm_set_epi64x(static_cast<long long>(k.forSecondLane), static_cast<long long>(k.forFirstLane));
    return _mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i Load16(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// n >= 64.
__attribute__((target("pclmul,sse2"))) std::uint16_t Crc16ByFolding(std::uint16_t crc, const unsigned char* p,
                                                                    std::size_t n)
{
    __m128i a0 = _mm_xor_si128(Load16(p), _mm_cvtsi32_si128(crc));
    __m128i a1 = Load16(p + 16), a2 = Load16(p + 32), a3 = Load16(p + 48);
    p += 64;
    n -= 64;
    for (; n >= 64; n -= 64, p += 64) {
        a0 = _mm_xor_si128(Fold(a0, kFold512), Load16(p));
        a1 = _mm_xor_si128(Fold(a1, kFold512), Load16(p + 16));
        a2 = _mm_xor_si128(Fold(a2, kFold512), Load16(p + 32));
        a3 = _mm_xor_si128(Fold(a3, kFold512), Load16(p + 48));
    }
    __m128i x =
        _mm_xor_si128(_mm_xor_si128(Fold(a0, kFold384), Fold(a1, kFold256)), _mm_xor_si128(Fold(a2, kFold128), a3));
    for (; n >= 16; n -= 16, p += 16)
        x = _mm_xor_si128(Fold(x, kFold128), Load16(p));
    unsigned char folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), x);
    return Crc16ByTables(Crc16ByTables(0, folded, sizeof folded), p, n);
}

bool CanFold()
{
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return can;
}
#endif

}  // namespace

void AppendLine(std::string& text, std::string_view line, bool skipIfEmpty)
{
    if (text.empty() && skipIfEmpty) {
        text = line;
        return;
    }
    text.append(kCrLf).append(line);
}

std::string QuoteText(std::string_view t)
{
    std::string out = "\"";
    out.append(t).append("\"");
    return out;
}

std::string TaggedValue(std::string_view key, std::string_view text, std::string_view fallback)
{
    const std::string k = LowerText(key);
    const std::string open = "[" + k + "]";
    const std::string close = "[/" + k + "]";
    const auto o = text.find(open);
    const auto c = text.find(close);
    if (o == std::string_view::npos || c == std::string_view::npos || c < o + open.size())
        return std::string(fallback);
    return std::string(text.substr(o + open.size(), c - (o + open.size())));
}

std::string ExpandLineBreaks(std::string_view t)
{
    std::string s = ReplaceAll(t, "\\n ", "\\n");
    s = ReplaceAll(s, " \\n", "\\n");
    return ReplaceAll(s, "\\n", kCrLf);
}

std::string TrimWhitespace(std::string_view t)
{
    constexpr std::string_view ws = " \t\r\n";
    const auto first = t.find_first_not_of(ws);
    if (first == std::string_view::npos)
        return {};
    const auto last = t.find_last_not_of(ws);
    return std::string(t.substr(first, last - first + 1));
}

std::string TrimSpaces(std::string_view t)
{
    const auto first = t.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = t.find_last_not_of(' ');
    return std::string(t.substr(first, last - first + 1));
}

std::string TextAfter(std::string_view t, std::string_view find, bool includeFind)
{
    if (find.empty())
        return {};
    const auto hit = FindNoCase(t, find, false);
    if (hit == std::string::npos)
        return {};
    return std::string(t.substr(includeFind ? hit : hit + find.size()));
}

std::string TextBefore(std::string_view t, std::string_view find, bool fromEnd)
{
    if (find.empty())
        return {};
    const auto hit = FindNoCase(t, find, fromEnd);
    if (hit == std::string::npos)
        return {};
    return std::string(t.substr(0, hit));
}

bool StartsWithText(std::string_view t, std::string_view s)
{
    return t.size() >= s.size() && LowerText(t.substr(0, s.size())) == LowerText(s);
}

bool EndsWithText(std::string_view t, std::string_view s)
{
    return t.size() >= s.size() && LowerText(t.substr(t.size() - s.size())) == LowerText(s);
}

std::string RemoveBracketed(std::string_view t, std::string_view open, std::string_view close)
{
    if (open.empty() || close.empty())
        return std::string(t);
    const auto o = t.find(open);
    if (o == std::string_view::npos)
        return std::string(t);
    const auto c = t.find(close, o + open.size());
    if (c == std::string_view::npos)
        return std::string(t);
    std::string out(t.substr(0, o));
    out.append(t.substr(c + close.size()));
    return out;
}

std::string FieldOf(Dialogs& dialogs, int n, std::string_view t, std::string_view delimiter)
{
    const std::string_view d = delimiter.empty() ? std::string_view(",") : delimiter;
    std::size_t start = 0;
    for (int field = 1; n >= 1; ++field) {
        const auto end = t.find(d, start);
        if (field == n)
            return std::string(t.substr(start, end == std::string_view::npos ? t.npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + d.size();
    }
    dialogs.plainMessage("Not found");
    return {};
}

int FieldCount(std::string_view t, std::string_view delimiter)
{
    const std::string_view d = delimiter.empty() ? std::string_view(",") : delimiter;
    int count = 1;
    for (auto pos = t.find(d); pos != std::string_view::npos; pos = t.find(d, pos + d.size()))
        ++count;
    return count;
}

std::string PadLeft(std::string_view t, std::size_t width, std::string_view fill)
{
    if (t.size() >= width)
        return std::string(t);
    const char c = fill.empty() ? ' ' : fill.front();
    return std::string(width - t.size(), c).append(t);
}

std::string RemoveNulls(std::string_view t)
{
    std::string out;
    out.reserve(t.size());
    for (char c : t)
        if (c != '\0')
            out += c;
    return out;
}

bool ArrayContainsText(const std::vector<std::string>& list, std::string_view t)
{
    return std::find(list.begin(), list.end(), t) != list.end();
}

bool ArrayContainsNumber(const std::vector<long long>& list, long long n)
{
    return std::find(list.begin(), list.end(), n) != list.end();
}

std::uint16_t Crc16OfText(std::string_view t) { return Crc16Update(kCrc16Initial, t); }

std::uint16_t Crc16Update(std::uint16_t crc, std::string_view t)
{
    const auto* p = reinterpret_cast<const unsigned char*>(t.data());
#if defined(__x86_64__)
    if (t.size() >= 256 && CanFold())
        return Crc16ByFolding(crc, p, t.size());
#endif
    return Crc16ByTables(crc, p, t.size());
}

}  // namespace ost
