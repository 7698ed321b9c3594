// The General Settings sheet driven through its controls: page transfer, limits, the
// Command Lines page's store-on-switch, the masters page, and the frame's workers taking
// the new refresh settings on OK.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "browser/model/default_sources.h"
#include "browser/model/ipv4.h"
#include "browser/model/game_kind.h"
#include "browser/ui/dialogs/general_settings_sheet.h"
#include "browser/ui/dialogs/group_properties_sheet.h"
#include "browser/ui/dialogs/insert_server_dialog.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"

using namespace uitest;
using pellix::dialogs::GeneralSettingsSheet;

using namespace dialog_driving;

namespace {

QStringList L(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromLatin1(item);
    return out;
}

// Clicks the page's tab and returns the page.
QWidget* openPage(GeneralSettingsSheet& sheet, const QString& caption)
{
    // Finds the tab by its visible text and clicks the centre of its rectangle, so the page switch
    // goes through the tab bar as a user's would; currentWidget is read after that click, so it is
    // the page just opened.
    QTabBar* bar = sheet.tabs()->tabBar();
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == caption) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return sheet.tabs()->currentWidget();
        }
    // A caption not on the bar stops the run here instead of handing a null page to the caller.
    qFatal("no page");
    return nullptr;
}

// Check boxes and radio buttons take a click only on their indicator and text.
void clickBox(QAbstractButton* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Reads one column of each top-level row, top to bottom; column 1 is used for the masters'
// aliases.
QStringList listTexts(QTreeWidget* list, int column = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Four game entries with folders and command lines: entries 0 and 1 share the Quake folder, entry
// 2 (Hexen II) has three lines for the Up, Down and Delete cases, and entry 0's first line is the
// one the Command Lines page selects on opening.
pellix::BrowserState stateWithLines()
{
    pellix::BrowserState state;
    state.games[0] = {"C:\\Quake", true, {"ostrand.exe pellix|", "winquake.exe"}};
    state.games[1] = {"C:\\Quake", true, {"qwcl.exe"}};
    state.games[2] = {"C:\\Hexen2", true, {"h2.exe", "glh2.exe", "h2w.exe"}};
    state.games[3] = {"C:\\Quake2", true, {"quake2.exe"}};
    return state;
}

}  // namespace

// Each private slot is one QtTest case, and each _data slot supplies the rows for the slot of the
// same name.
class GeneralSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesInOrder();
    void refreshLimitsAndTransfer_data();
    void refreshLimitsAndTransfer();
    void pingLimitAndFilterEnableRules();
    void filterNumbersWhenNothingIsStored_data();
    void filterNumbersWhenNothingIsStored();
    void preferencesTransferAndCancel();
    void commandLinesStoreOnGameSwitch();
    void commandLinesEditing();
    void commandLinesOfferTheEnginesFound();
    void mastersPage();
    void frameWorkersTakeNewSettings();
    void frameInsertServerAndGroupProperties();
};

void GeneralSettingsTest::pagesInOrder()
{
    pellix::BrowserState state;
    GeneralSettingsSheet sheet(state);
    QCOMPARE(sheet.windowTitle(), QStringLiteral("General Settings"));
    QStringList captions;
    for (int i = 0; i < sheet.tabs()->count(); ++i)
        captions << sheet.tabs()->tabText(i);
    // The captions are compared as one list, so adding, removing or moving a page fails here.
    QCOMPARE(captions, L({"Command Lines", "Preferences", "Filters", "Refresh", "QW Masters"}));
    // The label is found by object name; its text keeps the & mnemonic marker and the 20-thread
    // limit that the Refresh spin box enforces in the rows below.
    QCOMPARE(sheet.findChild<QLabel*>(QStringLiteral("label1242"))->text(),
             QStringLiteral("&Refresh threads (20 max):"));
}

