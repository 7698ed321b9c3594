// The About box: its texts from given facts, this machine's facts, and the credits panel.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "browser/ui/dialogs/about_dialog.h"
#include "ost_version.h"

using namespace pellix::dialogs;

namespace {

// Looks up the QLabel by object name and returns its text; a missing label calls qFatal, which
// stops the whole test program rather than failing just one case.
QString text(QWidget& dialog, const char* name)
{
    auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label)
        qFatal("no label %s", name);
    return label->text();
}

}  // namespace

class AboutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kilobytes_data();
    void kilobytes();
    void textsFromFacts();
    void unknownFacts();
    void thisMachine();
    void creditsPanel();
};

// Rows cover digit grouping at its edges: 999 has no separator, 1000 gets its first comma,
// 25165824 gets two, and zero still shows as "0 KB".
void AboutTest::kilobytes_data()
{
    QTest::addColumn<qulonglong>("kb");
    QTest::addColumn<QString>("shown");
    QTest::newRow("small") << 999ULL << QStringLiteral("999 KB");
    QTest::newRow("thousand") << 1000ULL << QStringLiteral("1,000 KB");
    QTest::newRow("millions") << 25165824ULL << QStringLiteral("25,165,824 KB");
    QTest::newRow("zero") << 0ULL << QStringLiteral("0 KB");
}

void AboutTest::kilobytes()
{
    QFETCH(qulonglong, kb);
    QFETCH(QString, shown);
    QCOMPARE(kilobytesText(kb), shown);
}

// Every input comes from the AboutFacts given, so the expected texts hold on any machine; "Model 5
// Stepping 2" shows the third and fourth CpuIdentity numbers, and mmx reads "Yes" from its last
// field.
void AboutTest::textsFromFacts()
{
    AboutFacts facts;
    facts.version = "1.2.3.0";
    facts.availableKb = 1048576;
    facts.totalKb = 25165824;
    facts.cpu = platform::CpuIdentity{"GenuineIntel", 6, 5, 2, true};
    facts.mhz = 450;
    AboutDialog about(facts);
    QCOMPARE(about.windowTitle(), QStringLiteral("About Pellix"));
    QCOMPARE(text(about, "version"), QStringLiteral("1.2.3.0"));
    QCOMPARE(text(about, "available"), QStringLiteral("1,048,576 KB"));
    QCOMPARE(text(about, "total"), QStringLiteral("25,165,824 KB"));
    QCOMPARE(text(about, "description"), QStringLiteral("Intel Pentium(r) II processor"));
    QCOMPARE(text(about, "speed"), QStringLiteral("450 MHz"));
    QCOMPARE(text(about, "cpuVersion"), QStringLiteral("Model 5 Stepping 2"));
    QCOMPARE(text(about, "vendor"), QStringLiteral("GenuineIntel"));
    QCOMPARE(text(about, "mmx"), QStringLiteral("Yes"));
}

// A default AboutFacts has nothing filled in, so each processor label must show its fallback text,
// and mmx shows "No".
void AboutTest::unknownFacts()
{
    AboutDialog about(AboutFacts{});
    QCOMPARE(text(about, "description"), QStringLiteral("Unknown processor"));
    QCOMPARE(text(about, "speed"), QStringLiteral("Unknown"));
    QCOMPARE(text(about, "cpuVersion"), QStringLiteral("Unknown"));
    QCOMPARE(text(about, "vendor"), QStringLiteral("Unknown"));
    QCOMPARE(text(about, "mmx"), QStringLiteral("No"));
}

// The version must be the three ost::version numbers with a fourth part of 0, and both memory
// values must be read, nonzero in total, with available never above total.
void AboutTest::thisMachine()
{
    const AboutFacts facts = AboutFacts::ofThisMachine();
    QCOMPARE(
        QString::fromStdString(facts.version),
        QStringLiteral("%1.%2.%3.0").arg(ost::version::kMajor).arg(ost::version::kMinor).arg(ost::version::kPatch));
    QVERIFY(facts.totalKb.has_value());
    QVERIFY(facts.availableKb.has_value());
    QVERIFY(*facts.availableKb <= *facts.totalKb);
    QVERIFY(*facts.totalKb > 0);
}

// The stacked area starts on page 0, and the Credits button switches it to page 1. QTRY_VERIFY
// keeps the event loop running until the label's y drops below its first value, so the panel must
// move its label upward on its own.
void AboutTest::creditsPanel()
{
    AboutDialog about(AboutFacts{});
    about.show();
    auto* area = about.findChild<QStackedWidget*>();
    QCOMPARE(area->currentIndex(), 0);
    auto* credits = about.findChild<QPushButton*>(QStringLiteral("credits"));
    QCOMPARE(credits->text(), QStringLiteral("&Credits..."));
    QTest::mouseClick(credits, Qt::LeftButton);
    QCOMPARE(area->currentIndex(), 1);
    QWidget* panel = area->currentWidget();
    auto* label = panel->findChild<QLabel*>();
    const int start = label->y();
    QTRY_VERIFY(label->y() < start);  // it moves
}

QTEST_MAIN(AboutTest)
#include "about_test.moc"
