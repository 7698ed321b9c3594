// The processor description table by vendor, family and model, and this machine's
// identification read through the instruction.
#include "platform/cpu_identity.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* vendor;
    int family;
    int model;
    const char* description;
};

const Case kCases[] = {
    {"GenuineIntel", 4, 0, "Intel486(TM) DX processor"},
    {"GenuineIntel", 4, 1, "Intel486(TM) DX processor"},
    {"GenuineIntel", 4, 2, "Intel486(TM) SX processor"},
    {"GenuineIntel", 4, 3, "IntelDX2(TM) processor"},
    {"GenuineIntel", 4, 4, "Intel486(TM) processor"},
    {"GenuineIntel", 4, 5, "IntelSX2(TM) processor"},
    {"GenuineIntel", 4, 6, "Intel486(TM) processor"},
    {"GenuineIntel", 4, 7, "Write-Back Enhanced IntelDX2(TM) processor"},
    {"GenuineIntel", 4, 8, "IntelDX4(TM) processor"},
    {"GenuineIntel", 4, 9, "Intel486(TM) processor"},
    {"GenuineIntel", 4, 15, "Intel486(TM) processor"},
    {"GenuineIntel", 5, 2, "Intel Pentium(r) processor"},
    {"GenuineIntel", 6, 1, "Intel Pentium(r) Pro processor"},
    {"GenuineIntel", 6, 2, "Intel Pentium(r) Pro processor"},
    {"GenuineIntel", 6, 3, "Intel Pentium(r) II processor"},
    {"GenuineIntel", 6, 15, "Intel Pentium(r) II processor"},
    {"GenuineIntel", 15, 0, "Unknown Intel processor (family 15)"},
    {"AuthenticAMD", 4, 3, "Am486 or Am5x86"},
    {"AuthenticAMD", 5, 0, "AMD-K5 (Model 0) processor"},
    {"AuthenticAMD", 5, 1, "AMD-K5 (Model 1) processor"},
    {"AuthenticAMD", 5, 6, "AMD-K6 processor"},
    {"AuthenticAMD", 5, 8, "Unknown AMD processor (instruction set 5)"},
    {"AuthenticAMD", 6, 2, "Unknown AMD processor (instruction set 6)"},
    {"AuthenticAMD", 15, 1, "Unknown AMD (instruction set 15)"},
    {"CyrixInstead", 4, 0, "Cyrix 486"},
    {"CyrixInstead", 5, 0, "Cyrix 6x86 processor"},
    {"CyrixInstead", 6, 0, "Cyrix 6x86MX processor"},
    {"CyrixInstead", 7, 0, "Unknown Cyrix processor (family 7)"},
    {"HygonGenuine", 4, 0, "Unknown 80486 processor"},
    {"HygonGenuine", 5, 0, "Unknown"},
    {"HygonGenuine", 6, 0, "Unknown"},
    {"HygonGenuine", 15, 0, "Unknown"},
};

TEST(CpuIdentity, DescriptionTable)
{
    for (const Case& c : kCases) {
        platform::CpuIdentity id;
        id.vendor = c.vendor;
        id.family = c.family;
        id.model = c.model;
        EXPECT_EQ(platform::processorDescription(id), c.description)
            << c.vendor << " family " << c.family << " model " << c.model;
    }
}

TEST(CpuIdentity, WithoutIdentification)
{
    EXPECT_EQ(platform::processorDescriptionWithoutId(3), "80386 processor");
    EXPECT_EQ(platform::processorDescriptionWithoutId(4), "80486 processor");
    EXPECT_EQ(platform::processorDescriptionWithoutId(5), "Unknown processor");
}

#if defined(__x86_64__)
TEST(CpuIdentity, ThisMachine)
{
    const auto id = platform::cpuIdentity();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->vendor.size(), 12u);
    EXPECT_GE(id->family, 4);  // every processor with the instruction
    EXPECT_TRUE(id->mmx);      // every 64-bit processor has MMX
}
#endif

}  // namespace