void GeneralSettingsTest::refreshLimitsAndTransfer_data()
{
    // Each row names a Refresh spin box by object name, the text typed into it and the value
    // expected in the settings after OK.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // A typed value above the range is refused as it is typed: the last digit does not
    // go in, so the value stays within the control's range.
    QTest::newRow("threads 21 refused") << QStringLiteral("spin1023") << QStringLiteral("21") << 2;
    // Typing 21 puts in the 2, then refuses the 1 because 21 is above the limit, so 2 is stored;
    // 20 is the top of the range and goes in whole.
    QTest::newRow("threads 20 taken") << QStringLiteral("spin1023") << QStringLiteral("20") << 20;
    QTest::newRow("threads 1 taken") << QStringLiteral("spin1023") << QStringLiteral("1") << 1;
    // Tries: of 11 the second digit is refused, leaving 1, so the upper limit is 10.
    QTest::newRow("tries 11 refused") << QStringLiteral("spin1036") << QStringLiteral("11") << 1;
    QTest::newRow("tries 10 taken") << QStringLiteral("spin1036") << QStringLiteral("10") << 10;
    // Wait: of 5001 the last 1 is refused, leaving 500, while 5000 is the top of the range.
    QTest::newRow("wait 5001 refused") << QStringLiteral("spin1037") << QStringLiteral("5001") << 500;
    QTest::newRow("wait 5000 taken") << QStringLiteral("spin1037") << QStringLiteral("5000") << 5000;
    // Seconds has only an in-range row: 45 replaces the 30 set below.
    QTest::newRow("seconds 45 taken") << QStringLiteral("spin1020") << QStringLiteral("45") << 45;
}

void GeneralSettingsTest::refreshLimitsAndTransfer()
{
    QFETCH(QString, control);
    QFETCH(QString, typed);
    QFETCH(int, stored);
    pellix::BrowserState state;
    // The start values differ from every typed and stored value, so a row passes only if the typed
    // text, not the start value, reached the settings.
    state.settings.refreshThreads = 7;
    state.settings.maxServerRetries = 3;
    state.settings.msWaitForReply = 900;
    state.settings.refreshSeconds = 30;
    state.filterNumbersStored = {true, true, true};  // the Filters page shows the settings' numbers
    // Copy taken before the sheet exists, used both for the applied signal's argument and as the
    // base of the expected settings.
    const pellix::BrowserSettings before = state.settings;
    GeneralSettingsSheet sheet(state);
    sheet.show();
    // The spy is attached before any click, so its count covers the whole session.
    QSignalSpy applied(&sheet, &GeneralSettingsSheet::applied);
    QWidget* page = openPage(sheet, QStringLiteral("Refresh"));
    auto* spinBox = child<QSpinBox>(page, control.toLatin1().constData());
    typeInto(spinBox, typed);
    clickButton(sheet, QDialogButtonBox::Ok);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QCOMPARE(applied.count(), 1);
    // The applied signal carries the settings as they were before OK; the new values are checked
    // in state.settings below.
    QCOMPARE(applied.at(0).at(0).value<pellix::BrowserSettings>(), before);

    // Only the field named by the row's control may change; every other field must still equal its
    // start value.
    pellix::BrowserSettings expected = before;
    if (control == QLatin1String("spin1023"))
        expected.refreshThreads = stored;
    else if (control == QLatin1String("spin1036"))
        expected.maxServerRetries = stored;
    else if (control == QLatin1String("spin1037"))
        expected.msWaitForReply = stored;
    else
        expected.refreshSeconds = stored;
    QCOMPARE(state.settings, expected);
}

void GeneralSettingsTest::pingLimitAndFilterEnableRules()
{
    pellix::BrowserState state;
    // Filters start off and the ping box off, while the most-players box is on, so enabling
    // filters shows both enable rules apart.
    state.settings.enableFilters = false;
    state.settings.doMaxPing = false;
    state.settings.maxPing = 750;
    state.settings.noTooEmptyServers = false;
    state.settings.minPlayers = 1;
    state.settings.noTooFullServers = true;
    state.settings.maxPlayers = 32;
    state.settings.deleteBadResponse = true;
    GeneralSettingsSheet sheet(state);
    sheet.show();
    QWidget* page = openPage(sheet, QStringLiteral("Filters"));
    auto* enable = child<QCheckBox>(page, "check1038");
    auto* doPing = child<QCheckBox>(page, "check1066");
    auto* ping = child<QSpinBox>(page, "spin1067");
    auto* more = child<QSpinBox>(page, "spin1063");
    auto* lessBox = child<QCheckBox>(page, "check1064");
    auto* less = child<QSpinBox>(page, "spin1065");
    QCOMPARE(more->value(), 32);

    // Everything but the switch waits for "Enable Filters".
    QVERIFY(!doPing->isEnabled());
    QVERIFY(!ping->isEnabled());
    QVERIFY(!more->isEnabled());
    // One click on Enable Filters turns on each number whose own check box is on; ping and
    // min-players stay off because their boxes are unchecked.
    clickBox(enable);
    QVERIFY(doPing->isEnabled());
    QVERIFY(more->isEnabled());   // its own box is on
    QVERIFY(!ping->isEnabled());  // its own box is off
    QVERIFY(!less->isEnabled());
    clickBox(doPing);
    QVERIFY(ping->isEnabled());
    clickBox(lessBox);
    QVERIFY(less->isEnabled());

    typeInto(ping, QStringLiteral("5001"));
    QCOMPARE(ping->value(), 500);  // the 1 of 5001 is refused
    // The second 3 is refused, so the min-players limit lies below 33 and 3 is kept.
    typeInto(less, QStringLiteral("33"));
    QCOMPARE(less->value(), 3);
    // This radio button's effect shows after OK as deleteBadResponse turning false.
    clickBox(child<QRadioButton>(page, "radio1084"));
    clickButton(sheet, QDialogButtonBox::Ok);

    // OK writes each Filters control back: the three ticked boxes, the two limited numbers and the
    // radio choice.
    QVERIFY(state.settings.enableFilters);
    QVERIFY(state.settings.doMaxPing);
    QCOMPARE(state.settings.maxPing, 500);
    QVERIFY(state.settings.noTooEmptyServers);
    QCOMPARE(state.settings.minPlayers, 3);
    QVERIFY(!state.settings.deleteBadResponse);

    // 5000 itself is taken.
    GeneralSettingsSheet again(state);
    again.show();
    page = openPage(again, QStringLiteral("Filters"));
    typeInto(child<QSpinBox>(page, "spin1067"), QStringLiteral("5000"));
    clickButton(again, QDialogButtonBox::Ok);
    QCOMPARE(state.settings.maxPing, 5000);
}

