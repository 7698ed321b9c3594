/*
 * scanAddressText walks any text, even HTML, and calls back once for each dotted four-part address
 * it finds, with the port after a colon or the default port. The table shows what happens with
 * each input. A number above 255 is skipped and scanning goes on from the next number. A port is
 * cut to 16 bits: 70000 - 65536 = 4464. A colon with no digits gives port 0. Scanning stops at a
 * zero byte.
 */
#include <gtest/gtest.h>

#include "browser/net/address_scan.h"

using namespace pellix;

namespace {
// Joins each found endpoint as "a.b.c.d:port", separated by spaces, so each row compares as one
// string.
std::string scan(std::string_view text, std::uint16_t port)
{
    std::string out;
    scanAddressText(text, port, [&](const platform::Ipv4Endpoint& ep) {
        if (!out.empty())
            out += ' ';
        out += platform::formatIpv4(ep.address) + ":" + std::to_string(ep.port);
    });
    return out;
}
}  // namespace

struct ScanRow {
    std::string text;
    std::uint16_t defaultPort;
    std::string found;
};

class AddressScan : public testing::TestWithParam<ScanRow> {};

TEST_P(AddressScan, Finds)
{
    EXPECT_EQ(scan(GetParam().text, GetParam().defaultPort), GetParam().found) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddressScan,
    testing::Values(ScanRow{"<td>1.2.3.4:27501</td><td>5.6.7.8,</td>", 27500, "1.2.3.4:27501 5.6.7.8:27500"},
                    ScanRow{"300.1.2.3.4", 26000, "1.2.3.4:26000"},  // 300 rejected, the rest scanned
                    ScanRow{"1.2.3a", 26000, ""},                    // three numbers and a letter
                    ScanRow{"version 2.5.1.9 released", 26000, "2.5.1.9:26000"},
                    ScanRow{"10.0.0.1", 26000, "10.0.0.1:26000"},       // at the very end
                    ScanRow{"10.0.0.1:", 26000, "10.0.0.1:0"},          // a colon without digits
                    ScanRow{"10.0.0.1:70000", 26000, "10.0.0.1:4464"},  // port kept to 16 bits
                    ScanRow{"1.2.3.4.5.6.7.8", 27910, "1.2.3.4:27910 5.6.7.8:27910"}, ScanRow{"1..2.3.4", 26000, ""},
                    ScanRow{"99999999999999999999.1.2.3.4", 26000, "1.2.3.4:26000"},
                    ScanRow{"a 1.2.3.4 b 5.6.7.8:9 c", 1, "1.2.3.4:1 5.6.7.8:9"},
                    ScanRow{std::string("1.2.3.4\0 5.6.7.8", 15), 26000, "1.2.3.4:26000"},  // text ends at zero
                    ScanRow{"", 26000, ""}, ScanRow{"no digits at all", 26000, ""}));

// A 200000-digit run and 50000 repeats of "1." must both finish. The second check asks only that
// something was found.
TEST(AddressScanBounds, LongTextsTerminate)
{
    std::string text(200000, '9');
    text += ".1.1.1.1";
    EXPECT_EQ(scan(text, 26000), "1.1.1.1:26000");
    std::string dots;
    for (int i = 0; i < 50000; ++i)
        dots += "1.";
    EXPECT_FALSE(scan(dots, 26000).empty());
}
