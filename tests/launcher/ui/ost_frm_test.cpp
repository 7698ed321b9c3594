// The main window driven through its widgets: option cycling and captions, the gamma
// clamps, the renderer's and the lock's effect on the buttons, the single-player
// entries, the demo list, help boxes, the action buttons, closing and the title.
#include "launcher/core/fileops.h"
#include "launcher/core/picturepack.h"
#include "launcher/ui/close_signals.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/scroll_table.h"
#include "platform/process.h"
#include "tests/launcher/ui/launcher_window_fixture.h"

#include <QLabel>
#include <QScreen>

#include <csignal>

using namespace ost;
using ost::test::LauncherWindowRun;

namespace {

// Builds an OSTfrm over the LauncherWindowRun fixture in each test and drives it only through its
// child widgets, found by object name. Each test then checks both what the widgets show and what
// ended up in run.settings, run.dialogs and run.exitCodes. Button and Click find FlatButtons by
// name and warn when a name is missing. PackPicture decodes a numbered picture from the fixture's
// picture pack, and Shown reads back the pixmap a QLabel displays, so the two can be compared.
// Tests that open boxes or start programs set the recorder's answers list or onCloseAllWindows
// hook before the click that needs them.
FlatButton* Button(QWidget* window, const QString& name)
{
    auto* button = window->findChild<FlatButton*>(name);
    if (!button)
        qWarning("no button %s", qPrintable(name));
    return button;
}

void Click(QWidget* window, const QString& name) { QTest::mouseClick(Button(window, name), Qt::LeftButton); }

QImage PackPicture(LauncherWindowRun& run, int number)
{
    const PackedPicture packed = LoadPackedPicture(run.dialogs, run.run.state.picturePackPath, number);
    QImage image;
    // The pack holds encoded image bytes, and loadFromData detects their format. A null image
    // results if they cannot be decoded.
    image.loadFromData(reinterpret_cast<const uchar*>(packed.bytes.data()), int(packed.bytes.size()));
    return image;
}

QImage Shown(QWidget* window, const char* label)
{
    // Assumes the label exists and holds a pixmap. Converting both sides to RGB32 keeps the
    // comparison independent of how each image stores its pixels.
    return window->findChild<QLabel*>(QString::fromLatin1(label))
        ->pixmap()
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// These nine option buttons must all be disabled and painted with the Locked colour under the
// setup lock; the gamma display and the action buttons are checked separately.
const char* const kOptionButtons[] = {"btnRenderer", "btnResolution", "btnColorDepth",  "btnGammaDecr",  "btnGammaIncr",
                                      "btnCDAudio",  "btnDINPUT",     "btnConfigBoost", "btnConnectType"};

}  // namespace

class OSTfrmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The window title is expected to equal this display name, so it is set before any window is
    // built.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher")); }

