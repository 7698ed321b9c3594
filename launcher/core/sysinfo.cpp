/*
 * Reads the machine's facts, turns each into the summary's display text, and keeps the result in a
 * process-wide SystemInformation that CurrentSystemInfo returns. ReadSystemInformation asks the
 * platform layer and the display provider. The user interface must install that provider through
 * SetDisplayFactsProvider beforehand, or the video values stay empty. GatherSystemInfo stores a
 * fresh reading, carries over any internet address already known, and writes the reading to the
 * run log section by section. It does so through the *ValueLines functions, which can be reused on
 * the stored value.
 */
#include "launcher/core/sysinfo.h"

#include <cmath>

#include "launcher/core/runlog.h"
#include "platform/sysfacts.h"

namespace ost {

namespace {

// Constructed on first use, so a provider set before a gathering is the one ReadSystemInformation
// calls; it stays empty until one is set.
DisplayFactsProvider& DisplayProvider()
{
    static DisplayFactsProvider provider;
    return provider;
}

const std::string kFiftyStars(50, '*');

}  // namespace

void SetDisplayFactsProvider(DisplayFactsProvider provider) { DisplayProvider() = std::move(provider); }

// The stored reading of the process, which GatherSystemInfo replaces wholesale; internetAddress is
// never read from the machine here and is carried over across gatherings.
SystemInformation& CurrentSystemInfo()
{
    static SystemInformation info;
    return info;
}

std::string InternetAddress() { return CurrentSystemInfo().internetAddress; }

// Zero means no speed was found; any other value under 1000, negatives included, is shown in
// megahertz.
std::string CpuSpeedText(long mhz)
{
    if (mhz == 0)
        return "(Undetected)";
    if (mhz < 1000)
        return std::to_string(mhz) + " MHz (Megahertz)";
    // Whole gigahertz after adding 50 MHz, shown with one decimal: 2400 MHz reads 2.0.
    return std::to_string((mhz + 50) / 1000) + ".0 GHz (Gigahertz)";
}

// Puts a comma before each group of three digits counted from the right: 1234567 has seven digits,
// so commas go before indices 1 and 4, giving 1,234,567.
std::string GroupedNumber(std::uint64_t value)
{
    if (value == 0)
        return {};  // every digit place of the pattern is optional
    std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// A zero or negative percent becomes 0, whose grouped text is empty, so the value reads " % used".
std::string MemoryLoadText(int percent)
{
    return GroupedNumber(percent > 0 ? static_cast<std::uint64_t>(percent) : 0) + " % used";
}

// 1536 bytes give (1536 + 512) / 1024 = 2 Kbytes; fewer than 512 bytes round to 0 and leave only "
// Kbytes".
std::string KbytesText(std::uint64_t bytes)
{
    // Kilobytes rounded to the nearest whole one, as the number format rounds.
    return GroupedNumber((bytes + 512) / 1024) + " Kbytes";
}

std::string DisplayModeText(int width, int height, int bitsPerPixel)
{
    return std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(bitsPerPixel) + " bpp";
}

// Depths not listed, such as 0 when no display was described, give empty text.
std::string ColourSettingText(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 4:
        return "(16 Color)";
    case 8:
        return "(256 Color)";
    case 16:
        return "(High Color)";
    case 24:
    case 32:
        return "(True Color)";
    default:
        return {};
    }
}

std::string DefaultGatewayOf(std::string_view localAddress)
{
    const auto dot = localAddress.rfind('.');
    if (localAddress.substr(0, 3) != "192" || dot == std::string_view::npos)
        return "(unknown)";
    return std::string(localAddress.substr(0, dot)) + ".1";
}

// Keeps the text before the first NUL; a name starting with "[" loses its first and last
// characters, so "[System]" becomes "System" and a lone "[" becomes empty.
std::string ProcessNameOf(std::string_view rawName)
{
    std::string_view name = rawName.substr(0, rawName.find('\0'));
    if (!name.empty() && name.front() == '[')
        name = name.substr(1, name.size() >= 2 ? name.size() - 2 : 0);
    return std::string(name);
}

// Numbers under 10 get a leading zero: 7 gives "07) name", while 100 stays "100) name".
std::string ProcessLine(std::size_t number, std::string_view name)
{
    std::string n = std::to_string(number);
    if (n.size() < 2)
        n.insert(0, "0");
    return n + ") " + std::string(name);
}

std::string LabelledLine(std::string_view label, std::string_view value)
{
    std::string line(label.substr(0, 25));
    line.resize(25, ' ');
    line.append(value.substr(0, 255));
    return line;
}

std::string OsText(std::string_view name, std::string_view version, std::string_view build, std::string_view detail)
{
    return std::string(name) + " " + std::string(version) + " build " + std::string(build) + " (" +
           std::string(detail) + ")";
}

// A part the platform cannot supply keeps its field's default: the memory texts stay empty without
// memory facts, and the display fields stay empty or zero without a provider or a display.
SystemInformation ReadSystemInformation()
{
    SystemInformation info;
    const platform::OsFacts os = platform::osFacts();
    info.osText = OsText(os.name, os.version, os.build, os.detail);

    info.cpuMhz = platform::cpuMhz();
    info.cpuText = CpuSpeedText(info.cpuMhz);

    if (const auto memory = platform::memoryFacts()) {
        info.memoryLoadText = MemoryLoadText(memory->loadPercent);
        info.totalMemoryText = KbytesText(memory->totalBytes);
        info.availableMemoryText = KbytesText(memory->availableBytes);
    }

    for (const auto& raw : platform::processNames(kMaxProcessNames))
        info.processes.push_back(ProcessNameOf(raw));

    const auto& provider = DisplayProvider();
    if (const auto display = provider ? provider() : std::nullopt) {
        info.displayPresent = true;
        info.displayModeText = DisplayModeText(display->width, display->height, display->bitsPerPixel);
        info.screenWidth = display->width;
        info.screenHeight = display->height;
        info.colourText = ColourSettingText(display->bitsPerPixel);
        info.refreshHz = display->refreshHz;
        // The description followed by the device enumeration's result, which is 1.
        if (!display->adapter.empty())
            info.displayAdapter = display->adapter + " (1)";
    }

    const auto address = platform::firstIpv4Address();
    info.localAddress = address ? *address : "(error)";
    info.gateway = DefaultGatewayOf(info.localAddress);

    const platform::LocaleCodes locale = platform::localeCodes();
    // Programs without a locale of their own speak English.
    info.language = locale.language.empty() ? "English" : EnglishLanguageName(locale.language);
    info.country = EnglishCountryName(locale.country);
    return info;
}

std::vector<std::string> NetworkValueLines(const SystemInformation& info)
{
    return {LabelledLine("1) Internet IP", info.internetAddress),
            LabelledLine("2) Local IP Address", info.localAddress), LabelledLine("3) Default Gateway", info.gateway)};
}

std::vector<std::string> VideoValueLines(const SystemInformation& info)
{
    // Without a display there is no mode to report: every value stays empty.
    auto number = [&](int n) { return info.displayPresent ? std::to_string(n) : std::string(); };
    return {LabelledLine("Current Mode In Pixels", info.displayModeText),
            LabelledLine("Primary Display Adapter", info.displayAdapter),
            LabelledLine("Resolution Width X ", number(info.screenWidth)),
            LabelledLine("Resolution Height Y", number(info.screenHeight)),
            LabelledLine("Color Setting", info.colourText),
            LabelledLine("Vertical Refresh", info.displayPresent ? number(info.refreshHz) + " Hz" : "")};
}

std::vector<std::string> SystemValueLines(const SystemInformation& info)
{
    return {LabelledLine("CPU Clock Speed", info.cpuText), LabelledLine("Memory Usage %", info.memoryLoadText),
            LabelledLine("Total Physical RAM", info.totalMemoryText),
            LabelledLine("Total Available RAM", info.availableMemoryText),
            LabelledLine("Processes Running:", std::to_string(info.processes.size()))};
}

std::vector<std::string> ProcessLines(const SystemInformation& info)
{
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < info.processes.size(); ++i)
        lines.push_back(ProcessLine(i + 1, info.processes[i]));
    return lines;
}