void GeneralSettingsTest::filterNumbersWhenNothingIsStored_data()
{
    QTest::addColumn<QList<int>>("stored");  // Max Ping, Min Players, Max Players; -1: none
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("nothing stored") << QList<int>{-1, -1, -1} << QList<int>{750, 1, 32};
    QTest::newRow("all stored") << QList<int>{1200, 3, 9} << QList<int>{1200, 3, 9};
    // The mixed rows show that each number falls back on its own, not all three together.
    QTest::newRow("only the ping limit") << QList<int>{400, -1, -1} << QList<int>{400, 1, 32};
    QTest::newRow("only the most players") << QList<int>{-1, -1, 10} << QList<int>{750, 1, 10};
}

// The Filters page starts from 750 ms, 1 and 32 players for numbers the store does not
// hold, while the settings keep their own defaults until OK; on OK the page's numbers
// are the settings' and the page shows them from then on.
void GeneralSettingsTest::filterNumbersWhenNothingIsStored()
{
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, shown);
    // FrameFixture supplies the registry that the state is loaded from.
    FrameFixture f;
    const char* names[] = {"Max Ping", "Min Players", "Max Players"};
    // Only non-negative entries are written, so a -1 leaves that value absent from the Filters
    // key.
    f.registry->update([&](platform::RegistryTree& tree) {
        for (int i = 0; i < 3; ++i)
            if (stored[i] >= 0)
                tree.setNumber("Software\\Ambrel\\Pellix\\Filters", names[i], static_cast<std::uint32_t>(stored[i]));
    });
    pellix::BrowserState state = pellix::loadBrowserState(*f.registry);
    const pellix::BrowserSettings loaded = state.settings;
    // For absent values the loaded settings keep their own defaults, 1000 ms and 12 players, which
    // differ from the 750 and 32 the page shows; the test relies on that difference.
    QCOMPARE(loaded.maxPing, stored[0] >= 0 ? stored[0] : 1000);
    QCOMPARE(loaded.maxPlayers, stored[2] >= 0 ? stored[2] : 12);

    const char* spins[] = {"spin1067", "spin1065", "spin1063"};
    // Opens the Filters page and reads the three spin boxes in ping, min-players, max-players
    // order, the order of the stored and shown columns.
    auto shownNumbers = [&](GeneralSettingsSheet& sheet) {
        QWidget* page = openPage(sheet, QStringLiteral("Filters"));
        QList<int> numbers;
        for (const char* spin : spins)
            numbers.push_back(child<QSpinBox>(page, spin)->value());
        return numbers;
    };
    {
        // The first sheet is cancelled, so the page's fallback numbers must not reach the
        // settings.
        GeneralSettingsSheet sheet(state);
        sheet.show();
        QCOMPARE(shownNumbers(sheet), shown);
        clickButton(sheet, QDialogButtonBox::Cancel);
    }
    QCOMPARE(state.settings, loaded);
    {
        GeneralSettingsSheet sheet(state);
        sheet.show();
        QWidget* page = openPage(sheet, QStringLiteral("Filters"));
        QCOMPARE(shownNumbers(sheet), shown);
        // Enable Filters and then the box check1062 make the max-players spin box editable for the
        // 20 typed next.
        clickBox(child<QCheckBox>(page, "check1038"));
        clickBox(child<QCheckBox>(page, "check1062"));
        typeInto(child<QSpinBox>(page, "spin1063"), QStringLiteral("20"));
        clickButton(sheet, QDialogButtonBox::Ok);
    }
    // After OK the ping and min-players numbers the page showed became the settings' values though
    // they were not edited, and the typed 20 replaced the maximum.
    QCOMPARE(state.settings.maxPing, shown[0]);
    QCOMPARE(state.settings.minPlayers, shown[1]);
    QCOMPARE(state.settings.maxPlayers, 20);
    // A new sheet now shows the settings' numbers, the 20 among them.
    GeneralSettingsSheet again(state);
    again.show();
    QCOMPARE(shownNumbers(again), (QList<int>{shown[0], shown[1], 20}));
}

