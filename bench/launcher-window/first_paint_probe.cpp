// Ends its process right after the first paint of a window:
//   launcher_first_paint_probe main PROGRAMPATH [phases]  the launcher's start-up sequence
//                                                 over the game folder of PROGRAMPATH, then
//                                                 OSTfrm; with "phases", the processor and
//                                                 wall time of each part go to stderr
//   launcher_first_paint_probe empty              one empty QWidget, nothing else
#include "launcher/core/context.h"
#include "launcher/core/dependencies.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/system_hooks.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/install.h"
#include "launcher/ui/display_facts.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/setup_ahead.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/close_signals.h"
#include "launcher/ui/window_drag.h"
#include "launcher/ui/window_openers.h"
#include "launcher/ui/worker_bee.h"
#include "launcher/core/sysinfo.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <type_traits>
#include <string>
#include <vector>

namespace {

// Processor time of the whole process (every thread), wall time and the processor time of
// the interface thread, in milliseconds.
struct Mark {
    std::string name;
    double cpu, wall, interfaceCpu;
};
std::vector<Mark> marks;
bool recording = false;

double Milliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void MarkNow(const std::string& name)
{
    if (recording)
        marks.push_back({name, Milliseconds(CLOCK_PROCESS_CPUTIME_ID), Milliseconds(CLOCK_MONOTONIC),
                         Milliseconds(CLOCK_THREAD_CPUTIME_ID)});
}

// Each part is the time from the previous mark to its own.
void PrintPhases()
{
    if (!recording || marks.empty())
        return;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const double cpu = marks[i].cpu - (i ? marks[i - 1].cpu : 0.0);
        const double wall = i ? marks[i].wall - marks[i - 1].wall : 0.0;
        const double interfaceCpu = marks[i].interfaceCpu - (i ? marks[i - 1].interfaceCpu : 0.0);
        std::fprintf(stderr, "phase %-40s cpu %7.2f ms  wall %7.2f ms  interface thread %7.2f ms\n",
                     marks[i].name.c_str(), cpu, wall, interfaceCpu);
    }
    std::fprintf(stderr, "phase %-40s cpu %7.2f ms  interface thread %7.2f ms\n", "total", marks.back().cpu,
                 marks.back().interfaceCpu);
}

template <class Result, class... Args> void Time(std::function<Result(Args...)>& hook, const std::string& name)
{
    if (!hook || !recording)
        return;
    hook = [inner = hook, name](Args... args) -> Result {
        MarkNow("sequence up to " + name);
        if constexpr (std::is_void_v<Result>) {
            inner(args...);
            MarkNow(name);
        } else {
            Result result = inner(args...);
            MarkNow(name);
            return result;
        }
    };
}

// Ends the process once the window's first paint has been done.
class EndAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
                MarkNow("show and first paint");
                PrintPhases();
                std::fflush(nullptr);
                std::_Exit(0);
            });
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    recording = argc > 3 && std::string(argv[3]) == "phases";
    MarkNow("process start to main (loading, linking)");
    if (mode == "main") {  // as the launcher's main() does
        ost::BeginDependencySignatures();
        if (!std::getenv("OST_PROBE_FONTS_IN_LINE"))
            ost::BeginFontConfiguration();
    }
    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::unique_ptr<ost::InterfaceSetUpAhead> fonts;
    if (mode == "main" && !std::getenv("OST_PROBE_FONTS_IN_LINE"))
        fonts = std::make_unique<ost::InterfaceSetUpAhead>();  // as the launcher's main() does
    if (mode == "main")
        ost::look::SetUpApplication();
    MarkNow("QApplication");
    EndAfterFirstPaint ender;
    if (mode == "empty") {
        QWidget window;
        window.resize(636, 491);
        window.installEventFilter(&ender);
        window.show();
        return QApplication::exec();
    }
    if (mode != "main" || argc < 3) {
        std::fprintf(stderr, "usage: launcher_first_paint_probe main PROGRAMPATH [phases] | empty\n");
        return 2;
    }
    ost::SetExitHook([](int code) { std::_Exit(code); });
    ost::QtDialogs dialogs;
    ost::LauncherRun run(dialogs);
    ost::InstallSystemInfoAndUpdateCheck(run.context, ost::PrimaryDisplayFacts);
    ost::InstallLaunching(run.context);
    ost::SetExternalAddressSource(ost::InternetAddress);
    // The worker window and the main window as the launcher's main() sets them up.
    std::unique_ptr<ost::WorkerBee> worker;
    std::unique_ptr<ost::OSTfrm> window;
    run.hooks.loadWorkerWindow = [&worker] { worker = std::make_unique<ost::WorkerBee>(); };
    run.hooks.showMainWindow = [&]() -> int {
        MarkNow("sequence up to the main window");
        window = std::make_unique<ost::OSTfrm>(run.context);
        window->setOpeners(ost::StandardOpeners(run.context, worker ? &worker->Picture3 : nullptr));
        dialogs.setOwner(window.get());
        ost::CloseOnTermination(window.get());
        ost::CentreOnScreen(window.get());
        window->installEventFilter(&ender);
        MarkNow("OSTfrm built");
        window->show();
        return QApplication::exec();
    };
    ost::StartupHooks& hooks = run.hooks;
    Time(hooks.loadWorkerWindow, "worker window");
    Time(hooks.generateLists, "map and demo lists");
    Time(hooks.convertScreenshots, "screenshots (wait box)");
    Time(hooks.convertDemos, "demo archives (wait box)");
    Time(hooks.registerDemoAssociation, "demo association");
    Time(hooks.seedBrowserRegistry, "browser registry");
    Time(hooks.gatherSystemInfo, "system information");
    Time(hooks.checkForUpdates, "update check");
    return ost::RunLauncherAs(run.context, argv[2], "");
}