std::vector<std::string> InternationalValueLines(const SystemInformation& info)
{
    return {LabelledLine("Eng Language Name", info.language), LabelledLine("Eng Country Name", info.country)};
}

// Each section sets the log category before its lines, and the international section is filed
// under the system category. The category is set back to general at the end, so later lines are
// not filed under the system category.
void WriteSystemSummary(const SystemInformation& info)
{
    auto write = [](const std::vector<std::string>& lines) {
        for (const auto& line : lines)
            WriteLog(line);
    };
    SetLogCategory(kLogSystem);
    write({"", kFiftyStars, "System Information", kFiftyStars, "", "[Operating System/Environment]", "",
           "OS = " + info.osText, ""});
    write(SystemValueLines(info));
    WriteLog("");

    SetLogCategory(kLogVideo);
    write({"[Video Mode]", ""});
    write(VideoValueLines(info));
    WriteLog("");

    SetLogCategory(kLogNetwork);
    write({"[Network]", ""});
    write(NetworkValueLines(info));
    WriteLog("");

    SetLogCategory(kLogProcesses);
    write({"[Processes]", ""});
    write(ProcessLines(info));
    WriteLog("");

    SetLogCategory(kLogSystem);
    write({"[International]", ""});
    write(InternationalValueLines(info));
    WriteLog("");
    SetLogCategory(kLogGeneral);
}

// The stored reading is replaced before the summary is written, so CurrentSystemInfo already holds
// the new values while the log lines are produced.
SystemFacts GatherSystemInfo()
{
    WriteLog("Checking system information ...");
    SystemInformation info = ReadSystemInformation();
    // An address from an update reply of this run outlives a second gathering.
    info.internetAddress = CurrentSystemInfo().internetAddress;
    CurrentSystemInfo() = info;
    WriteSystemSummary(info);
    // "(error)" is a text for the reader, not an address for the engine's command line.
    const bool realAddress = platform::isDottedIpv4(info.localAddress);
    return SystemFacts{info.displayAdapter, realAddress ? info.localAddress : std::string()};
}

}  // namespace ost
