// Shows one of the launcher's windows over a game folder with sample settings, for the
// screenshots of docs/screens/ (scripts/screens-launcher). Prints the window's geometry
// once it is on screen and runs until it is closed or killed.
//
//   launcher_window_gallery WINDOW GAMEFOLDER
//   WINDOW: main, main-locked, main-software, more, more-locked, boost, boost-locked,
//           name-maker, help, diagnostics, demo-name-box, image-library-box, picture-menu,
//           wait-box
#include "launcher/core/colours.h"
#include "launcher/core/context.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "platform/fs.h"
#include "launcher/core/sysinfo.h"
#include "launcher/core/update_check.h"
#include "launcher/ui/boost_window.h"
#include "launcher/ui/diagnostics_window.h"
#include "launcher/ui/display_facts.h"
#include "launcher/launching/demo_archives.h"
#include "launcher/launching/image_library.h"
#include "launcher/ui/help_forums.h"
#include "launcher/ui/message_box.h"
#include "launcher/ui/message_text_area.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/more_options.h"
#include "launcher/launching/engine_choice.h"
#include "platform/engine_programs.h"
#include "launcher/ui/name_maker.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/wait_sign.h"
#include "launcher/ui/window_drag.h"
#include "launcher/ui/worker_bee.h"

#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

