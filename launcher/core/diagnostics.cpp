#include "launcher/core/diagnostics.h"

#include <vector>

#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/text.h"
#include "platform/clock.h"

namespace ost {

std::string PriorLogPath()
{
    const std::string log = RunLogPath();
    return log.empty() ? LauncherFolder("startup.prior.log") : StripExtension(log, false) + ".prior.log";
}

std::string DiagnosticReportOf(const SystemInformation& info, bool includePriorLog, double oleDate,
                               std::string_view priorLogPath)
{
    std::vector<std::string> lines;
    auto add = [&](std::initializer_list<std::string> more) { lines.insert(lines.end(), more); };
    auto addAll = [&](const std::vector<std::string>& more) { lines.insert(lines.end(), more.begin(), more.end()); };

    // The report's long date, always in English: "Wednesday, August 02, 2006".
    add({"[Diagnostic Report: " + platform::formatOleDate(oleDate, "dddd, mmmm dd, yyyy") + "]", ""});
    add({"App Version: " + VersionText(), ""});

    add({"[Network]", "", "// 1) Someone on the Internet would connect to this",
         "// 2) Someone on your LAN would connect to this",
         "// 3) If you have a router, typically this is what to type in",
         "//    your browser to access it (FireFox, Internet Explorer, ..)", ""});
    addAll(NetworkValueLines(info));
    add({""});

    add({"[Video Mode]", ""});
    addAll(VideoValueLines(info));
    add({""});

    add({"[System]", "", info.osText, ""});
    addAll(SystemValueLines(info));
    add({""});

    add({"[Processes]", "", "// The count usually won't match XP/2000 task manager",
         "// because if you start taskmgr (CTRL-ALT-DEL-> Processes Tab)",
         "// that will be one more process running ;)", ""});
    addAll(ProcessLines(info));
    add({""});

    add({"[International]", ""});
    addAll(InternationalValueLines(info));

    if (includePriorLog) {
        add({"", "[Prior Session Startup Log]", ""});
        if (DetectIfAFileExistsTrueFalseAbs(priorLogPath))
            add({"[quote]", StringFromFile(priorLogPath), "[/quote]"});
        else
            add({"No prior Startup Log exists."});
    }

    std::string report;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            report += kCrLf;
        report += lines[i];
    }
    return report;
}

std::string DiagnosticReport(bool includePriorLog)
{
    return DiagnosticReportOf(CurrentSystemInfo(), includePriorLog, platform::nowOle(), PriorLogPath());
}

}  // namespace ost
