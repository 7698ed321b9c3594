#include "launcher/core/text.h"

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

std::uint16_t Crc16OfText(std::string_view t)
{
    std::uint16_t crc = 0xFFFF;
    const auto* p = reinterpret_cast<const unsigned char*>(t.data());
    std::size_t n = t.size();
    for (; n >= 8; n -= 8, p += 8) {
        crc = static_cast<std::uint16_t>(kCrc[7][p[0] ^ (crc & 0xFF)] ^ kCrc[6][p[1] ^ (crc >> 8)] ^ kCrc[5][p[2]] ^
                                         kCrc[4][p[3]] ^ kCrc[3][p[4]] ^ kCrc[2][p[5]] ^ kCrc[1][p[6]] ^ kCrc[0][p[7]]);
    }
    for (; n > 0; --n, ++p)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kCrc[0][(crc ^ *p) & 0xFF]);
    return crc;
}

}  // namespace ost
