// Address texts: plain and zero-padded dotted forms, and their round trip through the
// parser.
#include <gtest/gtest.h>

#include <string>

#include "browser/model/ipv4.h"

namespace pellix {
namespace {

struct Case {
    std::uint8_t a, b, c, d;
    const char* plain;
    const char* padded;
};

TEST(Ipv4Text, FormatsEveryOctetWidth)
{
    const Case cases[] = {
        {0, 0, 0, 0, "0.0.0.0", "000.000.000.000"},       {255, 255, 255, 255, "255.255.255.255", "255.255.255.255"},
        {127, 0, 0, 1, "127.0.0.1", "127.000.000.001"},   {10, 9, 100, 99, "10.9.100.99", "010.009.100.099"},
        {1, 20, 200, 5, "1.20.200.5", "001.020.200.005"}, {192, 168, 110, 101, "192.168.110.101", "192.168.110.101"},
    };
    for (const Case& t : cases) {
        const std::uint32_t ip = ipFromOctets(t.a, t.b, t.c, t.d);
        EXPECT_EQ(formatIp(ip), t.plain);
        EXPECT_EQ(formatIpPadded(ip), t.padded);
    }
}

TEST(Ipv4Text, RoundTripsThroughTheParser)
{
    // Every octet value in every position comes back as itself from both forms.
    for (unsigned v = 0; v < 256; ++v) {
        const auto o = static_cast<std::uint8_t>(v);
        const auto other = static_cast<std::uint8_t>(255 - v);
        for (std::uint32_t ip : {ipFromOctets(o, other, 7, 70), ipFromOctets(7, o, other, 70),
                                 ipFromOctets(70, 7, o, other), ipFromOctets(other, 70, 7, o)}) {
            EXPECT_EQ(parseDottedIp(formatIp(ip)), ip);
            EXPECT_EQ(parseDottedIp(formatIpPadded(ip)), ip);
            EXPECT_EQ(formatIpPadded(ip).size(), 15u);
        }
    }
}

}  // namespace
}  // namespace pellix