void GeneralSettingsTest::preferencesTransferAndCancel()
{
    // Pairs each Preferences check box's object name with the bool settings member it writes, so
    // one loop covers all six boxes.
    struct Box {
        const char* name;
        bool pellix::BrowserSettings::*field;
    };
    const Box boxes[] = {{"check1089", &pellix::BrowserSettings::autoloadLastFile},
                         {"check1090", &pellix::BrowserSettings::confirmDeletion},
                         {"check1091", &pellix::BrowserSettings::confirmKick},
                         {"check1218", &pellix::BrowserSettings::quakeOnDoubleClick},
                         {"check1022", &pellix::BrowserSettings::showAddresses},
                         {"check1019", &pellix::BrowserSettings::showPorts}};
    // Each box gets a fresh state, so a change left by one iteration cannot hide a failure in the
    // next.
    for (const Box& box : boxes) {
        pellix::BrowserState state;
        state.filterNumbersStored = {true, true, true};  // the Filters page shows the settings' numbers
        // Only the box under test starts false; comparing the whole settings struct afterwards
        // shows that no other field moved.
        state.settings.*box.field = false;
        const pellix::BrowserSettings before = state.settings;
        {
            // Cancel changes nothing.
            GeneralSettingsSheet sheet(state);
            sheet.show();
            QWidget* page = openPage(sheet, QStringLiteral("Preferences"));
            auto* c = child<QCheckBox>(page, box.name);
            QVERIFY(!c->isChecked());
            clickBox(c);
            QVERIFY(c->isChecked());
            clickButton(sheet, QDialogButtonBox::Cancel);
            QCOMPARE(state.settings, before);
        }
        // A second sheet repeats the click and confirms with OK; exactly the one field becomes
        // true.
        GeneralSettingsSheet sheet(state);
        sheet.show();
        QWidget* page = openPage(sheet, QStringLiteral("Preferences"));
        clickBox(child<QCheckBox>(page, box.name));
        clickButton(sheet, QDialogButtonBox::Ok);
        pellix::BrowserSettings expected = before;
        expected.*box.field = true;
        QCOMPARE(state.settings, expected);
    }
}

void GeneralSettingsTest::commandLinesStoreOnGameSwitch()
{
    pellix::BrowserState state = stateWithLines();
    {
        GeneralSettingsSheet sheet(state);
        sheet.show();
        QWidget* page = openPage(sheet, QStringLiteral("Command Lines"));
        auto* game = child<QComboBox>(page, "combo1246");
        auto* folder = child<QLineEdit>(page, "edit1004");
        auto* list = child<QTreeWidget>(page, "list1151");
        auto* line = child<QLineEdit>(page, "edit1005");
        // The page opens on the first game, Quake, with its folder and lines filled from
        // state.games[0].
        QCOMPARE(game->currentText(), QStringLiteral("Quake"));
        QCOMPARE(folder->text(), QStringLiteral("C:\\Quake"));
        QCOMPARE(listTexts(list), L({"ostrand.exe pellix|", "winquake.exe"}));
        QCOMPARE(line->text(), QStringLiteral("ostrand.exe pellix|"));  // the first line is selected

        // The line field rewrites the selected row in place, which is why glquake.exe replaces the
        // first row instead of being added.
        typeInto(folder, QStringLiteral("D:\\Games\\Quake"));
        typeInto(line, QStringLiteral("glquake.exe"));
        QCOMPARE(listTexts(list), L({"glquake.exe", "winquake.exe"}));

        // Choosing Hexen II stores Quake's entry at once.
        game->setFocus();
        // Two Down presses move from Quake past QuakeWorld to Hexen II; the switch itself writes
        // Quake's edits into the state, before any OK.
        QTest::keyClick(game, Qt::Key_Down);
        QTest::keyClick(game, Qt::Key_Down);
        QCOMPARE(game->currentText(), QStringLiteral("Hexen II"));
        QCOMPARE(listTexts(list), L({"h2.exe", "glh2.exe", "h2w.exe"}));
        QCOMPARE(state.games[0].gameFolder, std::string("D:\\Games\\Quake"));
        QCOMPARE(state.games[0].commandLines, (std::vector<std::string>{"glquake.exe", "winquake.exe"}));

        // Hexen II's edit was not stored by a switch: Cancel drops it.
        typeInto(folder, QStringLiteral("E:\\H2"));
        clickButton(sheet, QDialogButtonBox::Cancel);
    }
    // After Cancel, Hexen II keeps its old folder, while Quake keeps what the switch stored, since
    // Cancel does not undo a store made by a switch.
    QCOMPARE(state.games[2].gameFolder, std::string("C:\\Hexen2"));
    QCOMPARE(state.games[0].gameFolder, std::string("D:\\Games\\Quake"));

    // OK stores the shown game.
    GeneralSettingsSheet sheet(state);
    sheet.show();
    QWidget* page = openPage(sheet, QStringLiteral("Command Lines"));
    // The new sheet shows the folder the switch stored earlier.
    QCOMPARE(child<QLineEdit>(page, "edit1004")->text(), QStringLiteral("D:\\Games\\Quake"));
    typeInto(child<QLineEdit>(page, "edit1004"), QStringLiteral("F:\\Q"));
    clickButton(sheet, QDialogButtonBox::Ok);
    QCOMPARE(state.games[0].gameFolder, std::string("F:\\Q"));
}

