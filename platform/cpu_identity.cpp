#include "platform/cpu_identity.h"

#include <cstdio>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

std::string formatted(const char* format, int value)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string intelDescription(int family, int model)
{
    switch (family) {
    case 4:
        switch (model) {
        case 0:
        case 1:
            return "Intel486(TM) DX processor";
        case 2:
            return "Intel486(TM) SX processor";
        case 3:
            return "IntelDX2(TM) processor";
        case 5:
            return "IntelSX2(TM) processor";
        case 7:
            return "Write-Back Enhanced IntelDX2(TM) processor";
        case 8:
            return "IntelDX4(TM) processor";
        default:
            return "Intel486(TM) processor";  // 4, 6 and 9 or more
        }
    case 5:
        return "Intel Pentium(r) processor";
    case 6:
        return model >= 3 ? "Intel Pentium(r) II processor" : "Intel Pentium(r) Pro processor";
    default:
        return formatted("Unknown Intel processor (family %d)", family);
    }
}

std::string amdDescription(int family, int model)
{
    switch (family) {
    case 4:
        return "Am486 or Am5x86";
    case 5:
        if (model == 0 || model == 1)
            return formatted("AMD-K5 (Model %d) processor", model);
        if (model == 6)
            return "AMD-K6 processor";
        return "Unknown AMD processor (instruction set 5)";
    case 6:
        return "Unknown AMD processor (instruction set 6)";
    default:
        return formatted("Unknown AMD (instruction set %d)", family);
    }
}

std::string cyrixDescription(int family)
{
    switch (family) {
    case 4:
        return "Cyrix 486";
    case 5:
        return "Cyrix 6x86 processor";
    case 6:
        return "Cyrix 6x86MX processor";
    default:
        return formatted("Unknown Cyrix processor (family %d)", family);
    }
}

}  // namespace

std::optional<CpuIdentity> cpuIdentity()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return std::nullopt;
    CpuIdentity id;
    char vendor[13] = {};
    std::memcpy(vendor, &b, 4);
    std::memcpy(vendor + 4, &d, 4);
    std::memcpy(vendor + 8, &c, 4);
    id.vendor = vendor;
    if (a >= 1 && __get_cpuid(1, &a, &b, &c, &d)) {
        id.stepping = static_cast<int>(a & 0xf);
        id.model = static_cast<int>((a >> 4) & 0xf);
        id.family = static_cast<int>((a >> 8) & 0xf);
        id.mmx = ((d >> 23) & 1) != 0;
    }
    return id;
#else
    return std::nullopt;
#endif
}

std::string processorDescription(const CpuIdentity& id)
{
    if (id.vendor == "GenuineIntel")
        return intelDescription(id.family, id.model);
    if (id.vendor == "AuthenticAMD")
        return amdDescription(id.family, id.model);
    if (id.vendor == "CyrixInstead")
        return cyrixDescription(id.family);
    return id.family == 4 ? "Unknown 80486 processor" : "Unknown";
}

std::string processorDescriptionWithoutId(int family)
{
    if (family == 3)
        return "80386 processor";
    if (family == 4)
        return "80486 processor";
    return "Unknown processor";
}

}  // namespace platform
