// Text preparation of the launcher's boxes: line breaks, trimming, caption cutting,
// wrapping and byte decoding.
#include "launcher/ui/box_text.h"
#include "launcher/ui/launcher_look.h"

#include <QFontMetrics>
#include <QtTest>

using namespace ost;

class BoxTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prepareMessageText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("outer blanks and breaks trimmed")
            << QStringLiteral(" \t \\n  Hello there \\n \r\n ") << QStringLiteral("Hello there");
        QTest::newRow("empty line between sentences") << QStringLiteral("First sentence. \\n\\n Second sentence.")
                                                      << QStringLiteral("First sentence.\n\nSecond sentence.");
        QTest::newRow("inner spaces kept") << QStringLiteral("a  b") << QStringLiteral("a  b");
        QTest::newRow("CR LF from the caller") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("all blank") << QStringLiteral(" \\n \t ") << QString();
        QTest::newRow("one space absorbed each side") << QStringLiteral("a  \\n  b") << QStringLiteral("a \n b");
        QTest::newRow("path backslashes untouched")
            << QStringLiteral("c:\\quake\\id1") << QStringLiteral("c:\\quake\\id1");
        QTest::newRow("non-ASCII kept") << QString::fromUtf8("caf\xc3\xa9 \\n na\xc3\xafve")
                                        << QString::fromUtf8("caf\xc3\xa9\nna\xc3\xafve");
    }
    void prepareMessageText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(PrepareMessageText(input), expected);
    }

    void fitCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << QStringLiteral("Welcome") << 368 << false;
        QTest::newRow("too long") << QStringLiteral("Important Information About JPG Conversion, "
                                                    "Read This Before Anything Else Please")
                                  << 200 << true;
        QTest::newRow("nothing fits") << QStringLiteral("Welcome") << 3 << true;
    }
    void fitCaption()
    {
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(bool, cut);
        const QFontMetrics metrics(look::TitleFont());
        const QString fitted = FitCaption(caption, metrics, width);
        QVERIFY(metrics.horizontalAdvance(fitted) <= width);
        if (!cut) {
            QCOMPARE(fitted, caption);
        } else if (!fitted.isEmpty()) {
            QVERIFY(fitted.endsWith(QStringLiteral("...")));
            const QString kept = fitted.chopped(3);
            QVERIFY(caption.startsWith(kept));
            // The longest cut that fits: one more character would not.
            const QString longer = caption.left(kept.size() + 1) + QStringLiteral("...");
            QVERIFY(metrics.horizontalAdvance(longer) > width);
        } else {
            QVERIFY(metrics.horizontalAdvance(caption.left(1) + QStringLiteral("...")) > width);
        }
    }

    void measureLongWord()
    {
        const QFont font = look::BodyFont();
        const QString word(120, u'W');
        const WrappedText measured = MeasureWrappedText(QStringLiteral("a ") + word + QStringLiteral(" b"), font, 368);
        QVERIFY(measured.widest > 368);
        QVERIFY(qAbs(measured.widest - QFontMetrics(font).horizontalAdvance(word)) <= 1);
        QCOMPARE(measured.lines, 3);
    }

    void measureEmptyLinesCount()
    {
        const WrappedText measured = MeasureWrappedText(QStringLiteral("a\n\nb"), look::BodyFont(), 368);
        QCOMPARE(measured.lines, 3);
        QVERIFY(measured.widest <= 368);
    }

    void displayText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii") << QByteArray("c:\\quake") << QStringLiteral("c:\\quake");
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("latin-1 fallback") << QByteArray("caf\xe9") << QString::fromUtf8("caf\xc3\xa9");
    }
    void displayText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(ToDisplayText(bytes.toStdString()), expected);
    }
};

QTEST_MAIN(BoxTextTest)
#include "box_text_test.moc"