void GeneralSettingsTest::commandLinesEditing()
{
    pellix::BrowserState state = stateWithLines();
    GeneralSettingsSheet sheet(state);
    sheet.show();
    QWidget* page = openPage(sheet, QStringLiteral("Command Lines"));
    auto* game = child<QComboBox>(page, "combo1246");
    auto* list = child<QTreeWidget>(page, "list1151");
    auto* line = child<QLineEdit>(page, "edit1005");
    auto* newButton = child<QPushButton>(page, "button1139");
    auto* del = child<QPushButton>(page, "button1154");
    auto* up = child<QPushButton>(page, "button1155");
    auto* down = child<QPushButton>(page, "button1156");
    // Hexen II is used because its three lines give a first, a middle and a last position.
    game->setFocus();
    QTest::keyClick(game, Qt::Key_Down);
    QTest::keyClick(game, Qt::Key_Down);  // Hexen II: h2.exe, glh2.exe, h2w.exe

    // Clicking a row through the viewport selects it as a user would, which also loads its text
    // into the line field.
    auto clickRow = [&](int row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    };
    // Row index of the current item, or -1 when there is none.
    auto selectedRow = [&] { return list->indexOfTopLevelItem(list->currentItem()); };

    // First line: Up disabled, Down enabled.
    QVERIFY(!up->isEnabled());
    QVERIFY(down->isEnabled());
    QVERIFY(del->isEnabled());
    // On the last row the enable rules flip: Up on, Down off.
    clickRow(2);
    QCOMPARE(line->text(), QStringLiteral("h2w.exe"));
    QVERIFY(up->isEnabled());
    QVERIFY(!down->isEnabled());

    // Up swaps with the neighbour; the moved line stays selected.
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"h2.exe", "h2w.exe", "glh2.exe"}));
    QCOMPARE(selectedRow(), 1);
    // Down undoes the move, and the selection follows the line back to row 2.
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"h2.exe", "glh2.exe", "h2w.exe"}));
    QCOMPARE(selectedRow(), 2);

    // New inserts an empty line before the selected one and selects it.
    clickRow(1);
    QTest::mouseClick(newButton, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"h2.exe", "", "glh2.exe", "h2w.exe"}));
    QCOMPARE(selectedRow(), 1);
    // Typed text goes straight into the new row; no Enter is needed.
    QTest::keyClicks(line, QStringLiteral("h2 -dedicated"));
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("h2 -dedicated"));

    // Deleting the last line selects the previous one; deleting a middle one selects its
    // successor.
    clickRow(3);
    // The list is h2.exe, h2 -dedicated, glh2.exe, h2w.exe; deleting row 3 leaves three rows and
    // selects row 2, glh2.exe.
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"h2.exe", "h2 -dedicated", "glh2.exe"}));
    QCOMPARE(selectedRow(), 2);
    clickRow(0);
    // Deleting row 0 moves the selection onto the line that follows, now at row 0, and loads its
    // text.
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(selectedRow(), 0);
    QCOMPARE(line->text(), QStringLiteral("h2 -dedicated"));

    // Deleting every line leaves an empty list, stored so; Delete is then disabled.
    QTest::mouseClick(del, Qt::LeftButton);
    QTest::mouseClick(del, Qt::LeftButton);
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!del->isEnabled());
    QVERIFY(line->text().isEmpty());
    // New with nothing selected appends.
    QTest::mouseClick(newButton, Qt::LeftButton);
    // The appended row is filled, then selected and deleted, so OK has to store the list empty.
    QTest::keyClicks(line, QStringLiteral("a.exe"));
    clickRow(0);
    QTest::mouseClick(del, Qt::LeftButton);
    clickButton(sheet, QDialogButtonBox::Ok);
    QVERIFY(state.games[2].commandLines.empty());
}

