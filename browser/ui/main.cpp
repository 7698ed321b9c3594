// pellix.exe: the server browser. "pellix.exe FILE.plx" opens that file; without one,
// the most recent file when "Autoload Last File" is on, otherwise a new document.
#include <QApplication>
#include <optional>
#include <string>

#include "browser/model/browser_settings.h"
#include "browser/ui/document_association.h"
#include "browser/ui/main_frame.h"
#include "platform/fs.h"
#include "platform/registry.h"

int main(int argc, char** argv)
{
    platform::ignoreFileSizeLimitSignal();  // a save past "ulimit -f" fails with a box
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellix"));
    QApplication::setOrganizationName(QStringLiteral("Ambrel"));

    // The desktop opens .plx documents with this program (only what changed is written).
    pellix::ui::RegisterDocumentAssociation(QCoreApplication::applicationFilePath().toStdString());

    platform::Registry registry = platform::Registry::forCurrentUser();
    pellix::BrowserState state = pellix::loadBrowserState(registry);

    std::optional<std::string> named;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (!args[i].startsWith(QLatin1Char('-'))) {
            named = args[i].toStdString();
            break;
        }
    }

    int code = 0;
    {
        pellix::ui::CMainFrame frame(state, registry);
        const std::optional<std::string> start = pellix::startupDocument(named, state.settings, state.recentFiles);
        if (!start || !frame.openDocument(*start))
            frame.newDocument();
        frame.showFirst();
        code = QApplication::exec();
    }
    // The frame's workers have stopped: the settings go back to the store.
    pellix::saveBrowserState(registry, state);
    return code;
}
