// The interface set-up ahead: the interface thread may use fonts while the set-up thread
// is still building the font list, and both end with the same fonts as a set-up in line;
// the main window's fixed pictures come decoded.
#include "launcher/ui/setup_ahead.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/wait_sign.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QtTest>

using namespace ost;

class InterfaceSetUpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontsUsedWhileTheSetUpRuns()
    {
        int widthDuringSetUp = 0;
        QString familyDuringSetUp;
        {
            const InterfaceSetUpAhead fonts;
            // At once, not waiting for the thread: the first text of the run.
            WaitSign sign;
            sign.setText(QStringLiteral("Converting 12 screenshots to JPG"));
            widthDuringSetUp = sign.width();
            familyDuringSetUp = QFontInfo(look::BodyFont()).family();
        }
        QVERIFY(!QFontDatabase::families().isEmpty());
        WaitSign again;
        again.setText(QStringLiteral("Converting 12 screenshots to JPG"));
        QCOMPARE(widthDuringSetUp, again.width());
        QVERIFY(widthDuringSetUp > 2 * WaitSign::kMarginX);
        QCOMPARE(familyDuringSetUp, QFontInfo(look::BodyFont()).family());
        QCOMPARE(again.label()->font(), look::WaitFont());
        QCOMPARE(look::WaitFont().pointSizeF(), 13.5);
        QVERIFY(look::WaitFont().bold());
    }

    // The main window's fixed pictures are decoded once, ahead, and handed out as they
    // are; the same pictures as a decode on the spot. Others are decoded when asked.
    void mainWindowPicturesDecodedAhead()
    {
        {
            const InterfaceSetUpAhead setUp;
        }
        for (const char* name : look::kMainWindowPictures) {
            const QString file = QString::fromLatin1(name);
            const QImage first = look::WindowImage(file);
            QVERIFY(!first.isNull());
            QCOMPARE(look::WindowImage(file).constBits(), first.constBits());
            QCOMPARE(first, QImage(QStringLiteral(":/launcher/") + file));
        }
        const QImage more = look::WindowImage(QStringLiteral("title_more.png"));
        QVERIFY(!more.isNull());
        QVERIFY(look::WindowImage(QStringLiteral("title_more.png")).constBits() != more.constBits());
    }
};

QTEST_MAIN(InterfaceSetUpTest)
#include "setup_ahead_test.moc"