void GeneralSettingsTest::commandLinesOfferTheEnginesFound()
{
    // The temporary folder holds a game folder with a space in its name and a bin folder, giving
    // the quoting rules a path to split.
    QTemporaryDir temp;
    const std::string folder = temp.path().toStdString() + "/my game";
    const std::string bin = temp.path().toStdString() + "/bin";
    QVERIFY(QDir().mkpath(QString::fromStdString(folder)) && QDir().mkpath(QString::fromStdString(bin)));
    // Both files are owner-executable shell stubs; ostrand.exe sits in the game folder, so Quake's
    // bare line ostrand.exe pellix| resolves against it.
    for (const std::string& program : {bin + "/quakespasm", folder + "/ostrand.exe"}) {
        QFile file(QString::fromStdString(program));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    pellix::BrowserState state = stateWithLines();
    state.games[0].gameFolder = folder;
    GeneralSettingsSheet sheet(state);
    sheet.show();
    QWidget* page = openPage(sheet, QStringLiteral("Command Lines"));
    // The Command Lines page is a CLaunchPg, and its found-engine list is set on it directly
    // rather than by searching the system.
    auto* launch = qobject_cast<pellix::dialogs::CLaunchPg*>(page);
    QVERIFY(launch);
    using platform::EngineFamily;
    // One engine joins Quake and the other QuakeWorld, so each game's engine combo should list
    // exactly one.
    launch->setFoundEngines({{bin + "/quakespasm", EngineFamily::QuakeSpasm, platform::kJoinsQuake},
                             {"/opt/ez/ezquake", EngineFamily::EzQuake, platform::kJoinsQuakeWorld}});
    auto* game = child<QComboBox>(page, "combo1246");
    auto* engines = child<QComboBox>(page, "comboEnginesFound");
    auto* add = child<QPushButton>(page, "buttonAddEngine");
    auto* list = child<QTreeWidget>(page, "list1151");
    auto* line = child<QLineEdit>(page, "edit1005");
    auto* program = child<QLabel>(page, "labelProgram");
    auto* rules = child<QLabel>(page, "labelCommandLineRules");
    QVERIFY(rules->text().contains(QStringLiteral("double quotes")));

    // Quake: only the engine that joins it is offered; Add makes it the first line.
    QCOMPARE(engines->count(), 1);
    QCOMPARE(engines->currentData().toString(), QString::fromStdString(bin + "/quakespasm"));
    // Before Add, the program label resolves the first line's bare ostrand.exe inside the game
    // folder.
    QCOMPARE(program->text(), QString::fromStdString("Program: " + folder + "/ostrand.exe"));
    // Add puts the engine's full path in front of the existing lines and selects it, so the label
    // now names that path.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(listTexts(list), QStringList({QString::fromStdString(bin + "/quakespasm"),
                                           QStringLiteral("ostrand.exe pellix|"), QStringLiteral("winquake.exe")}));
    QCOMPARE(program->text(), QString::fromStdString("Program: " + bin + "/quakespasm"));

    // The page says which program a typed line names, by the quoting rules.
    line->selectAll();
    // Unquoted, the line splits at the space in "my game", so the program is the temporary
    // folder's "my", which does not exist.
    QTest::keyClicks(line, QString::fromStdString(folder + "/ostrand.exe pellix|"));
    QCOMPARE(program->text(), QString::fromStdString("Program: \"" + temp.path().toStdString() + "/my\" not found"));
    line->selectAll();
    // With quotes the space stays inside the program name and the file is found.
    QTest::keyClicks(line, QString::fromStdString("\"" + folder + "/ostrand.exe\" pellix|"));
    QCOMPARE(program->text(), QString::fromStdString("Program: " + folder + "/ostrand.exe"));

    // QuakeWorld: the other engine.
    game->setFocus();
    // One Down press moves to QuakeWorld, and the engine combo is rebuilt for that game.
    QTest::keyClick(game, Qt::Key_Down);
    QCOMPARE(engines->count(), 1);
    QCOMPARE(engines->currentData().toString(), QStringLiteral("/opt/ez/ezquake"));
    clickButton(sheet, QDialogButtonBox::Ok);
    // The typing replaced the added line; the rest stays.
    QCOMPARE(state.games[0].commandLines, (std::vector<std::string>{"\"" + folder + "/ostrand.exe\" pellix|",
                                                                    "ostrand.exe pellix|", "winquake.exe"}));
}

