// The launcher's windows without the image library: the loader is pointed at a library
// file that does not exist before anything is drawn. The screenshot conversion tells the
// player in the launcher's own box and keeps every file; the name maker still takes the
// new name and its preview stays empty.
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/launching/image_library.h"
#include "launcher/launching/screenshots.h"
#include "launcher/ui/boost_window.h"
#include "launcher/ui/qt_dialogs.h"
#include "tests/launcher/ui/launcher_window_fixture.h"
#include "tests/launcher/ui/modal_driver.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace ost;
using ost::test::LauncherWindowRun;
using ost::test::OnNextModal;

namespace {

// The image library is pointed at this file name, which does not exist; every expected message and
// log line below quotes it.
constexpr const char* kAbsentLibrary = "libostrand-absent-images.so.0";

// Reads the launcher's startup log, giving an empty string when the file cannot be read, so the
// searches below simply fail.
std::string LogText() { return platform::readFile(LauncherFolder("startup.log")).value_or(""); }

}  // namespace

// Runs the screenshot conversion and the name maker with the image library missing; both tests
// rely on initTestCase having pointed the loader at the absent file first.
class ImageLibraryMissingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher"));
        // Done once before any test draws a picture, so both tests see the library as missing; the
        // call returning false fails the whole run here.
        QVERIFY(UseImageLibraryFileName(kAbsentLibrary));
    }

    void conversionTellsThePlayerInTheLaunchersBox()
    {
        LauncherWindowRun run;
        // Real QtDialogs rather than the recording double, so the box shown is the launcher's own
        // window and can be driven through OnNextModal.
        QtDialogs dialogs;
        RegisterProject(dialogs, GameFolder(""), LauncherFolder(""), true, "SV");
        // 700 bytes of 'x' are not a picture, so any read, conversion or deletion would show as
        // changed or missing files.
        const std::string shot(700, 'x');  // not a picture: nothing may touch it
        QCOMPARE(platform::writeFile(Id1Folder("quake00.tga"), shot), platform::kSuccess);
        QCOMPARE(platform::writeFile(Id1Folder("quake01.pcx"), shot), platform::kSuccess);

        QString title, text;
        // Starts true so the check below passes only if the handler ran and saw the wait box
        // already down.
        bool waitShown = true;
        // While the box is up the handler reads its title and text, notes whether the wait box is
        // still up, then clicks OK to let the conversion return.
        OnNextModal([&](QDialog* box) {
            title = box->findChild<QLabel*>(QStringLiteral("msgTitle"))->text();
            text = box->findChild<QPlainTextEdit*>(QStringLiteral("msgText"))->toPlainText();
            waitShown = dialogs.wait().isUp();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        ConvertScreenshots(dialogs);

        QCOMPARE(title, QStringLiteral("Image Library Missing"));
        // The text names the missing library and counts both TGA/PCX files, 2.
        QVERIFY2(text.startsWith(QStringLiteral("The image library \"libostrand-absent-images.so.0\" is missing ... "
                                                "the 2 TGA/PCX screenshots in ")),
                 qPrintable(text));
        QVERIFY2(text.endsWith(QString::fromStdString(" for details.")), qPrintable(text));
        QVERIFY(!waitShown);  // the wait box is down before the player is told
        // Both screenshots keep their exact bytes and no JPG is made: the conversion gave up
        // without touching them.
        QCOMPARE(platform::readFile(Id1Folder("quake00.tga")).value_or(""), shot);
        QCOMPARE(platform::readFile(Id1Folder("quake01.pcx")).value_or(""), shot);
        QVERIFY(!platform::exists(JpgShotsFolder("quake000000.jpg")));
        // No exit code was recorded, so the launcher carried on rather than ending.
        QVERIFY(run.exitCodes.empty());
        QVERIFY(LogText().find("JPG: the image library \"libostrand-absent-images.so.0\" cannot be loaded (") !=
                std::string::npos);
    }

    void nameMakerTakesTheNameAndThePreviewStaysEmpty()
    {
        LauncherWindowRun run;
        RegisterProject(run.dialogs, GameFolder(""), LauncherFolder(""), true, "SV");
        // Turns on the name maker's own name, whose preview needs the image library.
        run.settings.UseNameMakerName = 1;
        frmBoost window(run.context, nullptr);
        window.show();
        // The handler replaces the whole current name by selecting it all before typing "Ranger",
        // then accepts.
        OnNextModal([](QDialog* box) {
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("QuakeName"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Ranger"));
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("BtnAccept")), Qt::LeftButton);
        });
        QTest::mouseClick(window.findChild<QWidget*>(QStringLiteral("btnNameMakerEdit")), Qt::LeftButton);

        // The stored name is padded with spaces to 15 characters: "Ranger" is 6 characters,
        // followed by 9 spaces.
        QCOMPARE(run.settings.PlayerName.view(), std::string_view("Ranger         ", 15));
        const QImage preview = window.namePicture();
        // With no library the preview is a 320 by 24 picture left entirely black.
        QCOMPARE(preview.size(), QSize(320, 24));
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x)
                QCOMPARE(preview.pixelColor(x, y), QColor(Qt::black));
        QVERIFY(run.exitCodes.empty());
        QVERIFY(
            LogText().find("Name preview: the image library \"libostrand-absent-images.so.0\" cannot be loaded (") !=
            std::string::npos);
        // The player was already told by the conversion above; the preview only logs.
        for (const auto& box : run.dialogs.boxes)
            QVERIFY(box.title != "Image Library Missing");
    }
};

// Creates the application object and runs the test functions in declaration order, after
// initTestCase.
QTEST_MAIN(ImageLibraryMissingTest)
#include "image_library_missing_test.moc"
