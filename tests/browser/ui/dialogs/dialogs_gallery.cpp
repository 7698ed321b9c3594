// Shows one of the browser's dialogs (and page) with sample data for the screenshots of
// docs/screens/ (scripts/screens-dialogs). Prints the window's geometry once it is shown.
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "browser/model/default_sources.h"
#include "browser/ui/dialogs/general_settings_sheet.h"

namespace {

void printGeometry(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    std::printf("geometry %dx%d+%d+%d\n", frame.width(), frame.height(), frame.x(), frame.y());
    std::fflush(stdout);
}

pellix::BrowserState sampleState()
{
    pellix::BrowserState state;
    state.games[0] = {"C:\\Games\\Quake", true, {"ostrand.exe pellix|", "winquake.exe -width 640", "glquake.exe"}};
    state.games[1] = {"C:\\Games\\Quake", true, {"qwcl.exe"}};
    state.games[2] = {"C:\\Games\\Hexen2", true, {"h2.exe"}};
    state.games[3] = {"C:\\Games\\Quake2", true, {"quake2.exe"}};
    state.settings.enableFilters = true;
    state.settings.noTooFullServers = true;
    state.masters = pellix::defaultMasters();
    return state;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: browser_dialogs_gallery settings-PAGE\n");
        return 2;
    }
    const char* name = argv[1];
    static const char* const pages[] = {"command-lines", "preferences", "filters", "refresh", "masters"};
    pellix::BrowserState state = sampleState();
    std::unique_ptr<QWidget> window;
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(name, (std::string("settings-") + pages[i]).c_str()) == 0) {
            auto sheet = std::make_unique<pellix::dialogs::GeneralSettingsSheet>(state);
            sheet->tabs()->setCurrentIndex(i);
            window = std::move(sheet);
        }
    }
    if (!window) {
        std::fprintf(stderr, "unknown dialog %s\n", name);
        return 2;
    }
    window->move(40, 40);
    window->show();
    QTimer::singleShot(300, [&] { printGeometry(window.get()); });
    return app.exec();
}
