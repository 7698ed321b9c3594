#include "platform/resolve.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace platform {

std::optional<std::uint32_t> resolveIpv4(std::string_view hostName)
{
    // Names with embedded zero bytes cannot be looked up; refuse instead of truncating.
    if (hostName.empty() || hostName.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string name(hostName);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result)
        return std::nullopt;
    std::optional<std::uint32_t> ip;
    for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            ip = sin.sin_addr.s_addr;  // already network order
            break;
        }
    }
    freeaddrinfo(result);
    return ip;
}

std::vector<std::uint32_t> resolveIpv4All(std::string_view hostName)
{
    std::vector<std::uint32_t> all;
    if (hostName.empty() || hostName.find('\0') != std::string_view::npos)
        return all;
    const std::string name(hostName);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &result) != 0 || !result)
        return all;
    for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addr && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            if (std::find(all.begin(), all.end(), sin.sin_addr.s_addr) == all.end())
                all.push_back(sin.sin_addr.s_addr);
        }
    }
    freeaddrinfo(result);
    return all;
}

std::optional<std::string> reverseLookupIpv4(std::uint32_t ip)
{
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = ip;  // already network order
    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&sin), sizeof sin, host, sizeof host, nullptr, 0, NI_NAMEREQD) !=
        0)
        return std::nullopt;
    return std::string(host);
}

}  // namespace platform
