// The launcher's wait box through the Dialogs port: one box however often it is put up.
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/qt_dialogs.h"
#include "launcher/ui/wait_sign.h"

#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QtTest>

using namespace ost;

namespace {

// Only visible top-level widgets named WaitSign count, so a sign that still exists but is hidden
// is left out.
QList<QWidget*> VisibleWaitSigns()
{
    QList<QWidget*> signs;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("WaitSign") && w->isVisible())
            signs << w;
    return signs;
}

}  // namespace

class WaitSignTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upTwiceKeepsOneBox_data()
    {
        QTest::addColumn<QString>("second");
        // The second text is once longer and once shorter than the first, so the box must resize
        // in both directions.
        QTest::newRow("longer") << QStringLiteral("Checking for updates ...");
        QTest::newRow("shorter") << QStringLiteral("Done");
    }
    void upTwiceKeepsOneBox()
    {
        QFETCH(QString, second);
        QtDialogs dialogs;
        dialogs.waitUp("Checking system info ...");
        // A second waitUp while the box is up replaces its text rather than opening another box.
        dialogs.waitUp(second.toStdString());
        const QList<QWidget*> signs = VisibleWaitSigns();
        QCOMPARE(signs.size(), 1);
        auto* label = signs[0]->findChild<QLabel*>(QStringLiteral("waitLabel"));
        QCOMPARE(label->text(), second);
        // Sized to the text: twice the left margin plus the label.
        QCOMPARE(signs[0]->width(), 2 * label->x() + label->width());
        // The label is kept at its size hint, so it is exactly as wide as its text.
        QCOMPARE(label->width(), label->sizeHint().width());
        dialogs.waitDown();
        QVERIFY(VisibleWaitSigns().isEmpty());
        QVERIFY(!dialogs.wait().isUp());
    }

    void looks()
    {
        QtDialogs dialogs;
        dialogs.waitUp("Checking network ...");
        WaitSign* sign = dialogs.wait().sign();
        QVERIFY(sign);
        QVERIFY(sign->windowFlags() & Qt::FramelessWindowHint);
        const QFont font = sign->label()->font();
        QVERIFY(font.bold());
        QCOMPARE(sign->label()->textFormat(), Qt::PlainText);
        QCOMPARE(font.pointSizeF(), 13.5);
        QCOMPARE(sign->palette().color(QPalette::Window), look::TitleBack());
        QCOMPARE(sign->palette().color(QPalette::WindowText), look::TitleText());
        const QImage shot = sign->grab().toImage();
        // Pixel (1,1) shows the title background, so the fill reaches the edge of the frameless
        // window.
        QCOMPARE(QColor(shot.pixel(1, 1)), look::TitleBack());
        dialogs.waitDown();
    }

    void updateRecentresOnScreen()
    {
        QtDialogs dialogs;
        dialogs.waitUp("First");
        WaitSign* sign = dialogs.wait().sign();
        // Moved to the corner so that the recentring done by waitUpdate can be seen.
        sign->move(0, 0);
        dialogs.waitUpdate("A much longer second line of progress text");
        QCOMPARE(dialogs.wait().sign(), sign);
        QCOMPARE(sign->text(), QStringLiteral("A much longer second line of progress text"));
        const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // Allows up to 2 px for rounding when the box or screen size is odd.
        QVERIFY((sign->frameGeometry().center() - centre).manhattanLength() <= 2);
        dialogs.waitDown();
    }

    // One window for every wait of a run: down hides it at once, the next up shows the
    // same window with the new text; another owner gets a window of its own.
    void oneWindowUpAndDownAgain()
    {
        QtDialogs dialogs;
        dialogs.waitUp("Converting 2 screenshots to JPG");
        // QPointer turns null if the widget is deleted; this lets the checks below tell a hidden
        // window from a destroyed one.
        QPointer<WaitSign> first = dialogs.wait().sign();
        dialogs.waitDown();
        QVERIFY(first);
        QVERIFY(!first->isVisible());
        // After waitDown the controller hands out no sign, even though the window still exists,
        // hidden.
        QVERIFY(!dialogs.wait().sign());
        dialogs.waitUp("Checking system info ...");
        // The next up shows the same window again instead of creating a new one.
        QCOMPARE(dialogs.wait().sign(), first.data());
        QVERIFY(first->isVisible());
        QCOMPARE(first->text(), QStringLiteral("Checking system info ..."));
        QCOMPARE(first->width(), 2 * first->label()->x() + first->label()->width());
        int signs = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            signs += w->objectName() == QStringLiteral("WaitSign");
        QCOMPARE(signs, 1);
        dialogs.waitDown();

        QWidget owner;
        owner.resize(400, 300);
        owner.show();
        // With an owner set, the next up creates a sign parented to the owner, and the ownerless
        // window is deleted.
        dialogs.setOwner(&owner);
        dialogs.waitUp("Checking for updates ...");
        WaitSign* owned = dialogs.wait().sign();
        QVERIFY(owned);
        QCOMPARE(owned->parentWidget(), &owner);
        QVERIFY(!first);  // the window of no owner is gone
        // An owned sign is centred on its owner rather than on the screen.
        QVERIFY((owned->frameGeometry().center() - owner.frameGeometry().center()).manhattanLength() <= 2);
        dialogs.waitDown();
        QVERIFY(!owned->isVisible());
        // The owner is cleared before the stack-allocated owner widget is destroyed at the end of
        // the function.
        dialogs.setOwner(nullptr);
    }

    // A box closed from outside while up (the window manager) is made anew at the next up.
    void closedWhileUp()
    {
        QtDialogs dialogs;
        dialogs.waitUp("First");
        QPointer<WaitSign> sign = dialogs.wait().sign();
        sign->close();
        // Waits, processing events, until the sign that was closed from outside has been deleted.
        QTRY_VERIFY(!sign);
        // Once its window is gone, the controller reports that it is not up.
        QVERIFY(!dialogs.wait().isUp());
        dialogs.waitUp("Second");
        QVERIFY(dialogs.wait().sign());
        QCOMPARE(dialogs.wait().sign()->text(), QStringLiteral("Second"));
        QCOMPARE(VisibleWaitSigns().size(), 1);
        dialogs.waitDown();
    }

    void downWhenNotUpAndUpdateWhenDown()
    {
        QtDialogs dialogs;
        // waitDown and waitUpdate with no box up show nothing and do not fail.
        dialogs.waitDown();
        dialogs.waitUpdate("Nothing to update");
        QVERIFY(VisibleWaitSigns().isEmpty());
        dialogs.waitUp("Again");
        QCOMPARE(VisibleWaitSigns().size(), 1);
        // closeAllWindows also takes the wait box down.
        dialogs.closeAllWindows();
        QVERIFY(VisibleWaitSigns().isEmpty());
        QVERIFY(!dialogs.wait().isUp());
    }
};

QTEST_MAIN(WaitSignTest)
#include "wait_sign_test.moc"
