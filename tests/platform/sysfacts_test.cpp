// Machine facts: the parsers over texts in the shapes the kernel writes them, the
// process list over a made-up /proc tree, and the live queries on this machine.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fs.h"
#include "platform/sysfacts.h"
#include "tests/platform/temp_folder.h"

namespace {

using namespace platform;

TEST(SysFacts, OsReleaseValues)
{
    const std::string text =
        "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n"
        "ID=debian\nNAME_EXTRA=x\nVARIANT='Desktop Edition'\n";
    EXPECT_EQ(osReleaseValue(text, "NAME"), "Debian GNU/Linux");
    EXPECT_EQ(osReleaseValue(text, "VERSION_ID"), "12");
    EXPECT_EQ(osReleaseValue(text, "ID"), "debian");
    EXPECT_EQ(osReleaseValue(text, "VARIANT"), "Desktop Edition");
    EXPECT_EQ(osReleaseValue(text, "BUILD_ID"), "");
    EXPECT_EQ(osReleaseValue("NAME=\"", "NAME"), "\"");  // an unpaired quote stays
}

TEST(SysFacts, CpuInfoSpeed)
{
    EXPECT_EQ(cpuMhzFromCpuInfo("processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2600.000\ncpu MHz\t\t: 800.0\n"), 2600);
    EXPECT_EQ(cpuMhzFromCpuInfo("cpu MHz : 1949.6\n"), 1950);
    EXPECT_EQ(cpuMhzFromCpuInfo("processor : 0\nBogoMIPS : 50.00\n"), 0);  // ARM kernels name no speed
    EXPECT_EQ(cpuMhzFromCpuInfo("cpu MHz : unknown\n"), 0);
    EXPECT_EQ(cpuMhzFromCpuInfo("cpu MHz : 99999999999999999999999\n"), 0);
    EXPECT_EQ(cpuMhzFromCpuInfo(""), 0);
}

TEST(SysFacts, MemInfo)
{
    const auto facts = memoryFactsFromMeminfo(
        "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    4000000 kB\n");
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->totalBytes, 16000000ull * 1024);
    EXPECT_EQ(facts->availableBytes, 4000000ull * 1024);
    EXPECT_EQ(facts->loadPercent, 75);

    // Kernels before MemAvailable: the free memory stands in.
    const auto old = memoryFactsFromMeminfo("MemTotal: 1000 kB\nMemFree: 333 kB\n");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->loadPercent, 67);

    EXPECT_FALSE(memoryFactsFromMeminfo("MemFree: 1000 kB\n"));
    EXPECT_FALSE(memoryFactsFromMeminfo("MemTotal: 100 kB\nMemAvailable: 200 kB\n"));
    EXPECT_FALSE(memoryFactsFromMeminfo("MemTotal: 999999999999999999999 kB\nMemAvailable: 1 kB\n"));
    EXPECT_FALSE(memoryFactsFromMeminfo(""));
}

struct Ipv4Case {
    const char* text;
    bool valid;
};

class DottedIpv4 : public ::testing::TestWithParam<Ipv4Case> {};

TEST_P(DottedIpv4, OnlyFourPlainNumbers)
{
    EXPECT_EQ(isDottedIpv4(GetParam().text), GetParam().valid) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Table, DottedIpv4,
                         ::testing::Values(Ipv4Case{"203.0.113.7", true}, Ipv4Case{"0.0.0.0", true},
                                           Ipv4Case{"255.255.255.255", true}, Ipv4Case{"256.1.1.1", false},
                                           Ipv4Case{"1.2.3", false}, Ipv4Case{"1.2.3.4.5", false},
                                           Ipv4Case{"01.2.3.4", false}, Ipv4Case{"1.2.3.4 +exec evil.cfg", false},
                                           Ipv4Case{"1.2.3.4\r\n", false}, Ipv4Case{" 1.2.3.4", false},
                                           Ipv4Case{"1.2.3.", false}, Ipv4Case{"1..3.4", false},
                                           Ipv4Case{"-1.2.3.4", false}, Ipv4Case{"1.2.3.1234", false},
                                           Ipv4Case{"::1", false}, Ipv4Case{"", false}));

TEST(SysFacts, LocaleNames)
{
    EXPECT_EQ(localeCodesOf("en_US.UTF-8").language, "en");
    EXPECT_EQ(localeCodesOf("en_US.UTF-8").country, "US");
    EXPECT_EQ(localeCodesOf("de_DE@euro").country, "DE");
    EXPECT_EQ(localeCodesOf("fr").language, "fr");
    EXPECT_EQ(localeCodesOf("fr").country, "");
    for (const char* none : {"C", "C.UTF-8", "POSIX", ""}) {
        EXPECT_EQ(localeCodesOf(none).language, "") << none;
        EXPECT_EQ(localeCodesOf(none).country, "") << none;
    }
}

TEST(SysFacts, ProcessNamesStopAtTheLimit)
{
    platform::testing::TempFolder proc;
    const std::string root = proc.path();
    for (int pid = 1; pid <= 120; ++pid) {
        const std::string dir = root + "/" + std::to_string(pid);
        ASSERT_EQ(makeDir(dir), kSuccess);
        ASSERT_EQ(writeFile(dir + "/comm", "proc" + std::to_string(pid) + "\n"), kSuccess);
    }
    // Entries that are no process, and a process that ended while being listed.
    for (const char* other : {"/self", "/sys", "/121"})
        ASSERT_EQ(makeDir(root + other), kSuccess);

    const auto names = processNames(100, root);
    ASSERT_EQ(names.size(), 100u);
    for (const auto& name : names) {
        EXPECT_EQ(name.rfind("proc", 0), 0u) << name;
        EXPECT_EQ(name.find('\n'), std::string::npos) << name;
    }
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());

    EXPECT_EQ(processNames(1000, root).size(), 120u);

    // A name with control characters cannot break a log or report line.
    platform::testing::TempFolder forged;
    ASSERT_EQ(makeDir(forged.path() + "/7"), kSuccess);
    ASSERT_EQ(writeFile(forged.path() + "/7/comm", "x\r\nFile Dependency 1\t\n"), kSuccess);
    EXPECT_EQ(processNames(100, forged.path()), std::vector<std::string>{"x??File Dependency 1?"});
    EXPECT_TRUE(processNames(100, root + "/missing").empty());
}

TEST(SysFacts, LiveMachine)
{
    // This very process is among the running ones (its comm is its name cut to 15).
    const std::string self = readFile("/proc/self/comm").value_or("");
    ASSERT_FALSE(self.empty());
    const auto names = processNames(1000000);
    EXPECT_NE(std::find(names.begin(), names.end(), self.substr(0, self.size() - 1)), names.end());

    const OsFacts os = osFacts();
    EXPECT_FALSE(os.name.empty());
    EXPECT_FALSE(os.version.empty());
    EXPECT_FALSE(os.build.empty());
    EXPECT_NE(os.detail.find("Linux"), std::string::npos);

    const auto memory = memoryFacts();
    ASSERT_TRUE(memory);
    EXPECT_GT(memory->totalBytes, 0u);
    EXPECT_LE(memory->availableBytes, memory->totalBytes);

    const auto address = firstIpv4Address();
    ASSERT_TRUE(address);
    if (!address->empty()) {
        EXPECT_TRUE(isDottedIpv4(*address)) << *address;
        EXPECT_NE(address->rfind("127.", 0), 0u) << *address;
    }
}

}  // namespace