    // Pins the window size and a few child geometries in pixels, so any layout change fails here
    // first.
    void sizeAndTwipPositions()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        QCOMPARE(window.size(), QSize(636, 491));
        QCOMPARE(Button(&window, QStringLiteral("btnRenderer"))->geometry(), QRect(8, 96, 153, 25));
        QCOMPARE(Button(&window, QStringLiteral("btnVanillaStart"))->geometry(), QRect(528, 428, 100, 25));
        QCOMPARE(window.demoList()->geometry(), QRect(356, 252, 269, 125));
        QCOMPARE(window.windowTitle(), QStringLiteral("Varnel Launcher"));
    }

    // Non-default Resolution, DirectInput and ConnectType values put those captions on their
    // buttons, so they are measured too. Every caption must leave at least 4 pixels of its
    // button's width free, and a failure names the button and its text.
    void everyCaptionFitsItsButton()
    {
        LauncherWindowRun run;
        run.settings.Resolution = 4;
        run.settings.DirectInput = 1;
        run.settings.ConnectType = 2;
        OSTfrm window(run.context);
        window.show();
        for (FlatButton* button : window.findChildren<FlatButton*>()) {
            const int width = button->fontMetrics().horizontalAdvance(button->text());
            QVERIFY2(width <= button->width() - 4, qPrintable(button->objectName() + u' ' + button->text()));
        }
    }

    // Resolution cycles through five values: each click from 0 (Fastest) advances it, and 4 (1280
    // x 960) wraps back to 0. After five clicks both the caption and the setting are where they
    // started.
    void fiveClicksOnScreenComeBackToFastest()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        FlatButton* screen = Button(&window, QStringLiteral("btnResolution"));
        QCOMPARE(screen->text(), QStringLiteral("Screen: Fastest"));
        QStringList seen;
        for (int i = 0; i < 5; ++i) {
            QTest::mouseClick(screen, Qt::LeftButton);
            seen << screen->text();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("Screen: 640 x 480"), QStringLiteral("Screen: 800 x 600\u00B9"),
                                    QStringLiteral("Screen: 1024 x 768"), QStringLiteral("Screen: 1280 x 960"),
                                    QStringLiteral("Screen: Fastest")}));
        QCOMPARE(run.settings.Resolution, 0);
    }

    void aFastSecondClickCountsToo()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        FlatButton* connect = Button(&window, QStringLiteral("btnConnectType"));
        // What the window system delivers for a fast second click: press, release, press,
        // double-click, release.
        const QPoint at = connect->rect().center();
        QTest::mousePress(connect, Qt::LeftButton, {}, at);
        QTest::mouseRelease(connect, Qt::LeftButton, {}, at);
        QTest::mousePress(connect, Qt::LeftButton, {}, at);
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(at), connect->mapToGlobal(QPointF(at)),
                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(connect, &doubleClick);
        QTest::mouseRelease(connect, Qt::LeftButton, {}, at);
        // Reaching ConnectType 2 requires the second press, which arrives together with the
        // double-click event, to count as a click.
        QCOMPARE(run.settings.ConnectType, 2);
        QCOMPARE(connect->text(), QStringLiteral("Connect: Local IP"));
    }

    // btnGammaDecr raises GammaStep and btnGammaIncr lowers it, always within 0 to 20. The caption
    // is the step divided by 20 with two decimals, so 11 gives 0.55, 9 gives 0.45 and 20 gives
    // 1.00. A stored 35 is first brought into range, so lowering it gives 19 and 0.95.
    void gammaClamps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("shown");
        QTest::newRow("+ at 20") << 20 << QStringLiteral("btnGammaDecr") << 20 << QStringLiteral("1.00");
        QTest::newRow("- at 0") << 0 << QStringLiteral("btnGammaIncr") << 0 << QStringLiteral("0.00");
        QTest::newRow("+ at 10") << 10 << QStringLiteral("btnGammaDecr") << 11 << QStringLiteral("0.55");
        QTest::newRow("- at 10") << 10 << QStringLiteral("btnGammaIncr") << 9 << QStringLiteral("0.45");
        QTest::newRow("record beyond 20") << 35 << QStringLiteral("btnGammaIncr") << 19 << QStringLiteral("0.95");
    }
    void gammaClamps()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, step);
        QFETCH(QString, shown);
        LauncherWindowRun run;
        run.settings.GammaStep = static_cast<std::int16_t>(start);
        OSTfrm window(run.context);
        window.show();
        Click(&window, button);
        QCOMPARE(int(run.settings.GammaStep), step);
        QCOMPARE(Button(&window, QStringLiteral("btnGammaDisplay"))->text(), shown);
        // The gamma picture shown is the pack picture whose number equals the new step.
        QCOMPARE(Shown(&window, "imgGammaDisplay"), PackPicture(run, step).convertToFormat(QImage::Format_RGB32));
    }

    // One renderer click from the default gives Software, which disables the screen, colour depth
    // and all three gamma buttons. A second click returns to OpenGL and enables them again.
    void softwareRendererDisablesScreenDepthAndGamma()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        const QStringList limited{QStringLiteral("btnResolution"), QStringLiteral("btnColorDepth"),
                                  QStringLiteral("btnGammaDecr"), QStringLiteral("btnGammaIncr"),
                                  QStringLiteral("btnGammaDisplay")};
        Click(&window, QStringLiteral("btnRenderer"));
        QCOMPARE(Button(&window, QStringLiteral("btnRenderer"))->text(), QStringLiteral("Renderer: Software"));
        for (const QString& name : limited)
            QVERIFY2(!Button(&window, name)->isEnabled(), qPrintable(name));
        // Disabled option buttons take the Locked face, but the gamma display keeps GammaBack.
        QCOMPARE(Button(&window, QStringLiteral("btnResolution"))->faceColor(), look::Locked());
        QCOMPARE(Button(&window, QStringLiteral("btnGammaDisplay"))->faceColor(), look::GammaBack());
        // A click on a disabled button changes nothing.
        Click(&window, QStringLiteral("btnResolution"));
        QCOMPARE(run.settings.Resolution, 0);

        Click(&window, QStringLiteral("btnRenderer"));
        QCOMPARE(Button(&window, QStringLiteral("btnRenderer"))->text(), QStringLiteral("Renderer: OpenGL"));
        for (const QString& name : limited)
            QVERIFY2(Button(&window, name)->isEnabled(), qPrintable(name));
        // Enabling the button again restores the body background instead of leaving the Locked
        // face.
        QCOMPARE(Button(&window, QStringLiteral("btnResolution"))->faceColor(), look::BodyBack());
    }

    // The caption starts at ON. One click sets ConfigBoost to 1, shows OFF, and switches the face
    // from the body background to BoostOff.
    void zuvuvuDevadOffHasItsOwnColour()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        FlatButton* boost = Button(&window, QStringLiteral("btnConfigBoost"));
        QCOMPARE(boost->text(), QStringLiteral("Zuvuvu Devad: ON"));
        QCOMPARE(boost->faceColor(), look::BodyBack());
        QTest::mouseClick(boost, Qt::LeftButton);
        QCOMPARE(boost->text(), QStringLiteral("Zuvuvu Devad: OFF"));
        QCOMPARE(boost->faceColor(), look::BoostOff());
        QCOMPARE(run.settings.ConfigBoost, 1);
    }

    void lockDisablesOptionsButLeavesTheActionsWorking()
    {
        LauncherWindowRun run;
        run.settings.SetupLock = 1;
        // A 600-byte demo in id1 fills the demo list, so btnPlayDemo is enabled and its click can
        // be tested under the lock.
        platform::writeFile(run.game + "/id1/duel.dem", std::string(600, 'd'));
        OSTfrm window(run.context);
        window.show();
        // Under SetupLock every option button is disabled and Locked-coloured, while the entries,
        // starts, help and about buttons stay usable.
        for (const char* name : kOptionButtons) {
            FlatButton* button = Button(&window, QString::fromLatin1(name));
            QVERIFY2(!button->isEnabled(), name);
            QVERIFY2(button->faceColor() == look::Locked(), name);
        }
        QVERIFY(!Button(&window, QStringLiteral("btnGammaDisplay"))->isEnabled());
        for (const char* name : {"btnSPToggle0", "btnSPToggle1", "btnSPToggle2", "btnActionStartSinglePlayer",
                                 "btnPlayDemo", "btnPellix", "btnVanillaStart", "btnHelp1", "btnAbout"})
            QVERIFY2(Button(&window, QString::fromLatin1(name))->isEnabled(), name);

        // No engine in this game folder: each start reaches the engine start and reports it.
        run.settings.HidePlainStartNote = 1;
        // With HidePlainStartNote set, the two starts below are expected to leave exactly two
        // boxes, each a failure report.
        Click(&window, QStringLiteral("btnVanillaStart"));
        QCOMPARE(run.dialogs.titles().back(), std::string("Quake Could Not Be Started"));
        Click(&window, QStringLiteral("btnPlayDemo"));
        QCOMPARE(run.dialogs.boxes.size(), 2u);
        QCOMPARE(run.dialogs.titles().back(), std::string("Quake Could Not Be Started"));
        // The single-player start first asks Begin Single Player. The scripted Yes lets it go on
        // to the engine start, which fails like the others.
        run.dialogs.answers = {MessageAnswer{MessageButton::Yes}};
        Click(&window, QStringLiteral("btnActionStartSinglePlayer"));
        QCOMPARE(run.dialogs.titles(),
                 (std::vector<std::string>{"Quake Could Not Be Started", "Quake Could Not Be Started",
                                           "Begin Single Player", "Quake Could Not Be Started"}));
        QVERIFY(window.watching());  // the watch starts just before the engine
        QVERIFY(run.exitCodes.empty());
        // Unlike the engine starts, the server browser failure also records exactly one exit code.
        Click(&window, QStringLiteral("btnPellix"));
        QCOMPARE(run.dialogs.titles().back(), std::string("Server Browser Could Not Be Started"));
        QCOMPARE(run.exitCodes.size(), 1u);  // the browser hand-off ends the run
    }

    // A choice outside 0 to 2 is stored back as 0. Entry 1's caption and picture depend on the map
    // pack: picture 22 without it, 26 with it.
    void singlePlayerEntries_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("mapPack");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("entryCaption");
        QTest::addColumn<int>("picture");
        QTest::newRow("entry 1 without the map pack") << 1 << false << 1 << QStringLiteral("Hollow Barrow") << 22;
        QTest::newRow("entry 1 with the map pack") << 1 << true << 1 << QStringLiteral("The Halvorn") << 26;
        QTest::newRow("entry 2") << 2 << true << 2 << QStringLiteral("Vessmoor") << 23;
        QTest::newRow("choice 5 is entry 0") << 5 << false << 0 << QStringLiteral("Start Map") << 21;
    }
    void singlePlayerEntries()
    {
        QFETCH(int, choice);
        QFETCH(bool, mapPack);
        QFETCH(int, stored);
        QFETCH(QString, entryCaption);
        QFETCH(int, picture);
        LauncherWindowRun run;
        run.settings.SinglePlayerChoice = static_cast<std::int16_t>(choice);
        run.run.state.mapPackPresent = mapPack;
        OSTfrm window(run.context);
        window.show();
        QCOMPARE(int(run.settings.SinglePlayerChoice), stored);
        FlatButton* entry = Button(&window, QStringLiteral("btnSPToggle%1").arg(stored));
        QCOMPARE(entry->text(), entryCaption);
        QCOMPARE(Shown(&window, "imgSinglePlayer"), PackPicture(run, picture).convertToFormat(QImage::Format_RGB32));
        // The marker label sits 4 pixels below the top of the chosen entry's button.
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("imgSPMarker"))->y(), entry->y() + 4);
    }

    // Clicking an entry stores its number as SinglePlayerChoice and moves the marker to the same
    // 4-pixel offset on that button.
    void entryButtonsMoveTheMarker()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        auto* marker = window.findChild<QLabel*>(QStringLiteral("imgSPMarker"));
        Click(&window, QStringLiteral("btnSPToggle2"));
        QCOMPARE(run.settings.SinglePlayerChoice, 2);
        QCOMPARE(marker->y(), Button(&window, QStringLiteral("btnSPToggle2"))->y() + 4);
        Click(&window, QStringLiteral("btnSPToggle0"));
        QCOMPARE(run.settings.SinglePlayerChoice, 0);
        QCOMPARE(marker->y(), Button(&window, QStringLiteral("btnSPToggle0"))->y() + 4);
    }

    void demoListShowsTheDemosOfId1()
    {
        LauncherWindowRun run;
        // Only names ending in .dem, in any letter case, are listed, and they are sorted.
        // notes.txt is ignored, and the name containing a comma is left out, as it would split in
        // the comma-joined data string.
        for (const char* name : {"b.dem", "a.dem", "c.DEM", "notes.txt", "with,comma.dem"})
            platform::writeFile(run.game + "/id1/" + name, "x");
        OSTfrm window(run.context);
        window.show();
        QCOMPARE(window.demoList()->dataString(), QStringLiteral("a.dem,b.dem,c.DEM"));
        // Bands number their entries from 001, so band 1 shows the first sorted demo.
        QCOMPARE(window.demoList()->BandText(1), QStringLiteral("001. a.dem"));
        QVERIFY(Button(&window, QStringLiteral("btnPlayDemo"))->isEnabled());
    }

    // With no demo in id1 the list marks nothing (index -1), and the play button is disabled with
    // the Locked face.
    void noDemosDisablesViewInWindow()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        FlatButton* play = Button(&window, QStringLiteral("btnPlayDemo"));
        QVERIFY(!play->isEnabled());
        QCOMPARE(play->faceColor(), look::Locked());
        QCOMPARE(window.demoList()->ListIndex(), -1);
    }

    // Each help button opens a single OkCancel box with non-empty text. Only the renderer and
    // connection-problems entries carry a picture, and About's title is built from VersionText.
    void helpButtonsShowTheirEntries_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("picture");
        QTest::newRow("renderer") << QStringLiteral("btnHelp1") << QStringLiteral("Renderer Settings Help") << true;
        QTest::newRow("CD audio") << QStringLiteral("btnHelp6") << QStringLiteral("CD-ROM Audio Help") << false;
        QTest::newRow("connect") << QStringLiteral("btnHelp8") << QStringLiteral("Connection Type Help") << false;
        QTest::newRow("connection help") << QStringLiteral("btnHelpConnection")
                                         << QStringLiteral("Connection Problems Help") << true;
        QTest::newRow("about") << QStringLiteral("btnAbout") << QString::fromStdString("About the " + VersionText())
                               << false;
    }
    void helpButtonsShowTheirEntries()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(bool, picture);
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        Click(&window, button);
        QCOMPARE(run.dialogs.boxes.size(), 1u);
        QCOMPARE(QString::fromStdString(run.dialogs.boxes[0].title), title);
        QCOMPARE(run.dialogs.boxes[0].kind, MessageKind::OkCancel);
        QCOMPARE(!run.dialogs.boxes[0].picture.empty(), picture);
        QVERIFY(!run.dialogs.boxes[0].text.empty());
    }

    void closingFinishesOnceAndSavesTheSettings()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        // The recorder's close-all hook closes this window, as closing every top-level window
        // would.
        run.dialogs.onCloseAllWindows = [&window] { window.close(); };
        window.show();
        // This click sets Resolution to 1, which must appear in the settings file decoded after
        // btnClose.
        Click(&window, QStringLiteral("btnResolution"));
        Click(&window, QStringLiteral("btnClose"));
        QCOMPARE(run.exitCodes.size(), 1u);
        QCOMPARE(run.dialogs.windowsClosed, 1);
        const LauncherSettings saved = DecodeSettings(StringFromFile(SettingsFilePath()));
        QCOMPARE(saved.Resolution, 1);
        window.close();  // a later close finishes nothing more
        QCOMPARE(run.exitCodes.size(), 1u);
    }

    void terminationSignalsCloseTheWindowOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    // CloseOnTermination must turn each of the three signals into one close. QTRY_COMPARE keeps
    // the event loop running until the exit code appears, and the 50 ms wait lets a second close
    // show up as a second exit code. The CD audio click checks that settings are saved on this
    // path too.
    void terminationSignalsCloseTheWindowOnce()
    {
        QFETCH(int, signal);
        LauncherWindowRun run;
        OSTfrm window(run.context);
        run.dialogs.onCloseAllWindows = [&window] { window.close(); };
        CloseOnTermination(&window);
        window.show();
        Click(&window, QStringLiteral("btnCDAudio"));
        QCOMPARE(::raise(signal), 0);
        QTRY_COMPARE(run.exitCodes.size(), 1u);
        QVERIFY(!window.isVisible());
        QCOMPARE(DecodeSettings(StringFromFile(SettingsFilePath())).CdAudio, 1);
        QTest::qWait(50);
        QCOMPARE(run.exitCodes.size(), 1u);
    }

    void watchPutsTheWindowBackWhenTheGameEnds()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        window.move(40, 30);
        // A child process that sleeps 0.3 seconds is watched. The window is moved while it runs,
        // and when it exits the watch ends and the window returns to the remembered 40,30.
        const auto game = platform::startProcess({"/bin/sleep", "0.3"}, {.detached = false});
        QVERIFY(game.ok());
        window.RememberPositionAndWatch();
        window.setWatchedProcess(game.pid);
        QVERIFY(window.watching());
        window.move(200, 100);  // the game's display mode moved the window
        QTRY_VERIFY_WITH_TIMEOUT(!window.watching(), 10000);
        QCOMPARE(window.pos(), QPoint(40, 30));
    }

    void doubleClickOnTheTitleCentresTheWindow()
    {
        LauncherWindowRun run;
        OSTfrm window(run.context);
        window.show();
        window.move(3, 5);
        QTest::mouseDClick(window.findChild<QLabel*>(QStringLiteral("labTitle")), Qt::LeftButton);
        const QRect screen = window.screen()->geometry();
        // Centring uses integer halves of the screen and of the 636 by 491 window. On a 1920 by
        // 1080 screen that gives 960 - 318 = 642 and 540 - 245 = 295.
        QCOMPARE(window.pos(), QPoint(screen.width() / 2 - 636 / 2, screen.height() / 2 - 491 / 2));
    }
};

QTEST_MAIN(OSTfrmTest)
#include "ost_frm_test.moc"
