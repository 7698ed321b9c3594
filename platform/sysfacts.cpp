#include "platform/sysfacts.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// At most maxBytes from the start of a file; /proc files report no size, so read until
// the end or the cap, whichever comes first.
std::optional<std::string> readPrefix(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string data;
    char buffer[4096];
    while (data.size() < maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes - data.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Calls fn(line) for each line of text until it returns false.
template <class Fn> void eachLine(std::string_view text, Fn fn)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!fn(line) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// A decimal number at the start of s ("2600.000"); nullopt when s does not start with a digit.
std::optional<double> leadingNumber(std::string_view s)
{
    if (s.empty() || s.front() < '0' || s.front() > '9')
        return std::nullopt;
    double value = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < 18 && s[i] >= '0' && s[i] <= '9'; ++i)
        value = value * 10 + (s[i] - '0');
    if (i < s.size() && s[i] == '.') {
        double scale = 0.1;
        for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, scale /= 10)
            value += (s[i] - '0') * scale;
    }
    return value;
}

}  // namespace

std::string osReleaseValue(std::string_view text, std::string_view key)
{
    std::string value;
    eachLine(text, [&](std::string_view line) {
        line = trimBlanks(line);
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            return true;
        std::string_view v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        value.assign(v.substr(0, 256));
        return false;
    });
    return value;
}

OsFacts osFacts()
{
    OsFacts facts;
    struct utsname names {};
    const bool haveUname = ::uname(&names) == 0;
    if (haveUname) {
        facts.build = names.release;
        facts.detail = std::string(names.sysname) + " " + names.machine;
    }
    std::optional<std::string> release = readPrefix("/etc/os-release", 16384);
    if (!release)
        release = readPrefix("/usr/lib/os-release", 16384);
    if (release) {
        facts.name = osReleaseValue(*release, "NAME");
        facts.version = osReleaseValue(*release, "VERSION_ID");
    }
    if (facts.name.empty() && haveUname)
        facts.name = names.sysname;
    if (facts.version.empty() && haveUname) {
        // major.minor of the kernel release "6.1.0-18-amd64"
        const std::string_view r = names.release;
        const auto first = r.find('.');
        const auto second = first == std::string_view::npos ? first : r.find_first_not_of("0123456789", first + 1);
        facts.version = std::string(r.substr(0, second));
    }
    return facts;
}

long cpuMhzFromCpuInfo(std::string_view text)
{
    long mhz = 0;
    eachLine(text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || trimBlanks(line.substr(0, colon)) != "cpu MHz")
            return true;
        const auto value = leadingNumber(trimBlanks(line.substr(colon + 1)));
        if (value && *value < 1e7)
            mhz = std::lround(*value);
        return false;
    });
    return mhz;
}

long cpuMhz()
{
    // The rated top speed where the kernel reports one, else the current speed.
    if (const auto khz = readPrefix("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", 64)) {
        const auto value = leadingNumber(trimBlanks(*khz));
        if (value && *value > 0 && *value < 1e10)
            return std::lround(*value / 1000.0);
    }
    if (const auto info = readPrefix("/proc/cpuinfo", 1 << 16))
        return cpuMhzFromCpuInfo(*info);
    return 0;
}

std::optional<MemoryFacts> memoryFactsFromMeminfo(std::string_view text)
{
    std::optional<double> totalKb, availableKb, freeKb;
    eachLine(text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            return true;
        const std::string_view key = line.substr(0, colon);
        const auto value = leadingNumber(trimBlanks(line.substr(colon + 1)));
        if (key == "MemTotal")
            totalKb = value;
        else if (key == "MemAvailable")
            availableKb = value;
        else if (key == "MemFree")
            freeKb = value;
        return true;
    });
    if (!availableKb)
        availableKb = freeKb;  // kernels before 3.14
    // Up to 2^50 kB (an exabyte) keeps the byte counts inside 64 bits.
    constexpr double kMaxKb = 1125899906842624.0;
    if (!totalKb || !availableKb || *totalKb <= 0 || *totalKb > kMaxKb || *availableKb > *totalKb)
        return std::nullopt;
    MemoryFacts facts;
    facts.totalBytes = static_cast<std::uint64_t>(*totalKb) * 1024;
    facts.availableBytes = static_cast<std::uint64_t>(*availableKb) * 1024;
    facts.loadPercent = static_cast<int>(std::lround((*totalKb - *availableKb) * 100.0 / *totalKb));
    return facts;
}

