// Ends its process right after the first paint of a window:
//   launcher_first_paint_probe main PROGRAMPATH   the launcher's start-up sequence over the
//                                                 game folder of PROGRAMPATH, then OSTfrm
//   launcher_first_paint_probe empty              one empty QWidget, nothing else
#include "launcher/core/context.h"
#include "launcher/core/dependencies.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/system_hooks.h"
#include "launcher/launching/install.h"
#include "launcher/ui/display_facts.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/qt_dialogs.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Ends the process once the window's first paint has been done.
class EndAfterFirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] {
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
    if (mode == "main")
        ost::BeginDependencySignatures();  // as the launcher's main() does
    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    EndAfterFirstPaint ender;
    if (mode == "empty") {
        QWidget window;
        window.resize(636, 491);
        window.installEventFilter(&ender);
        window.show();
        return QApplication::exec();
    }
    if (mode != "main" || argc != 3) {
        std::fprintf(stderr, "usage: launcher_first_paint_probe main PROGRAMPATH | empty\n");
        return 2;
    }
    ost::SetExitHook([](int code) { std::_Exit(code); });
    ost::QtDialogs dialogs;
    ost::LauncherRun run(dialogs);
    ost::InstallSystemInfoAndUpdateCheck(run.context, ost::PrimaryDisplayFacts);
    ost::InstallLaunching(run.context);
    std::unique_ptr<ost::OSTfrm> window;
    run.hooks.showMainWindow = [&]() -> int {
        window = std::make_unique<ost::OSTfrm>(run.context);
        dialogs.setOwner(window.get());
        window->installEventFilter(&ender);
        window->show();
        return QApplication::exec();
    };
    return ost::RunLauncherAs(run.context, argv[2], "");
}
