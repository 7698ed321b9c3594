#pragma once
// IPv4 UDP sockets and name resolution. Addresses are 32-bit values in network byte
// order (as they travel on the wire); ports are in host byte order.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

struct Ipv4Endpoint {
    std::uint32_t address = 0;  // network byte order
    std::uint16_t port = 0;     // host byte order
    bool operator==(const Ipv4Endpoint&) const = default;
};

// "a.b.c.d" -> address in network order; false unless exactly four decimal octets.
bool parseIpv4(std::string_view text, std::uint32_t& address);
// "%d.%d.%d.%d", or "%03d.%03d.%03d.%03d" when padded.
std::string formatIpv4(std::uint32_t address, bool padded = false);
// Dotted text or a DNS name; the first IPv4 address found. Blocks on DNS.
bool resolveIpv4(const std::string& host, std::uint32_t& address);
// Network-order address from four octets (a.b.c.d).
constexpr std::uint32_t ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    // The bytes a b c d in memory, read as a host integer.
    if constexpr (std::endian::native == std::endian::little)
        return std::uint32_t(a) | std::uint32_t(b) << 8 | std::uint32_t(c) << 16 | std::uint32_t(d) << 24;
    else
        return std::uint32_t(d) | std::uint32_t(c) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// One unconnected datagram socket. receive() blocks until a datagram arrives, the
// time-out passes or interrupt() is called from another thread; after interrupt()
// every later receive returns Interrupted until the socket is reopened.
class UdpSocket {
public:
    enum class Status { Ok, Timeout, Interrupted, Error };

    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool open(const Ipv4Endpoint& local = {});
    void close();
    bool isOpen() const { return fd_ >= 0; }
    Ipv4Endpoint localEndpoint() const;

    bool sendTo(const Ipv4Endpoint& to, const void* data, std::size_t length);
    // At most capacity bytes are stored; longer datagrams are cut (length = stored bytes).
    // timeoutMs < 0 waits without limit.
    Status receive(void* buffer, std::size_t capacity, std::size_t& length, Ipv4Endpoint& from, int timeoutMs = -1);
    void interrupt();

private:
    int fd_ = -1;
    int wakeFd_ = -1;
};

}  // namespace platform
