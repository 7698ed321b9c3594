// The Dialogs port on Qt: what it adds around the boxes (text decoding, the program's
// title, the plain diagnostics message, event processing, closing every window).
#include "launcher/ui/qt_dialogs.h"
#include "tests/launcher/ui/modal_driver.h"

#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace ost;
using ost::test::OnNextModal;

// Tests QtDialogs by having OnNextModal act on each modal box as it opens: reading its labels and
// pressing its buttons. This is needed because messageBox and plainMessage return only once the
// box is closed. Each test builds its own QtDialogs. The display name set in initTestCase is the
// title an empty title falls back to.
class QtDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher")); }

    // Titles and texts arrive as bytes. Valid UTF-8 is decoded as such, and markup stays literal
    // because the labels use plain text. Bytes that are not valid UTF-8 are read as Latin-1, so
    // 0xE9 becomes é.
    void bytesShownAsText_data()
    {
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("empty title is the program's")
            << QByteArray() << QStringLiteral("Varnel Launcher") << QByteArray("Hello") << QStringLiteral("Hello");
        QTest::newRow("utf-8 path") << QByteArray("File copy failed") << QStringLiteral("File copy failed")
                                    << QByteArray("c:\\d\xc3\xa9mos\\x.dem")
                                    << QString::fromUtf8("c:\\d\xc3\xa9mos\\x.dem");
        QTest::newRow("markup shown as typed")
            << QByteArray("<b>demo</b>.dem") << QStringLiteral("<b>demo</b>.dem") << QByteArray("<img src=\"x.png\">")
            << QStringLiteral("<img src=\"x.png\">");
        QTest::newRow("latin-1 bytes") << QByteArray("Caf\xe9") << QString::fromUtf8("Caf\xc3\xa9")
                                       << QByteArray("na\xefve") << QString::fromUtf8("na\xc3\xafve");
    }
    void bytesShownAsText()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, shownTitle);
        QFETCH(QByteArray, text);
        QFETCH(QString, shownText);
        QtDialogs dialogs;
        OnNextModal([shownTitle, shownText](QDialog* box) {
            auto* title = box->findChild<QLabel*>(QStringLiteral("msgTitle"));
            QCOMPARE(title->text(), shownTitle);
            QCOMPARE(title->textFormat(), Qt::PlainText);
            QCOMPARE(box->windowTitle(), shownTitle);
            QCOMPARE(box->findChild<QPlainTextEdit*>(QStringLiteral("msgText"))->toPlainText(), shownText);
            // Pressing OK ends the modal loop, so messageBox returns Ok.
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
        });
        QCOMPARE(dialogs.messageBox(text.toStdString(), title.toStdString(), MessageKind::Ok).button,
                 MessageButton::Ok);
    }

    // plainMessage shows a QMessageBox in plain-text format. Calling accept closes it so the call
    // can return.
    void plainMessageIsASystemBox()
    {
        QtDialogs dialogs;
        QString shown;
        OnNextModal([&shown](QDialog* box) {
            auto* plain = qobject_cast<QMessageBox*>(box);
            QVERIFY(plain);
            shown = plain->text();
            QCOMPARE(plain->textFormat(), Qt::PlainText);
            plain->accept();
        });
        dialogs.plainMessage("Invalid image position");
        QCOMPARE(shown, QStringLiteral("Invalid image position"));
    }

    void processEventsRunsPendingWork()
    {
        QtDialogs dialogs;
        bool ran = false;
        // A zero-delay timer fires only when events are processed, so ran being true proves
        // processEvents ran it.
        QTimer::singleShot(0, qApp, [&ran] { ran = true; });
        dialogs.processEvents();
        QVERIFY(ran);
    }

    void closeAllWindowsClosesEverything()
    {
        QtDialogs dialogs;
        auto* window = new QWidget;
        // WA_DeleteOnClose makes closing delete the window later, which QTRY_VERIFY waits for
        // through the QPointer. The box raised by waitUp must be down as well.
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidget> alive(window);
        window->show();
        dialogs.waitUp("Checking system info ...");
        dialogs.closeAllWindows();
        QVERIFY(!dialogs.wait().isUp());
        QTRY_VERIFY(alive.isNull());
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
    }
};

QTEST_MAIN(QtDialogsTest)
#include "qt_dialogs_test.moc"