void GeneralSettingsTest::mastersPage()
{
    pellix::BrowserState state;
    // Two masters on different ports, so address and port must both match to select a row.
    state.masters = {{pellix::ipFromOctets(10, 0, 0, 1), 27000, "first"},
                     {pellix::ipFromOctets(10, 0, 0, 2), 27001, "second"}};
    GeneralSettingsSheet sheet(state);
    sheet.show();
    QWidget* page = openPage(sheet, QStringLiteral("QW Masters"));
    auto* list = child<QTreeWidget>(page, "list1135");
    auto* address = child<QLineEdit>(page, "edit1000");
    auto* port = child<QLineEdit>(page, "edit1017");
    auto* alias = child<QLineEdit>(page, "edit1001");
    auto* add = child<QPushButton>(page, "button1139");
    auto* remove = child<QPushButton>(page, "button1136");
    auto* reset = child<QPushButton>(page, "button1241");
    QCOMPARE(port->text(), QStringLiteral("27000"));
    // Rows show address:port in column 0 and the alias in column 1.
    QCOMPARE(listTexts(list), L({"10.0.0.1:27000", "10.0.0.2:27001"}));
    QCOMPARE(listTexts(list, 1), L({"first", "second"}));

    // Typing an address and port selects the matching row.
    typeInto(address, QStringLiteral("10.0.0.2"));
    QVERIFY(!list->currentItem());
    QVERIFY(add->isEnabled());
    typeInto(port, QStringLiteral("27001"));
    // With 27001 both fields match row 1, which becomes current; a matching row turns Add off and
    // Remove on.
    QCOMPARE(list->currentItem(), list->topLevelItem(1));
    QVERIFY(!add->isEnabled());
    QVERIFY(remove->isEnabled());
    // The alias renames the selected master.
    typeInto(alias, QStringLiteral("renamed"));
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("renamed"));

    // A host name is a master too, kept as typed; text that is neither cannot be added.
    typeInto(address, QStringLiteral("not a name!"));
    QVERIFY(!add->isEnabled());
    QVERIFY(!remove->isEnabled());
    // The port field still holds 27001, so the host row becomes master.example:27001.
    typeInto(address, QStringLiteral("master.example"));
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"10.0.0.1:27000", "10.0.0.2:27001", "master.example:27001"}));
    QVERIFY(remove->isEnabled());
    // Remove acts on the row just added, which Add left selected.
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"10.0.0.1:27000", "10.0.0.2:27001"}));
    typeInto(address, QStringLiteral("10.0.0.3"));
    typeInto(alias, QStringLiteral("third"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"10.0.0.1:27000", "10.0.0.2:27001", "10.0.0.3:27001"}));
    // Add selects the new row, and since the fields now match it, Add turns itself off.
    QCOMPARE(list->currentItem(), list->topLevelItem(2));
    QVERIFY(!add->isEnabled());

    // Remove the first; a neighbour is selected.
    typeInto(address, QStringLiteral("10.0.0.1"));
    typeInto(port, QStringLiteral("27000"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(listTexts(list), L({"10.0.0.2:27001", "10.0.0.3:27001"}));
    QVERIFY(list->currentItem());

    // OK writes the list in its shown order: the renamed master first, then the third one added.
    clickButton(sheet, QDialogButtonBox::Ok);
    QCOMPARE(state.masters.size(), std::size_t(2));
    QCOMPARE(state.masters[0].name, std::string("renamed"));
    QCOMPARE(state.masters[1].name, std::string("third"));

    // Reset Defaults, then Cancel: the list stays as it was.
    GeneralSettingsSheet again(state);
    again.show();
    page = openPage(again, QStringLiteral("QW Masters"));
    QTest::mouseClick(child<QPushButton>(page, "button1241"), Qt::LeftButton);
    // Right after the click the list holds exactly the defaultMasters() entries, which the Cancel
    // below discards.
    QCOMPARE(child<QTreeWidget>(page, "list1135")->topLevelItemCount(), int(pellix::defaultMasters().size()));
    clickButton(again, QDialogButtonBox::Cancel);
    QCOMPARE(state.masters.size(), std::size_t(2));
    (void)reset;
}

void GeneralSettingsTest::frameWorkersTakeNewSettings()
{
    FrameFixture f;
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(showFrame(frame));
    // The fixture's state starts the scheduler with four workers.
    QCOMPARE(frame.core().scheduler().workerCount(), 4);
    bool sawSheet = false;
    // Triggering the command runs the sheet modally, so the driving code is queued to run from
    // inside that modal loop; it finds the sheet as the active modal widget and does nothing if
    // another widget is on top.
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<GeneralSettingsSheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        sawSheet = true;
        QWidget* page = openPage(*sheet, QStringLiteral("Refresh"));
        typeInto(child<QSpinBox>(page, "spin1023"), QStringLiteral("6"));
        typeInto(child<QSpinBox>(page, "spin1036"), QStringLiteral("5"));
        typeInto(child<QSpinBox>(page, "spin1037"), QStringLiteral("700"));
        clickButton(*sheet, QDialogButtonBox::Ok);
    });
    // trigger() returns only after the modal sheet has closed, so the checks below see what the
    // frame applied on OK.
    frame.action(Command::GeneralSettings)->trigger();
    QVERIFY(sawSheet);
    QCOMPARE(f.state.settings.refreshThreads, 6);
    QCOMPARE(frame.core().scheduler().workerCount(), 6);
    // Each of the six workers, the two new ones included, carries the new retry count and reply
    // wait.
    for (int slot = 0; slot < 6; ++slot) {
        QCOMPARE(frame.core().scheduler().workerEngine(slot).attempts(), 5);
        QCOMPARE(frame.core().scheduler().workerEngine(slot).waitMs(), 700);
    }
    // The masters list went to the store.
    QCOMPARE(pellix::loadMasters(f.registry->snapshot()).size(), f.state.masters.size());
}

