// ostrand.exe: the Varnel Launcher.
#include "launcher/core/context.h"
#include "launcher/core/runlog.h"
#include "launcher/core/startup.h"
#include "launcher/core/system_hooks.h"
#include "launcher/launching/engine_command.h"
#include "launcher/launching/install.h"
#include "launcher/ui/display_facts.h"
#include "launcher/ui/qt_dialogs.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    // The arguments belong to the launcher and the engine; Qt sees none of them, so
    // that engine options such as "-geometry" or "-style" are not taken as its own.
    std::string argumentText;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            argumentText += ' ';
        argumentText += argv[i];
    }

    static int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel Launcher"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher"));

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
    return ost::RunLauncher(run.context, argumentText);
}
