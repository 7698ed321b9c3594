// The group properties sheet driven through its controls: page order, address lines with
// and without a port, URL lines, the masters and rebuild choices, and Cancel.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "browser/model/cq_server_group.h"
#include "browser/model/game_kind.h"
#include "browser/model/game_table.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/group_properties_sheet.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"

using namespace pellix;
using namespace pellix::dialogs;

using namespace dialog_driving;

namespace {

// Clicks a tab by index rather than caption; indexes 0 to 4 are General, Quake, QuakeWorld, Hexen
// II and Quake II, as pagesAndShownValues checks.
QWidget* openPage(GroupPropertiesSheet& sheet, int index)
{
    QTabBar* bar = sheet.tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return sheet.tabs()->currentWidget();
}

// Clicks a check list entry's box (space on the current entry).
void toggleEntry(QListWidget* list, int row)
{
    // Focus goes to the list first so that the space key toggles the entry the click made current.
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTest::keyClick(list, Qt::Key_Space);
}

// Two masters that differ only in address and alias; the QuakeWorld page lists them in this order.
std::vector<AddressEntry> settingsMasters()
{
    return {{ipFromOctets(10, 0, 0, 1), 27000, "one"}, {ipFromOctets(10, 0, 0, 2), 27000, "two"}};
}

// A group with the first game kind in the rebuild, one Quake URL and address, and only the second
// settings master chosen; each of these is checked on its page.
GroupSourcesEdit sampleGroup()
{
    GroupSourcesEdit g;
    g.name = "Tarn Hollow";
    g.refreshOnLoad = true;
    g.rebuildKinds = gameTable()[0].kindBit;
    g.urls[kQuake] = {"http://lists.example/servers.html"};
    g.includes[kQuake] = {{ipFromOctets(10, 1, 1, 1), 26001, ""}};
    g.masters = {settingsMasters()[1]};
    return g;
}

}  // namespace

class GroupPropertiesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesAndShownValues();
    void addressLinesAndChoices();
    void cancelKeepsGroup();
    void mastersOfQuakeAndQuake2();
};

void GroupPropertiesTest::pagesAndShownValues()
{
    GroupPropertiesSheet sheet(sampleGroup(), settingsMasters());
    sheet.show();
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Tarn Hollow Properties"));
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i)
        captions << sheet.tabs()->tabText(i);
    QCOMPARE(captions, (QStringList{QStringLiteral("General"), QStringLiteral("Quake"), QStringLiteral("QuakeWorld"),
                                    QStringLiteral("Hexen II"), QStringLiteral("Quake II")}));
    QWidget* general = openPage(sheet, 0);
    auto* kinds = child<QListWidget>(general, "list1232");
    // Four kinds in the rebuild list; only the first is checked, from rebuildKinds.
    QCOMPARE(kinds->count(), 4);
    QCOMPARE(kinds->item(0)->checkState(), Qt::Checked);
    QCOMPARE(kinds->item(1)->checkState(), Qt::Unchecked);
    QWidget* quake = openPage(sheet, 1);
    // The text areas end every line with a newline, the last one included.
    QCOMPARE(child<QPlainTextEdit>(quake, "edit1239")->toPlainText(),
             QStringLiteral("http://lists.example/servers.html\n"));
    QCOMPARE(child<QPlainTextEdit>(quake, "edit1013")->toPlainText(), QStringLiteral("10.1.1.1:26001\n"));
    QWidget* qw = openPage(sheet, 2);
    auto* masters = child<QListWidget>(qw, "list1133");
    QCOMPARE(masters->count(), 2);
    // Chosen masters are matched against the settings' list, so only the second is ticked.
    QCOMPARE(masters->item(0)->checkState(), Qt::Unchecked);
    QCOMPARE(masters->item(1)->checkState(), Qt::Checked);
}

