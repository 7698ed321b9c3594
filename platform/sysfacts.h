#pragma once
// Facts about the machine for the launcher's system summary: operating system, processor
// speed, memory, running processes, the first IPv4 address and the locale. Each query
// answers with what it found or with an empty / zero / nullopt result; none throws.
// The text parsers are public so that they can be tried on files other than /proc's.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct OsFacts {
    std::string name;     // the distribution's NAME, else the kernel's name
    std::string version;  // the distribution's VERSION_ID, else the kernel's major.minor
    std::string build;    // the kernel release
    std::string detail;   // kernel name and machine, "Linux x86_64"
};
OsFacts osFacts();

// The value of KEY= in an os-release text, unquoted; empty when absent.
std::string osReleaseValue(std::string_view text, std::string_view key);

// The processor's rated speed in MHz, 0 when unknown.
long cpuMhz();
// The first "cpu MHz : 2600.000" of a /proc/cpuinfo text, rounded; 0 when absent.
long cpuMhzFromCpuInfo(std::string_view text);

struct MemoryFacts {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0;
    int loadPercent = 0;  // share of physical memory in use
};
std::optional<MemoryFacts> memoryFacts();
std::optional<MemoryFacts> memoryFactsFromMeminfo(std::string_view text);

// Names of running processes in the order procRoot lists them (at most limit), each its
// "comm" without the line end.
std::vector<std::string> processNames(std::size_t limit, const std::string& procRoot = "/proc");

// The description of the first display device the system lists: the lowest-numbered
// DRM card under sysRoot (class/drm/cardN), named by the vendor and model names the
// device database gave it (udev's record of the device under udevRoot), else by its
// driver and PCI ID ("i915 [8086:5917]"), else by its driver alone; empty when the
// system lists no display device. Control characters read from the files become "?".
std::string displayAdapterName(const std::string& sysRoot = "/sys", const std::string& udevRoot = "/run/udev");

// The address of the first interface that is up, not a loopback and has an IPv4 address;
// empty when there is none; nullopt when the interfaces cannot be queried.
std::optional<std::string> firstIpv4Address();

// True for exactly four dot-separated decimal numbers 0..255 (no signs, spaces or
// leading zeros), the only form of address handed on to other programs.
bool isDottedIpv4(std::string_view text);

// Language and country codes of the user's locale ("en", "US"); empty when the locale
// names none (C, POSIX).
struct LocaleCodes {
    std::string language;
    std::string country;
};
LocaleCodes localeCodes();                               // LC_ALL, else LANG
LocaleCodes localeCodesOf(std::string_view localeName);  // "en_US.UTF-8@euro"

}  // namespace platform