void GeneralSettingsTest::frameInsertServerAndGroupProperties()
{
    FrameFixture f;
    CMainFrame frame(f.state, *f.registry);
    // A new document holds a group named kNewGroupName; clicking it in the tree makes Insert
    // Server and Properties apply to it.
    frame.newDocument();
    QVERIFY(showFrame(frame));
    const QString groupName = QString::fromLatin1(pellix::kNewGroupName);
    QVERIFY(clickTreeLabel(frame, groupName));
    CQServerGroup& group = *frame.document().groups.front();
    const std::size_t before = group.servers.size();

    // Insert Server: a dotted address, Quake II's port from the type.
    bool sawDialog = false;
    // Same pattern as above: queued before the trigger, it runs inside the dialog's modal loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<pellix::dialogs::InsertServerDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        sawDialog = true;
        typeInto(child<QLineEdit>(dialog, "edit1000"), QStringLiteral("127.0.0.1"));
        auto* type = child<QComboBox>(dialog, "combo1244");
        type->setFocus();
        QTest::keyClick(type, Qt::Key_End);  // Quake II, the last game
        clickButton(*dialog, QDialogButtonBox::Ok);
    });
    frame.action(Command::InsertServer)->trigger();
    QVERIFY(sawDialog);
    // One server more, appended last, with port 27910 taken from the Quake II type because no port
    // was typed.
    QCOMPARE(group.servers.size(), before + 1);
    const CQServer& added = *group.servers.back();
    QCOMPARE(added.port(), std::uint16_t(27910));
    QCOMPARE(added.kind, int(pellix::kQuake2));
    QCOMPARE(group.includeQuake2.size(), std::size_t(1));  // remembered with the group

    // Properties on the group renames it; the tree shows the new name.
    QVERIFY(clickTreeLabel(frame, groupName));
    sawDialog = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = qobject_cast<pellix::dialogs::GroupPropertiesSheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        sawDialog = true;
        // The name field sits on the sheet's first page and is found there without switching tabs.
        typeInto(child<QLineEdit>(sheet->tabs()->widget(0), "edit1001"), QStringLiteral("Renamed Group"));
        clickButton(*sheet, QDialogButtonBox::Ok);
    });
    frame.action(Command::Properties)->trigger();
    QVERIFY(sawDialog);
    QCOMPARE(group.name, std::string("Renamed Group"));
    // The tree model is searched by the new name, which shows that the view follows the rename.
    QVERIFY(findTreeRow(*frame.treeModel(), QStringLiteral("Renamed Group")).isValid());
}

QTEST_MAIN(GeneralSettingsTest)
#include "general_settings_test.moc"
