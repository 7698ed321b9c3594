#include "platform/udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

bool parseIpv4(std::string_view text, std::uint32_t& address)
{
    std::uint8_t octets[4];
    std::size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        std::size_t start = pos;
        unsigned value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3) {
            value = value * 10 + unsigned(text[pos] - '0');
            ++pos;
        }
        if (pos == start || value > 255)
            return false;
        octets[i] = std::uint8_t(value);
    }
    if (pos != text.size())
        return false;
    address = ipv4(octets[0], octets[1], octets[2], octets[3]);
    return true;
}

std::string formatIpv4(std::uint32_t address, bool padded)
{
    unsigned char o[4];
    std::memcpy(o, &address, 4);  // network order: first octet first in memory
    char text[20];
    std::snprintf(text, sizeof text, padded ? "%03u.%03u.%03u.%03u" : "%u.%u.%u.%u", o[0], o[1], o[2], o[3]);
    return text;
}

bool resolveIpv4(const std::string& host, std::uint32_t& address)
{
    if (parseIpv4(host, address))
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return false;
    bool found = false;
    for (addrinfo* ai = result; ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET && ai->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sin;
            std::memcpy(&sin, ai->ai_addr, sizeof sin);
            address = sin.sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(result);
    return found;
}

static sockaddr_in toSockaddr(const Ipv4Endpoint& ep)
{
    sockaddr_in sin{};
    sin.sin_family = AF_INET;
    sin.sin_port = htons(ep.port);
    sin.sin_addr.s_addr = ep.address;
    return sin;
}

UdpSocket::~UdpSocket() { close(); }

bool UdpSocket::open(const Ipv4Endpoint& local)
{
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return false;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in sin = toSockaddr(local);
    if (wakeFd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
        close();
        return false;
    }
    return true;
}

void UdpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    fd_ = wakeFd_ = -1;
}

Ipv4Endpoint UdpSocket::localEndpoint() const
{
    sockaddr_in sin{};
    socklen_t len = sizeof sin;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &len) != 0)
        return {};
    return {sin.sin_addr.s_addr, ntohs(sin.sin_port)};
}

bool UdpSocket::sendTo(const Ipv4Endpoint& to, const void* data, std::size_t length)
{
    if (fd_ < 0)
        return false;
    sockaddr_in sin = toSockaddr(to);
    ssize_t sent;
    do {
        sent = ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
    } while (sent < 0 && errno == EINTR);
    return sent == ssize_t(length);
}

UdpSocket::Status UdpSocket::receive(void* buffer, std::size_t capacity, std::size_t& length, Ipv4Endpoint& from,
                                     int timeoutMs)
{
    length = 0;
    if (fd_ < 0)
        return Status::Error;
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return Status::Error;
        }
        if (ready == 0)
            return Status::Timeout;
        if (fds[1].revents)
            return Status::Interrupted;
        sockaddr_in sin{};
        socklen_t len = sizeof sin;
        ssize_t got = ::recvfrom(fd_, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sin), &len);
        if (got < 0) {
            // ICMP errors of earlier sends surface here on Linux; they are not fatal.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNREFUSED || errno == EHOSTUNREACH ||
                errno == ENETUNREACH)
                continue;
            return Status::Error;
        }
        length = std::size_t(got);
        from = {sin.sin_addr.s_addr, ntohs(sin.sin_port)};
        return Status::Ok;
    }
}

void UdpSocket::interrupt()
{
    if (wakeFd_ < 0)
        return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

}  // namespace platform
