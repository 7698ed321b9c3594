// The font set-up ahead: the interface thread may use fonts while the set-up thread is
// still building the font list, and both end with the same fonts as a set-up in line.
#include "launcher/ui/font_setup.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/wait_sign.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QtTest>

using namespace ost;

class FontSetUpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fontsUsedWhileTheSetUpRuns()
    {
        int widthDuringSetUp = 0;
        QString familyDuringSetUp;
        {
            const FontSetUpAhead fonts;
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
};

QTEST_MAIN(FontSetUpTest)
#include "font_setup_test.moc"
