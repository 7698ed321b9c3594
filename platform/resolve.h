#pragma once
// DNS name resolution for IPv4 (the browser's include addresses, masters and agents).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// First IPv4 address of a host name or dotted address, in network byte order (the first
// octet in the lowest memory byte); nullopt when the name does not resolve.
std::optional<std::uint32_t> resolveIpv4(std::string_view hostName);

// Every IPv4 address of a host name (or the one of a dotted address), in the resolver's
// order without repeats; empty when the name does not resolve.
std::vector<std::uint32_t> resolveIpv4All(std::string_view hostName);

// The host name an IPv4 address (network byte order) is registered under, by a reverse
// lookup; nullopt when it has none. Blocks for as long as the lookup takes.
std::optional<std::string> reverseLookupIpv4(std::uint32_t ip);

}  // namespace platform
