#include "browser/model/ipv4.h"

namespace pellix {

// Written digit by digit: a document of ten thousand servers formats twenty thousand
// addresses while it opens, and a formatted print costs several times as much.
namespace {

char* putOctet(char* out, unsigned value, bool padded)
{
    if (padded || value >= 100)
        *out++ = static_cast<char>('0' + value / 100);
    if (padded || value >= 10)
        *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

std::string formatOctets(std::uint32_t ip, bool padded)
{
    const auto o = ipOctets(ip);
    char buf[16];
    char* end = buf;
    for (std::size_t i = 0; i < o.size(); ++i) {
        if (i > 0)
            *end++ = '.';
        end = putOctet(end, o[i], padded);
    }
    return std::string(buf, end);
}

}  // namespace

std::string formatIp(std::uint32_t ip) { return formatOctets(ip, false); }

std::string formatIpPadded(std::uint32_t ip) { return formatOctets(ip, true); }

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one octet at pos; advances pos.
bool readOctet(std::string_view text, std::size_t& pos, std::uint8_t& out)
{
    std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && isDigit(text[pos]) && pos - start < 3)
        value = value * 10 + (text[pos++] - '0');
    if (pos == start || value > 255 || (pos < text.size() && isDigit(text[pos])))
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// Four octets from the start of text; pos ends after the last digit.
bool readQuad(std::string_view text, std::size_t& pos, std::uint32_t& ip)
{
    std::uint8_t o[4];
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        if (!readOctet(text, pos, o[i]))
            return false;
    }
    ip = ipFromOctets(o[0], o[1], o[2], o[3]);
    return true;
}
}  // namespace

std::optional<std::uint32_t> parseDottedIp(std::string_view text)
{
    std::size_t pos = 0;
    std::uint32_t ip = 0;
    if (!readQuad(text, pos, ip) || pos != text.size())
        return std::nullopt;
    return ip;
}

std::optional<std::uint16_t> parsePortDigits(std::string_view text)
{
    if (text.empty() || !isDigit(text[0]))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFFu;
    }
    return static_cast<std::uint16_t>(value);
}

std::optional<DottedAddress> parseDottedAddress(std::string_view text)
{
    std::size_t pos = 0;
    DottedAddress result;
    if (!readQuad(text, pos, result.ip))
        return std::nullopt;
    if (pos == text.size())
        return result;
    if (text[pos] != ':')
        return std::nullopt;
    result.port = parsePortDigits(text.substr(pos + 1));
    return result;
}

}  // namespace pellix
