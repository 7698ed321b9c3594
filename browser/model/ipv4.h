#pragma once
// IPv4 addresses as the browser keeps them: a 32-bit value in network byte order (the
// first octet in the lowest memory byte), and ports in host byte order.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellix {

inline constexpr std::uint32_t ipFromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    return std::bit_cast<std::uint32_t>(std::array<std::uint8_t, 4>{a, b, c, d});
}

inline constexpr std::array<std::uint8_t, 4> ipOctets(std::uint32_t ip)
{
    return std::bit_cast<std::array<std::uint8_t, 4>>(ip);
}

inline constexpr std::uint16_t swapBytes16(std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); }

// Host to network order for a 16-bit port and back.
inline constexpr std::uint16_t hostToNet16(std::uint16_t v)
{
    return std::endian::native == std::endian::little ? swapBytes16(v) : v;
}
inline constexpr std::uint16_t netToHost16(std::uint16_t v) { return hostToNet16(v); }

std::string formatIp(std::uint32_t ip);        // "%d.%d.%d.%d"
std::string formatIpPadded(std::uint32_t ip);  // "%03d.%03d.%03d.%03d"

// Exactly four dot-separated decimal numbers of at most three digits, each up to 255.
std::optional<std::uint32_t> parseDottedIp(std::string_view text);

// Decimal digits at the start of text as a 16-bit port (kept to 16 bits, as the web-list
// scanner does); nullopt when text does not start with a digit.
std::optional<std::uint16_t> parsePortDigits(std::string_view text);

struct DottedAddress {
    std::uint32_t ip = 0;
    std::optional<std::uint16_t> port;  // present when a colon and digits followed
};

// "a.b.c.d" optionally followed by ":" and a port. Text after the port digits is ignored;
// a colon without digits counts as no port.
std::optional<DottedAddress> parseDottedAddress(std::string_view text);

}  // namespace pellix