void GroupPropertiesTest::addressLinesAndChoices()
{
    GroupPropertiesSheet sheet(sampleGroup(), settingsMasters());
    sheet.show();
    QWidget* general = openPage(sheet, 0);
    typeInto(child<QLineEdit>(general, "edit1001"), QStringLiteral("Renamed"));
    QCheckBox* refresh = child<QCheckBox>(general, "check1243");
    QTest::mouseClick(refresh, Qt::LeftButton, {}, QPoint(6, refresh->height() / 2));
    toggleEntry(child<QListWidget>(general, "list1232"), 3);  // Quake II joins the rebuild

    // Hexen II: a name without a port gets 26000, with ":27500" that port; empty lines
    // are skipped.
    QWidget* hexen = openPage(sheet, 3);
    typeInto(child<QPlainTextEdit>(hexen, "edit1013"), QStringLiteral("h2.example\n\nh2.example:27500\n10.2.2.2"));
    typeInto(child<QPlainTextEdit>(hexen, "edit1239"), QStringLiteral("http://a.example/h.html\n\nhttp://b.example/"));
    QWidget* qw = openPage(sheet, 2);
    // Ticking the first master adds it to the second, which was already chosen.
    toggleEntry(child<QListWidget>(qw, "list1133"), 0);
    clickButton(sheet, QDialogButtonBox::Ok);

    const GroupSourcesEdit& e = sheet.edited();
    QCOMPARE(e.name, std::string("Renamed"));
    QVERIFY(!e.refreshOnLoad);
    // The Quake II bit is ORed onto the first kind's bit, which was set from the start.
    QCOMPARE(e.rebuildKinds, gameTable()[0].kindBit | gameTable()[3].kindBit);
    const auto& h2 = e.includes[kHexen2];
    QCOMPARE(h2.size(), std::size_t(3));
    QCOMPARE(h2[0].name, std::string("h2.example"));
    QCOMPARE(h2[0].port, std::uint16_t(26000));
    QCOMPARE(h2[1].name, std::string("h2.example"));
    QCOMPARE(h2[1].port, std::uint16_t(27500));
    // A dotted line is stored in ip, a host line in name.
    QCOMPARE(h2[2].ip, ipFromOctets(10, 2, 2, 2));
    QCOMPARE(h2[2].port, std::uint16_t(26000));
    QCOMPARE(e.urls[kHexen2], (std::vector<std::string>{"http://a.example/h.html", "http://b.example/"}));
    // Both masters chosen now, in the settings' order.
    QCOMPARE(e.masters.size(), std::size_t(2));
    QCOMPARE(e.masters[0].name, std::string("one"));

    // Written to a group.
    CQServerGroup group;
    // applyTo writes the edit into the group's per-game fields, and of() reads it back with the
    // same port.
    e.applyTo(group);
    QCOMPARE(group.name, std::string("Renamed"));
    QCOMPARE(group.includeHexen2.size(), std::size_t(3));
    QCOMPARE(group.urlsHexen2.size(), std::size_t(2));
    QCOMPARE(GroupSourcesEdit::of(group).includes[kHexen2][1].port, std::uint16_t(27500));
}

void GroupPropertiesTest::cancelKeepsGroup()
{
    const GroupSourcesEdit before = sampleGroup();
    GroupPropertiesSheet sheet(before, settingsMasters());
    sheet.show();
    QWidget* general = openPage(sheet, 0);
    typeInto(child<QLineEdit>(general, "edit1001"), QStringLiteral("Other"));
    clickButton(sheet, QDialogButtonBox::Cancel);
    // After Cancel, edited() still returns the starting values, not the typed name.
    QCOMPARE(sheet.edited().name, before.name);
    QCOMPARE(sheet.edited().rebuildKinds, before.rebuildKinds);
}

// The Quake page names getservers masters and the Quake II page Quake II masters, one
// per line as typed (a host name or an address, the kind's port when none is given).
void GroupPropertiesTest::mastersOfQuakeAndQuake2()
{
    GroupSourcesEdit start = sampleGroup();
    // A Quake master given only by host name, with ip 0 and port 27950.
    start.otherMasters[kQuake] = {{0, 27950, "", "dpmaster.example"}};
    GroupPropertiesSheet sheet(start, settingsMasters());
    sheet.show();
    QWidget* quake = openPage(sheet, 1);
    QCOMPARE(child<QPlainTextEdit>(quake, "editMasters")->toPlainText(), QStringLiteral("dpmaster.example:27950\n"));
    // The Hexen II page has no masters field.
    QVERIFY(!openPage(sheet, 3)->findChild<QPlainTextEdit*>(QStringLiteral("editMasters")));  // Hexen II: none
    QWidget* quake2 = openPage(sheet, 4);
    typeInto(child<QPlainTextEdit>(quake2, "editMasters"),
             QStringLiteral("q2master.example\n\n9.9.9.9:27901\nnot one!"));
    clickButton(sheet, QDialogButtonBox::Ok);
    const GroupSourcesEdit& e = sheet.edited();
    const auto& q2 = e.otherMasters[kQuake2];
    QCOMPARE(q2.size(), std::size_t(2));
    QCOMPARE(q2[0].host, std::string("q2master.example"));
    QCOMPARE(q2[0].port, std::uint16_t(27900));
    QCOMPARE(q2[1].ip, ipFromOctets(9, 9, 9, 9));
    QCOMPARE(q2[1].port, std::uint16_t(27901));
    CQServerGroup group;
    e.applyTo(group);
    QCOMPARE(group.mastersQuake2.size(), std::size_t(2));
    // The Quake master from the start survives OK unchanged.
    QCOMPARE(group.mastersQuake.size(), std::size_t(1));
    QCOMPARE(group.mastersQuake[0].host, std::string("dpmaster.example"));
    QCOMPARE(GroupSourcesEdit::of(group).otherMasters[kQuake2][0].host, std::string("q2master.example"));
}

QTEST_MAIN(GroupPropertiesTest)
#include "group_properties_test.moc"
