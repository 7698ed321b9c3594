// Machine facts: the parsers over texts in the shapes the kernel writes them, the
// process list over a made-up /proc tree, and the live queries on this machine.
#include <gtest/gtest.h>
#include <unistd.h>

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

// A made-up /sys and udev database in the shapes the kernel and udev write them.
class DisplayAdapter : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys = folder.path() + "/sys";
        udev = folder.path() + "/udev";
        for (const std::string dir : {"/sys", "/sys/class", "/sys/class/drm", "/sys/bus", "/sys/bus/pci",
                                      "/sys/bus/platform", "/sys/devices", "/udev", "/udev/data"})
            ASSERT_EQ(makeDir(folder.path() + dir), kSuccess) << dir;
    }
    // A card whose device is devices/NAME on the bus, with the uevent text given.
    void Card(const std::string& card, const std::string& bus, const std::string& name, const std::string& uevent)
    {
        const std::string device = sys + "/devices/" + name;
        ASSERT_EQ(makeDir(device), kSuccess);
        ASSERT_EQ(writeFile(device + "/uevent", uevent), kSuccess);
        ASSERT_EQ(::symlink(("../../bus/" + bus).c_str(), (device + "/subsystem").c_str()), 0);
        ASSERT_EQ(makeDir(sys + "/class/drm/" + card), kSuccess);
        ASSERT_EQ(::symlink(("../../../devices/" + name).c_str(), (sys + "/class/drm/" + card + "/device").c_str()), 0);
    }
    void Record(const std::string& id, const std::string& text)
    {
        ASSERT_EQ(writeFile(udev + "/data/+" + id, text), kSuccess);
    }
    platform::testing::TempFolder folder;
    std::string sys, udev;
};

TEST_F(DisplayAdapter, IsTheFirstCardNamedByTheDeviceDatabase)
{
    EXPECT_EQ(displayAdapterName(sys, udev), "");  // no card at all
    // Outputs of a card and a card without a device are not cards to describe.
    ASSERT_EQ(makeDir(sys + "/class/drm/card0-eDP-1"), kSuccess);
    ASSERT_EQ(makeDir(sys + "/class/drm/renderD128"), kSuccess);
    ASSERT_EQ(makeDir(sys + "/class/drm/card11"), kSuccess);
    Card("card10", "pci", "0000:01:00.0", "DRIVER=amdgpu\nPCI_ID=1002:73BF\n");
    Card("card2", "pci", "0000:00:02.0",
         "DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:5917\nPCI_SLOT_NAME=0000:00:02.0\n");
    EXPECT_EQ(displayAdapterName(sys, udev), "i915 [8086:5917]");  // card2 before card10

    Record("pci:0000:00:02.0",
           "I:123\nE:ID_PCI_CLASS_FROM_DATABASE=Display controller\n"
           "E:ID_VENDOR_FROM_DATABASE=Intel Corporation\nE:ID_MODEL_FROM_DATABASE=UHD Graphics 620\n");
    EXPECT_EQ(displayAdapterName(sys, udev), "Intel Corporation UHD Graphics 620");
    Record("pci:0000:00:02.0", "E:ID_MODEL_FROM_DATABASE=UHD Graphics 620\r\nE:ID_VENDOR=x\n");
    EXPECT_EQ(displayAdapterName(sys, udev), "UHD Graphics 620?");

    // A card on another bus without a PCI ID, and without any name at all.
    platform::testing::TempFolder other;
    sys = other.path() + "/sys";
    udev = other.path() + "/udev";
    for (const std::string dir :
         {"/sys", "/sys/class", "/sys/class/drm", "/sys/bus", "/sys/bus/platform", "/sys/devices"})
        ASSERT_EQ(makeDir(other.path() + dir), kSuccess);
    Card("card0", "platform", "gpu", "DRIVER=vc4\nOF_NAME=gpu\n");
    EXPECT_EQ(displayAdapterName(sys, udev), "vc4");
    ASSERT_EQ(writeFile(sys + "/devices/gpu/uevent", "OF_NAME=gpu\n"), kSuccess);
    EXPECT_EQ(displayAdapterName(sys, udev), "");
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