namespace {

// Prints the frame geometry, decoration included, as WIDTHxHEIGHT+X+Y, and flushes so that a
// process reading a pipe gets the line at once.
void PrintGeometry(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    std::printf("geometry %dx%d+%d+%d\n", frame.width(), frame.height(), frame.x(), frame.y());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly two arguments are required; usage errors and an unknown window name both end with
    // exit code 2.
    if (argc != 3) {
        std::fprintf(stderr, "usage: launcher_window_gallery WINDOW GAMEFOLDER\n");
        return 2;
    }
    const std::string which = argv[1];
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher"));
    // The exit hook ends the process with std::_Exit, which skips static destructors and atexit
    // handlers.
    ost::SetExitHook([](int code) { std::_Exit(code); });
    ost::SetColourScheme(ost::kLauncherColours);
    ost::SetGameFolder(argv[2]);

    ost::QtDialogs dialogs;
    ost::LauncherRun run(dialogs);
    // The settings are reset to defaults and then a few values are changed, so the windows show
    // these sample choices.
    ost::ResetSettingsToDefaults(run.settings);
    run.state.picturePackPath = ost::LauncherFolder("ostdata.bin");
    run.state.mapPackPresent = true;
    run.settings.SinglePlayerChoice = 1;
    run.settings.Resolution = 2;
    run.settings.GammaStep = 12;

    // These are declared outside the branches so that they outlive QApplication::exec(); main
    // backs the more-options window, which is built on it, and worker backs the picture menu.
    std::unique_ptr<ost::OSTfrm> main;
    std::unique_ptr<ost::WorkerBee> worker;
    std::unique_ptr<QWidget> window;
    if (which == "main" || which == "main-locked" || which == "main-software") {
        if (which == "main-locked")
            run.settings.SetupLock = 1;
        if (which == "main-software") {
            run.settings.Renderer = 1;
            run.settings.ConfigBoost = 1;
        }
        window = std::make_unique<ost::OSTfrm>(run.context);
    } else if (which == "more" || which == "more-locked") {
        run.settings.SetupLock = which == "more-locked" ? 1 : 0;
        // Writes a sample config holding one bind; the locked variant also makes the file
        // read-only.
        platform::writeFile(ost::Id1Folder("config.cfg"), "bind x +jump\r\n");
        if (which == "more-locked")
            platform::setReadOnly(ost::Id1Folder("config.cfg"), true);
        // The first engine found stands for the OpenGL engine (kept in a store of the
        // sample folder's own, not the user's).
        setenv("XDG_CONFIG_HOME", (std::string(argv[2]) + "/.config").c_str(), 1);
        // If no engine is installed, an empty path is saved as the choice.
        const auto engines = platform::detectInstalledEngines();
        ost::SaveEngineChoice({engines.empty() ? std::string() : engines.front().path, ""});
        main = std::make_unique<ost::OSTfrm>(run.context);
        window = std::make_unique<ost::frmMoreOptions>(run.context, *main);
    } else if (which == "boost" || which == "boost-locked") {
        run.settings.SetupLock = which == "boost-locked" ? 1 : 0;
        run.settings.UseNameMakerName = 1;
        run.settings.PlayerName.assign("\x10Varn\xE5l\x11 Pl\xE1yer");
        window = std::make_unique<ost::frmBoost>(run.context, nullptr);
    } else if (which == "help") {
        window = std::make_unique<ost::frmHelpForums>(nullptr);
    } else if (which == "diagnostics") {
        ost::SetDisplayFactsProvider(ost::PrimaryDisplayFacts);
        ost::GatherSystemInfo();                                   // fills CurrentSystemInfo()
        ost::CurrentSystemInfo().internetAddress = "203.0.113.7";  // known: no request
        ost::UpdateState().addressKnown = true;
        window = std::make_unique<ost::frmDiagPage>(run.context, nullptr);
    } else if (which == "name-maker") {
        window = std::make_unique<ost::frmNameMaker>(15, "\x10Varn\xE5l\x11 Pl", nullptr);
    } else if (which == "demo-name-box") {
        window = std::make_unique<ost::MessageBoxDialog>(
            QString::fromStdString(ost::UnplayableDemoNameText("x;quit.dem")),
            QString::fromLatin1(ost::kUnplayableDemoNameTitle.data(), ost::kUnplayableDemoNameTitle.size()),
            ost::MessageKind::EndSession, false, QByteArray(), nullptr);
    } else if (which == "image-library-box") {
        // The notice of a start whose screenshots could not be converted.
        const std::string text = ost::ImageLibraryMissingText(
            "libfreeimage.so.3", "the 12 TGA/PCX screenshots in " + ost::Id1Folder("") + " were left as they are",
            ost::LauncherFolder("startup.log"));
        window = std::make_unique<ost::MessageBoxDialog>(
            QString::fromStdString(text),
            QString::fromLatin1(ost::kImageLibraryMissingTitle.data(), ost::kImageLibraryMissingTitle.size()),
            ost::MessageKind::OkCancel, false, QByteArray(), nullptr);
    } else if (which == "wait-box") {
        // The start-up's one wait box, put down after one step and shown again with the
        // next step's text.
        ost::WaitSignController wait;
        wait.up(QStringLiteral("Converting 0 TGA/PCX screenshots to JPG"));
        wait.down();
        wait.up(QStringLiteral("Converting 3 demos to .dz"));
        // The wait box is shown by its controller rather than through the shared show path below,
        // so this branch runs its own event loop; wait stays alive because exec() returns inside
        // this scope.
        QTimer::singleShot(300, [&wait] { PrintGeometry(wait.sign()); });
        return QApplication::exec();
    } else if (which == "picture-menu") {
        // A box with a picture and the worker window's picture menu popped over it.
        QImage picture(160, 90, QImage::Format_RGB32);
        // A 160 by 90 sample picture: a dark fill, a one-pixel border and a centred caption.
        picture.fill(QColor(40, 60, 90));
        {
            QPainter p(&picture);
            p.setPen(QColor(230, 190, 110));
            p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
            p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("shot0042"));
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        worker = std::make_unique<ost::WorkerBee>();
        auto box = std::make_unique<ost::MessageBoxDialog>(QStringLiteral("The last screenshot taken."),
                                                           QStringLiteral("Screenshot"), ost::MessageKind::Ok, false,
                                                           png, nullptr);
        auto* boxPtr = box.get();
        // After 150 ms the cursor is moved to the centre of the box's picture and the menu pops up
        // there; because boxPtr is the context object, the timer is dropped if the box is
        // destroyed first.
        QTimer::singleShot(150, boxPtr, [boxPtr, picture, &worker] {
            auto* shown = boxPtr->findChild<QLabel*>(QStringLiteral("msgPicture"));
            QCursor::setPos(shown->mapToGlobal(shown->rect().center()));
            worker->PopImageMenu(boxPtr->textArea(), picture);
        });
        // Ownership moves into window, so the shared code below shows this box.
        window = std::move(box);
    } else {
        std::fprintf(stderr, "launcher_window_gallery: unknown window %s\n", which.c_str());
        return 2;
    }
    // Dialogs opened during the run are attached to the shown window.
    dialogs.setOwner(window.get());
    // The size is fixed before centring, so the centring uses the final size.
    window->adjustSize();
    ost::CentreOnScreen(window.get());
    window->show();
    // The geometry is printed after 300 ms, once the window is on screen and its frame geometry
    // includes the decoration.
    QTimer::singleShot(300, window.get(), [&window] { PrintGeometry(window.get()); });
    return QApplication::exec();
}
