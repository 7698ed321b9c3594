// The scroll table driven by keys and clicks: paging at both ends, Home and End, the
// numbered bands, an empty list, Enter, and the Change signal.
#include "launcher/ui/scroll_table.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ost;

namespace {

// Drives ScrollTable with key and mouse clicks, then reads back what its bands show, which entry
// is marked and which signals fire. Entries builds the comma-joined data string demo1,demo2 and so
// on. ShownRows turns each band's text back into an entry number from its first three characters,
// using 0 for an empty band. Most tests set three shown rows before loading data, so page moves
// are easy to trace.
QString Entries(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("demo%1").arg(i);
    return names.join(u',');
}

// The rows the bands show, as entry numbers (0 for an empty band).
QList<int> ShownRows(const ScrollTable& table)
{
    QList<int> rows;
    // A band's text starts with a zero-padded three-digit number such as 007, which toInt reads as
    // 7.
    for (int band = 1; band <= table.rowsShown(); ++band)
        rows << (table.BandText(band).isEmpty() ? 0 : table.BandText(band).left(3).toInt());
    return rows;
}

}  // namespace

class ScrollTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With three bands over ten entries, the Page keys move by three while keeping the marked
    // band, and fall back to the first or last page when less than a page remains. For example,
    // Down three times marks entry 4 on page 2,3,4; Page Up cannot move three, so it shows 1,2,3
    // and marks 1. Down then Page Down marks 2 on band 2, and the next page 4,5,6 keeps band 2,
    // marking 5.
    void keys_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("marked");
        const auto keys = [](std::initializer_list<int> k) { return QList<int>(k); };
        QTest::newRow("End shows the last page") << 10 << keys({Qt::Key_End}) << QList<int>{8, 9, 10} << 10;
        QTest::newRow("End, Page Up") << 10 << keys({Qt::Key_End, Qt::Key_PageUp}) << QList<int>{5, 6, 7} << 7;
        QTest::newRow("Page Up near the top goes to the first page")
            << 10 << keys({Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageUp}) << QList<int>{1, 2, 3} << 2;
        QTest::newRow("Page Up less than a page from the top")
            << 10 << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp}) << QList<int>{1, 2, 3} << 1;
        QTest::newRow("Page Up on the first page marks row 1")
            << 10 << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_PageUp}) << QList<int>{1, 2, 3} << 1;
        QTest::newRow("Page Down near the end goes to the last page")
            << 10 << keys({Qt::Key_End, Qt::Key_Up, Qt::Key_Up, Qt::Key_Up, Qt::Key_PageDown}) << QList<int>{8, 9, 10}
            << 10;
        QTest::newRow("Page Down keeps the band")
            << 10 << keys({Qt::Key_Down, Qt::Key_PageDown}) << QList<int>{4, 5, 6} << 5;
        QTest::newRow("Down past the last band moves the page")
            << 10 << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) << QList<int>{2, 3, 4} << 4;
        QTest::newRow("Up on band 1 moves the page")
            << 10 << keys({Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home}) << QList<int>{1, 2, 3} << 1;
        QTest::newRow("Up at row 1 stays") << 10 << keys({Qt::Key_Up}) << QList<int>{1, 2, 3} << 1;
        // With two entries the third band stays empty, and every move stops at entry 2.
        QTest::newRow("two entries: Down stops at 2")
            << 2 << keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}) << QList<int>{1, 2, 0} << 2;
        QTest::newRow("two entries: End marks entry 2") << 2 << keys({Qt::Key_End}) << QList<int>{1, 2, 0} << 2;
        QTest::newRow("two entries: Page Down marks entry 2")
            << 2 << keys({Qt::Key_PageDown}) << QList<int>{1, 2, 0} << 2;
        QTest::newRow("other keys do nothing") << 10 << keys({Qt::Key_A, Qt::Key_Left}) << QList<int>{1, 2, 3} << 1;
    }
    void keys()
    {
        QFETCH(int, entries);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, shown);
        QFETCH(int, marked);
        ScrollTable table;
        table.setRowsShown(3);
        table.setDataString(Entries(entries));
        table.show();
        table.setFocus();
        for (int key : keys)
            QTest::keyClick(&table, Qt::Key(key));
        QCOMPARE(ShownRows(table), shown);
        QCOMPARE(table.MarkedRow(), marked);
        // ListIndex is zero-based, one less than MarkedRow. List with the out-of-range index 99 is
        // expected to give the marked data.
        QCOMPARE(table.ListIndex(), marked - 1);
        QCOMPARE(table.MarkedData(), QStringLiteral("demo%1").arg(marked));
        QCOMPARE(table.List(99), table.MarkedData());
    }

    void bandsAreNumbered()
    {
        ScrollTable table;
        table.setRowsShown(3);
        table.setDataString(Entries(10));
        // Puts entry 7 on band 1, so the first band shows it with its number.
        table.SetMarkedRow(7, 1);
        QCOMPARE(table.BandText(1), QStringLiteral("007. demo7"));
        QCOMPARE(table.MarkerPos(), 1);
    }

    // An empty data string gives no marker (index -1) and empty bands. End and Return then neither
    // move the marker nor emit Selected.
    void emptyListHasNoMarker()
    {
        ScrollTable table;
        table.setDataString(QString());
        QCOMPARE(table.ListIndex(), -1);
        QCOMPARE(table.MarkedData(), QString());
        QCOMPARE(table.BandText(1), QString());
        QSignalSpy selected(&table, &ScrollTable::Selected);
        table.show();
        table.setFocus();
        QTest::keyClick(&table, Qt::Key_End);
        QTest::keyClick(&table, Qt::Key_Return);
        QCOMPARE(selected.count(), 0);
        QCOMPARE(table.ListIndex(), -1);
    }

    void enterSelects()
    {
        ScrollTable table;
        table.setDataString(Entries(4));
        table.show();
        table.setFocus();
        QSignalSpy selected(&table, &ScrollTable::Selected);
        QTest::keyClick(&table, Qt::Key_Enter);
        QCOMPARE(selected.count(), 1);
    }

    // Change fires only when the marked entry actually moves, so a repeated End adds nothing.
    void changeIsSignalledOncePerMove()
    {
        ScrollTable table;
        table.setRowsShown(3);
        table.setDataString(Entries(10));
        table.show();
        table.setFocus();
        QSignalSpy changed(&table, &ScrollTable::Change);
        QTest::keyClick(&table, Qt::Key_End);
        QCOMPARE(changed.count(), 1);
        QTest::keyClick(&table, Qt::Key_End);  // already there
        QCOMPARE(changed.count(), 1);
        QTest::keyClick(&table, Qt::Key_Home);
        QCOMPARE(changed.count(), 2);
    }

    // Five 25-pixel bands stack as top caption, three data bands and bottom caption. y 120 falls
    // in the bottom caption and pages down to 4,5,6. y 30 is the first data band and changes
    // nothing. y 5 is the top caption, which pages back.
    void clicksOnTheCaptionBandsPage()
    {
        ScrollTable table;
        table.setRowsShown(3);
        table.setRowsPixelHeight(25);
        table.setDataString(Entries(10));
        table.show();
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(20, 5 * 25 - 5));  // bottom band
        QCOMPARE(ShownRows(table), (QList<int>{4, 5, 6}));
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(20, 30));  // a data band: nothing
        QCOMPARE(ShownRows(table), (QList<int>{4, 5, 6}));
        QTest::mouseClick(&table, Qt::LeftButton, {}, QPoint(20, 5));  // top band
        QCOMPARE(ShownRows(table), (QList<int>{1, 2, 3}));
    }

    // The clamps are: rows 3 to 25, row height at least 15, width at most 9999, padding X at least
    // 0 and padding Y at most 99. The size is width by (rows + 2 caption bands) times row height,
    // so 9999 by 27 × 15 = 405.
    void layoutPropertiesAreClamped()
    {
        ScrollTable table;
        table.setRowsShown(1);
        QCOMPARE(table.rowsShown(), 3);
        table.setRowsShown(40);
        QCOMPARE(table.rowsShown(), 25);
        table.setRowsPixelHeight(5);
        QCOMPARE(table.rowsPixelHeight(), 15);
        table.setRowsPixelWidth(20000);
        QCOMPARE(table.rowsPixelWidth(), 9999);
        table.setPadding(-1, 150, 4);
        QCOMPARE(table.paddingPixelsX(), 0);
        QCOMPARE(table.paddingPixelsY(), 99);
        QCOMPARE(table.size(), QSize(9999, 27 * 15));
    }

    // Without any setup the table carries five colour names as its data and marks the first.
    void defaults()
    {
        ScrollTable table;
        QCOMPARE(table.dataString(), QStringLiteral("Red,Green,Blue,Yellow,White"));
        QCOMPARE(table.rowsShown(), 5);
        QCOMPARE(table.captionBottom(), QStringLiteral("Bottom Caption"));
        QCOMPARE(table.DataRows(), 5);
        QCOMPARE(table.MarkedData(), QStringLiteral("Red"));
    }
};

QTEST_MAIN(ScrollTableTest)
#include "scroll_table_test.moc"
