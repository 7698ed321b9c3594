// ostrand.exe: the Varnel Launcher.
#include "launcher/core/context.h"
#include "launcher/core/dependencies.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/system_hooks.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/install.h"
#include "launcher/ui/close_signals.h"
#include "launcher/ui/display_facts.h"
#include "launcher/ui/setup_ahead.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/window_drag.h"
#include "launcher/ui/window_openers.h"
#include "launcher/ui/worker_bee.h"
#include "platform/fs.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The arguments belong to the launcher and the engine; Qt sees none of them, so
    // that engine options such as "-geometry" or "-style" are not taken as its own.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Past "ulimit -f" a write fails with its reason (settings record, run log, screenshots)
    // instead of the process dying mid-write.
    platform::ignoreFileSizeLimitSignal();

    // The run log signs the loaded libraries (megabytes); that work runs beside the
    // toolkit's set-up and the first start-up steps.
    ost::BeginDependencySignatures();
    ost::BeginFontConfiguration();

    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const ost::InterfaceSetUpAhead fonts;
    ost::look::SetUpApplication();

    // The launcher ends from inside its start-up or its windows while Qt's own threads
    // (D-Bus, fonts) may still run; ending without static destructors keeps those threads
    // from touching objects that are being torn down. The run log is closed after every line.
    ost::SetExitHook([](int exitCode) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    });

    ost::QtDialogs dialogs;
    ost::LauncherRun run(dialogs);
    ost::InstallSystemInfoAndUpdateCheck(run.context, ost::PrimaryDisplayFacts);
    ost::InstallLaunching(run.context);
    ost::SetExternalAddressSource(ost::InternetAddress);

    std::unique_ptr<ost::WorkerBee> worker;
    std::unique_ptr<ost::OSTfrm> mainWindow;
    run.hooks.loadWorkerWindow = [&worker] { worker = std::make_unique<ost::WorkerBee>(); };
    run.hooks.showMainWindow = [&]() -> int {
        // Without a display nobody could see or close the window: the run ends here.
        if (!ost::HasRealDisplay()) {
            ost::FinishAndExit(run.context);
            return 0;
        }
        mainWindow = std::make_unique<ost::OSTfrm>(run.context);
        mainWindow->setOpeners(ost::StandardOpeners(run.context, worker ? &worker->Picture3 : nullptr));
        dialogs.setOwner(mainWindow.get());
        ost::CloseOnTermination(mainWindow.get());
        ost::CentreOnScreen(mainWindow.get());
        mainWindow->show();
        const int exitCode = QApplication::exec();
        // Closing the window has finished the run; should the event loop end any other
        // way, the run still finishes (and saves) exactly once.
        ost::FinishAndExit(run.context);
        return exitCode;
    };
    return ost::RunLauncherAs(run.context, platform::executablePath(), arguments);
}
