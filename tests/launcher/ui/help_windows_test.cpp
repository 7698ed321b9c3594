// The diagnostics window (the report, the address request beside the interface thread,
// its failure box, the copy) and the help-links window, and the main window's buttons
// that open the option and help windows.
#include "launcher/core/sysinfo.h"
#include "launcher/core/update_check.h"
#include "launcher/ui/diagnostics_window.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/help_forums.h"
#include "launcher/ui/link_label.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/ui/window_openers.h"
#include "tests/launcher/ui/launcher_window_fixture.h"
#include "tests/launcher/ui/modal_driver.h"
#include "tests/peers/http/local_http_server.h"

#include <QClipboard>
#include <QPlainTextEdit>
#include <QSignalSpy>

using namespace ost;
using ost::test::LauncherWindowRun;
using ost::test::OnNextModal;

// Tests of the diagnostics window and the help-links window, plus a check that three main-window
// buttons each open their own window; each test function builds its own LauncherWindowRun so
// folders, settings and recorded boxes do not carry over between tests.
class HelpWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any test function, so every window in this class is built under the same
    // application display name.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher")); }
    // Runs before every test function.
    void init()
    {
        // System information and update state are process-wide, so both are reset here; otherwise
        // the internet address and the addressKnown flag set in one test would leak into the next
        // and skip or change its request.
        CurrentSystemInfo() = SystemInformation{};
        UpdateState() = UpdateCheckState{};
    }

    // With the address already known, the report must appear with no request at all: the
    // environment points at port 1, where any request would fail and record a failure box, which
    // the last checks rule out.
    void knownAddressShowsTheReportWithoutARequest()
    {
        LauncherWindowRun run;
        CurrentSystemInfo().internetAddress = "203.0.113.7";
        UpdateState().addressKnown = true;
        UpdateCheckEnvironment environment;
        environment.address = "http://127.0.0.1:1/never-asked";
        frmDiagPage window(run.context, nullptr, environment);
        QSignalSpy shown(&window, &frmDiagPage::reportShown);
        window.show();
        // Straight after show() the box holds only the placeholder line; the report replaces it
        // later and reportShown announces that.
        QCOMPARE(window.reportBox()->toPlainText(), QStringLiteral("Obtaining IP address ..."));
        // QTRY_COMPARE keeps running the event loop until the signal has been seen once, which is
        // what lets the report arrive.
        QTRY_COMPARE(shown.count(), 1);
        const QString report = window.reportBox()->toPlainText();
        QVERIFY(report.startsWith(QStringLiteral("[Diagnostic Report: ")));
        QVERIFY(report.contains(QStringLiteral("1) Internet IP           203.0.113.7")));
        QVERIFY(report.contains(QStringLiteral("[Prior Session Startup Log]")));
        QVERIFY(run.dialogs.boxes.empty());
        QVERIFY(window.reportBox()->isReadOnly());
    }

    // The address is fetched from a local server serving an update page, yet the fetch must not
    // count as an update check, so LastUpdateSuccess is set beforehand and compared unchanged
    // afterwards.
    void addressIsAskedForAndIsNoUpdateCheck()
    {
        LauncherWindowRun run;
        peers::LocalHttpServer server;
        QVERIFY(server.start());
        server.setPage("/update.txt", {200, "[version]1.1.1[/version][ip]198.51.100.9[/ip][eof]True[/eof]"});
        run.settings.LastUpdateSuccess = 45000.0;
        UpdateCheckEnvironment environment;
        environment.address = server.url("/update.txt");
        frmDiagPage window(run.context, nullptr, environment);
        QSignalSpy shown(&window, &frmDiagPage::reportShown);
        window.show();
        // The request runs beside the interface thread, so the test waits up to 20 seconds for the
        // report rather than the default.
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        // Exactly one request line reached the server: the window asked once.
        QCOMPARE(server.requestLines().size(), 1u);
        QVERIFY(window.reportBox()->toPlainText().contains(QStringLiteral("198.51.100.9")));
        QVERIFY(UpdateState().addressKnown);
        QCOMPARE(run.settings.LastUpdateSuccess, 45000.0);
        QVERIFY(run.dialogs.boxes.empty());
    }

    // Port 1 on the local machine has nothing listening, so the request fails; the 2-second
    // connect and 4-second total limits keep the wait well inside the 20-second poll.
    void failedRequestShowsItsBoxThenTheReport()
    {
        LauncherWindowRun run;
        UpdateCheckEnvironment environment;
        environment.address = "http://127.0.0.1:1/update.txt";  // nothing listens there
        environment.limits.connectTimeoutMs = 2000;
        environment.limits.totalTimeoutMs = 4000;
        frmDiagPage window(run.context, nullptr, environment);
        QSignalSpy shown(&window, &frmDiagPage::reportShown);
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), 1, 20000);
        // One failure box, of the OK/Cancel kind, comes before the report, and the report is still
        // shown once the box is answered (the recording double answers OK).
        QCOMPARE(run.dialogs.titles(), std::vector<std::string>{"Internet IP Detect Failed"});
        QCOMPARE(run.dialogs.boxes[0].kind, MessageKind::OkCancel);
        QCOMPARE(run.dialogs.boxes[0].text,
                 std::string("Unable to obtain internet IP address.\\n\\n It may be that no internet connection is "
                             "available or that a firewall has blocked this application."));
        // A failed request leaves the address marked as unknown.
        QVERIFY(!UpdateState().addressKnown);
        QVERIFY(window.reportBox()->toPlainText().startsWith(QStringLiteral("[Diagnostic Report: ")));
    }

    void copyQuotesTheReport()
    {
        LauncherWindowRun run;
        // Marking the address as known keeps this test off the network, so the default environment
        // is never used for a request.
        UpdateState().addressKnown = true;
        frmDiagPage window(run.context, nullptr);
        QSignalSpy shown(&window, &frmDiagPage::reportShown);
        window.show();
        QTRY_COMPARE(shown.count(), 1);
        // The clipboard gets the whole report wrapped in quote tags, with no other change.
        QTest::mouseClick(window.findChild<FlatButton*>(QStringLiteral("btnClipboard")), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("[quote]") + window.reportBox()->toPlainText() + QStringLiteral("[/quote]"));
    }

    void helpLinksOpenTheirAddresses()
    {
        QStringList opened;
        // The opener is replaced by a recorder, so clicking a link appends its address to opened
        // instead of opening anything.
        LinkLabel::setOpener([&opened](const QString& address) { opened << address; });
        frmHelpForums window(nullptr);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Help Forums"));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("Label1"))->text(),
                 QStringLiteral("A list of places where you can get some quality help with Varnel:"));
        // Links are named HyperLink0 to HyperLink7; each one's tool tip must equal its kHelpLinks
        // entry, and clicking it must hand that same address to the opener.
        for (int i = 0; i < 8; ++i) {
            auto* link = window.findChild<LinkLabel*>(QStringLiteral("HyperLink%1").arg(i));
            QVERIFY(link);
            QCOMPARE(link->toolTip(), QString::fromLatin1(kHelpLinks[static_cast<std::size_t>(i)].address));
            QTest::mouseClick(link, Qt::LeftButton);
        }
        QCOMPARE(opened.size(), 8);
        QCOMPARE(opened[7], QString::fromLatin1(kHelpLinks[7].address));
        // Puts back an empty opener before leaving, because the recorder holds a reference to the
        // local list opened, which ends with this function.
        LinkLabel::setOpener({});
        // The Close button hides the window.
        QTest::mouseClick(window.findChild<FlatButton*>(QStringLiteral("btnClose1")), Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    // The bottom picture shows inside the window, clear of every label and link, above
    // the Close button.
    void bottomPictureClearOfTheLinks()
    {
        frmHelpForums window(nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bottom = window.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(bottom && bottom->isVisible());
        QVERIFY(!bottom->pixmap().isNull());
        // A label exactly the pixmap's size shows the picture neither scaled nor cut.
        QCOMPARE(bottom->size(), bottom->pixmap().size());
        QVERIFY(window.rect().contains(bottom->geometry()));
        const QList<QLabel*> labels = window.findChildren<QLabel*>();
        // Guards the loop below, which would prove nothing if the labels were not found.
        QVERIFY(labels.size() >= 11);
        for (const QLabel* label : labels) {
            // The picture itself and the title picture are the only labels allowed to be skipped.
            if (label == bottom || label->objectName() == QStringLiteral("imgTitle"))
                continue;
            QVERIFY2(!label->geometry().intersects(bottom->geometry()), qPrintable(label->objectName()));
            // Every other label ends above the picture's top edge, not merely beside it.
            QVERIFY2(label->geometry().bottom() < bottom->y(), qPrintable(label->objectName()));
        }
        auto* close = window.findChild<FlatButton*>(QStringLiteral("btnClose1"));
        QVERIFY(close->y() > bottom->geometry().bottom());
        QVERIFY(window.rect().contains(close->geometry()));
    }

    // Each row pairs a main-window button with the object name of the window it must open.
    void mainWindowOpensItsWindows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("More") << QStringLiteral("btnMoreSettings") << QStringLiteral("frmMoreOptions");
        QTest::newRow("...") << QStringLiteral("btnXtras") << QStringLiteral("frmBoost");
        QTest::newRow("Help") << QStringLiteral("btnHelpForum") << QStringLiteral("frmHelpForums");
    }
    void mainWindowOpensItsWindows()
    {
        QFETCH(QString, button);
        QFETCH(QString, window);
        LauncherWindowRun run;
        OSTfrm main(run.context);
        // StandardOpeners wires the buttons to the real option and help windows.
        main.setOpeners(StandardOpeners(run.context, nullptr));
        main.show();
        QString opened;
        // Set before the click, because the window runs modally inside the click: the handler
        // records the window's name and presses Escape to close it, and only then does the click
        // return.
        OnNextModal([&opened](QDialog* box) {
            opened = box->objectName();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QTest::mouseClick(main.findChild<FlatButton*>(button), Qt::LeftButton);
        QCOMPARE(opened, window);
    }
};

// Creates the application object the widgets need and runs each private slot as a test, with init
// before every one.
QTEST_MAIN(HelpWindowsTest)
#include "help_windows_test.moc"