std::optional<MemoryFacts> memoryFacts()
{
    const auto text = readPrefix("/proc/meminfo", 1 << 16);
    return text ? memoryFactsFromMeminfo(*text) : std::nullopt;
}

std::vector<std::string> processNames(std::size_t limit, const std::string& procRoot)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return names;
    while (names.size() < limit) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        const std::string_view id = entry->d_name;
        if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        // A process that ended since the listing simply has no name to read.
        auto comm = readPrefix(procRoot + "/" + std::string(id) + "/comm", 256);
        if (!comm)
            continue;
        if (!comm->empty() && comm->back() == '\n')
            comm->pop_back();
        // Any process can name itself; a line break in a name must not forge log lines.
        for (char& c : *comm)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        names.push_back(std::move(*comm));
    }
    ::closedir(dir);
    return names;
}

namespace {

// The values of KEY=VALUE lines (udev's records prefix them with "E:").
std::string KeyValue(std::string_view text, std::string_view key)
{
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        start = end + 1;
    }
    return {};
}

std::string LastPart(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LinkTarget(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

std::string displayAdapterName(const std::string& sysRoot, const std::string& udevRoot)
{
    // Cards are "card" and a number; "card0-HDMI-A-1" and the like are their outputs.
    const std::string drm = sysRoot + "/class/drm";
    std::vector<long> cards;
    if (DIR* dir = ::opendir(drm.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name.size() > 4 && name.size() < 12 && name.substr(0, 4) == "card" &&
                name.find_first_not_of("0123456789", 4) == std::string_view::npos)
                cards.push_back(std::strtol(entry->d_name + 4, nullptr, 10));
        }
        ::closedir(dir);
    }
    std::sort(cards.begin(), cards.end());
    for (const long card : cards) {
        const std::string device = drm + "/card" + std::to_string(card) + "/device";
        const auto uevent = readPrefix(device + "/uevent", 16384);
        if (!uevent)
            continue;  // a card without a device behind it
        const std::string driver = KeyValue(*uevent, "DRIVER"), pciId = KeyValue(*uevent, "PCI_ID");
        // udev's record of the device: "+SUBSYSTEM:DEVICE", for example "+pci:0000:00:02.0".
        std::string vendor, model;
        const std::string subsystem = LastPart(LinkTarget(device + "/subsystem"));
        const std::string deviceName = LastPart(LinkTarget(device));
        if (!subsystem.empty() && !deviceName.empty())
            if (const auto record = readPrefix(udevRoot + "/data/+" + subsystem + ":" + deviceName, 65536)) {
                vendor = KeyValue(*record, "E:ID_VENDOR_FROM_DATABASE");
                model = KeyValue(*record, "E:ID_MODEL_FROM_DATABASE");
            }
        std::string name;
        if (!model.empty())
            name = vendor.empty() ? model : vendor + " " + model;
        else if (!driver.empty())
            name = pciId.empty() ? driver : driver + " [" + pciId + "]";
        else
            name = pciId;
        for (char& c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = '?';
        return name;
    }
    return {};
}

std::optional<std::string> firstIpv4Address()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::string address;
    for (const ifaddrs* i = list; i && address.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET)
            continue;
        if ((i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            address = text;
    }
    ::freeifaddrs(list);
    return address;
}

bool isDottedIpv4(std::string_view text)
{
    int parts = 0;
    while (true) {
        std::size_t digits = 0;
        int value = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
            value = value * 10 + (text[digits] - '0');
            if (++digits > 3)
                return false;
        }
        if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0'))
            return false;
        ++parts;
        text.remove_prefix(digits);
        if (text.empty())
            return parts == 4;
        if (text.front() != '.' || parts == 4)
            return false;
        text.remove_prefix(1);
    }
}

LocaleCodes localeCodesOf(std::string_view name)
{
    LocaleCodes codes;
    name = name.substr(0, name.find_first_of(".@"));
    const auto bar = name.find('_');
    const std::string_view language = name.substr(0, bar);
    if (language.empty() || language.size() > 8 || language == "C" || language == "POSIX")
        return codes;
    codes.language.assign(language);
    if (bar != std::string_view::npos)
        codes.country.assign(name.substr(bar + 1, 8));
    return codes;
}

LocaleCodes localeCodes()
{
    for (const char* variable : {"LC_ALL", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return localeCodesOf(value);
    }
    return {};
}

}  // namespace platform
