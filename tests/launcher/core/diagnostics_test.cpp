// The diagnostics report, byte for byte, over a fixed summary.
#include <gtest/gtest.h>

#include "launcher/core/diagnostics.h"
#include "launcher/core/runlog.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "tests/platform/temp_folder.h"

namespace ost {
namespace {

// Sets every field the report prints to a fixed value, so the expected text can be written out in
// full. It lists two processes, so both the count line and the numbered list can be checked.
SystemInformation FixedSummary()
{
    SystemInformation info;
    info.osText = "Debian GNU/Linux 12 build 6.1.0-18-amd64 (Linux x86_64)";
    info.cpuText = "2.0 GHz (Gigahertz)";
    info.memoryLoadText = "37 % used";
    info.totalMemoryText = "16,330,012 Kbytes";
    info.availableMemoryText = "10,288,908 Kbytes";
    info.processes = {"systemd", "kthreadd"};
    info.displayPresent = true;
    info.displayModeText = "1024x768x32 bpp";
    info.screenWidth = 1024;
    info.screenHeight = 768;
    info.colourText = "(True Color)";
    info.refreshHz = 75;
    info.displayAdapter = "llvmpipe (LLVM 15.0.6, 256 bits) (1)";
    info.localAddress = "192.168.1.23";
    info.gateway = "192.168.1.1";
    info.internetAddress = "203.0.113.7";
    info.language = "English";
    info.country = "United States";
    return info;
}

// Puts CR LF between lines and none after the last, e.g. {"a", "b"} gives "a\r\nb", to match a
// report that does not end in a line end.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Labels are padded to a 25-character column, the process count is the size of the process list,
// and processes are numbered with two digits starting at 01. The version line comes from
// VersionText, so the expected text follows the version that is built in.
const std::vector<std::string> kReportBody = {
    "[Diagnostic Report: Wednesday, August 02, 2006]",
    "",
    "App Version: " + VersionText(),
    "",
    "[Network]",
    "",
    "// 1) Someone on the Internet would connect to this",
    "// 2) Someone on your LAN would connect to this",
    "// 3) If you have a router, typically this is what to type in",
    "//    your browser to access it (FireFox, Internet Explorer, ..)",
    "",
    "1) Internet IP           203.0.113.7",
    "2) Local IP Address      192.168.1.23",
    "3) Default Gateway       192.168.1.1",
    "",
    "[Video Mode]",
    "",
    "Current Mode In Pixels   1024x768x32 bpp",
    "Primary Display Adapter  llvmpipe (LLVM 15.0.6, 256 bits) (1)",
    "Resolution Width X       1024",
    "Resolution Height Y      768",
    "Color Setting            (True Color)",
    "Vertical Refresh         75 Hz",
    "",
    "[System]",
    "",
    "Debian GNU/Linux 12 build 6.1.0-18-amd64 (Linux x86_64)",
    "",
    "CPU Clock Speed          2.0 GHz (Gigahertz)",
    "Memory Usage %           37 % used",
    "Total Physical RAM       16,330,012 Kbytes",
    "Total Available RAM      10,288,908 Kbytes",
    "Processes Running:       2",
    "",
    "[Processes]",
    "",
    "// The count usually won't match XP/2000 task manager",
    "// because if you start taskmgr (CTRL-ALT-DEL-> Processes Tab)",
    "// that will be one more process running ;)",
    "",
    "01) systemd",
    "02) kthreadd",
    "",
    "[International]",
    "",
    "Eng Language Name        English",
    "Eng Country Name         United States",
};

class Diagnostics : public ::testing::Test {
protected:
    platform::testing::TempFolder folder;
    // The prior log lies inside the test's own folder, so it is absent unless a test writes it.
    const std::string prior = folder.path() + "/startup.prior.log";
    // The moment passed in as the report time; only its date appears in the heading.
    const double day = platform::oleFromParts({2006, 8, 2, 14, 5, 9});
};

TEST_F(Diagnostics, ReportWithoutPriorLog)
{
    // With the prior-log flag false, the report is the body alone.
    EXPECT_EQ(DiagnosticReportOf(FixedSummary(), false, day, prior), Joined(kReportBody));
}

TEST_F(Diagnostics, NoEarlierRun)
{
    auto lines = kReportBody;
    // With the flag on but no file at the prior path, the section is still added, with a line
    // saying that no log exists.
    lines.insert(lines.end(), {"", "[Prior Session Startup Log]", "", "No prior Startup Log exists."});
    EXPECT_EQ(DiagnosticReportOf(FixedSummary(), true, day, prior), Joined(lines));
}

TEST_F(Diagnostics, PriorLogQuotedWhole)
{
    const std::string log = "****\r\nStart up log: x\r\n\r\nNormal application termination\r\n";
    ASSERT_EQ(platform::writeFile(prior, log), platform::kSuccess);
    auto lines = kReportBody;
    // The log goes in as a single element, so its own CR LF line ends are kept as they are, and
    // Joined adds one more before the closing tag.
    lines.insert(lines.end(), {"", "[Prior Session Startup Log]", "", "[quote]", log, "[/quote]"});
    EXPECT_EQ(DiagnosticReportOf(FixedSummary(), true, day, prior), Joined(lines));
}

TEST_F(Diagnostics, WithoutADisplayTheVideoValuesAreEmpty)
{
    SystemInformation info = FixedSummary();
    // With displayPresent false, the width, height and refresh values print as empty even though
    // screenWidth, screenHeight and refreshHz still hold numbers; each label is followed directly
    // by the line end.
    info.displayPresent = false;
    info.displayModeText.clear();
    info.colourText.clear();
    info.displayAdapter.clear();
    const std::string report = DiagnosticReportOf(info, false, day, prior);
    EXPECT_NE(report.find("\r\nResolution Width X       \r\nResolution Height Y      \r\n"), std::string::npos);
    EXPECT_NE(report.find("\r\nVertical Refresh         \r\n"), std::string::npos);
}

}  // namespace
}  // namespace ost
