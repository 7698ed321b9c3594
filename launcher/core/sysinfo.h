#pragma once
// The machine summary the launcher gathers once per run: written into the run log at
// start-up, kept for the run, and shown again by the diagnostics report.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/core/startup.h"

namespace ost {

inline constexpr std::size_t kMaxProcessNames = 100;

// The screen as the window toolkit sees it; the core has no toolkit of its own, so the
// user interface hands these in through a provider.
struct DisplayFacts {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshHz = 0;
    std::string adapter;  // the display device's description
};
// Returns nullopt when there is no display to describe.
using DisplayFactsProvider = std::function<std::optional<DisplayFacts>()>;
void SetDisplayFactsProvider(DisplayFactsProvider provider);

// One per process; every value that could not be found holds its placeholder.
struct SystemInformation {
    std::string osText;
    long cpuMhz = 0;
    std::string cpuText;
    std::string memoryLoadText;
    std::string totalMemoryText;
    std::string availableMemoryText;
    std::vector<std::string> processes;  // at most kMaxProcessNames
    bool displayPresent = false;
    std::string displayModeText;  // "1024x768x32 bpp"
    int screenWidth = 0;
    int screenHeight = 0;
    std::string colourText;
    int refreshHz = 0;
    std::string displayAdapter;  // "description (1)"
    std::string localAddress;    // "(error)" when the adapters could not be read
    std::string gateway;
    std::string internetAddress;  // from the update reply; empty until one arrives
    std::string language;
    std::string country;
};
SystemInformation& CurrentSystemInfo();

// The internet address the last complete update reply reported this run; empty while
// none is known. Engine command lines for "Net IP" connections take it from here.
std::string InternetAddress();

// Logs "Checking system information ...", reads the machine into CurrentSystemInfo(),
// writes the summary into the run log and returns what start-up keeps of it. The local
// address handed on is empty unless one was found.
SystemFacts GatherSystemInfo();
// What GatherSystemInfo reads, without logging or storing it.
SystemInformation ReadSystemInformation();
void WriteSystemSummary(const SystemInformation& info);

// The texts of the summary.
std::string CpuSpeedText(long mhz);
std::string GroupedNumber(std::uint64_t value);  // "###,###,###,###": 0 gives empty text
std::string MemoryLoadText(int percent);
std::string KbytesText(std::uint64_t bytes);
std::string DisplayModeText(int width, int height, int bitsPerPixel);
std::string ColourSettingText(int bitsPerPixel);
std::string DefaultGatewayOf(std::string_view localAddress);
std::string ProcessNameOf(std::string_view rawName);
std::string ProcessLine(std::size_t number, std::string_view name);  // "01) name"
// The label cut or padded to 25 characters, then the value cut to 255.
std::string LabelledLine(std::string_view label, std::string_view value);
std::string OsText(std::string_view name, std::string_view version, std::string_view build, std::string_view detail);

// English names of ISO language and country codes; the code itself when not known.
std::string EnglishLanguageName(std::string_view code);
std::string EnglishCountryName(std::string_view code);

// The summary's sections, as lines; shared by the run log and the diagnostics report.
std::vector<std::string> NetworkValueLines(const SystemInformation& info);
std::vector<std::string> VideoValueLines(const SystemInformation& info);
std::vector<std::string> SystemValueLines(const SystemInformation& info);
std::vector<std::string> ProcessLines(const SystemInformation& info);
std::vector<std::string> InternationalValueLines(const SystemInformation& info);

}  // namespace ost
