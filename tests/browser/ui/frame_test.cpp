// The main frame without a network: the placement and column widths it reads from the
// profile, the cell texts, the column switch between games, and the commands' enable
// rules as the user sees them after clicking nodes and rows.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>

#include "browser/ui/dialogs/group_properties_sheet.h"
#include "browser/ui/find_dialog.h"

#include "tests/browser/ui/frame_fixture.h"

using namespace uitest;

namespace {

// Registry key and value name are written before the frame is built, so the placement the frame
// reads at startup comes from this value and not from an earlier run.
const std::string kSettingsKey = "Software\\Ambrel\\Pellix\\Settings";

// Every server gets the same map and a player count of 2 of 8, so the list's Level and Players
// cells are the same for both rows. The gamedir rule depends on the kind, which gives the cell in
// column 4 and the first row of the rules pane.
std::unique_ptr<CQServer> server(std::uint32_t ip, std::uint16_t port, int kind, const std::string& name, int ping)
{
    auto s = std::make_unique<CQServer>(ip, port, kind);
    s->name = name;
    s->map = "dm3";
    s->ping = ping;
    s->players = 2;
    s->maxPlayers = 8;
    s->rules.set("*gamedir", kind == kQuakeWorld ? "qw" : "id1");
    return s;
}

// The address string is kept as given; the Address column of a players list shows it unchanged.
void addPlayer(CQServer& s, const std::string& name, int frags, int seconds)
{
    auto p = std::make_unique<CQPlayer>();
    p->name = name;
    p->frags = frags;
    p->connectTime = seconds;
    p->ping = 40;
    p->skin = "base";
    p->address = "127.000.000.002";
    s.playerList.push_back(std::move(p));
}

// One group with a QuakeWorld server (ping 0, a player on for 90061 s) and a Quake one.
DocumentModel twoGameDocument()
{
    DocumentModel document;
    document.groups.push_back(makeGroup("Mixed"));
    CQServerGroup& group = *document.groups.back();
    // The ping of 0 checks the special text for a very low ping. The QW player's 90061 seconds
    // checks a connect time of more than a day.
    CQServer* qw = group.addServer(server(0x0100007f, 27500, kQuakeWorld, "QW Server", 0), false);
    addPlayer(*qw, "Longtimer", 12, 90061);
    // A ping of 35 is shown as plain digits, as the cellTexts test compares.
    CQServer* nq = group.addServer(server(0x0100007f, 26000, kQuake, "NQ Server", 35), false);
    addPlayer(*nq, "Visitor", 3, 59);
    return document;
}

}  // namespace

// Each slot builds its own FrameFixture, so every test starts with an empty registry store and
// writes its documents to a new temporary folder.
class FrameTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowPosNeedsAllTenNumbers_data();
    void windowPosNeedsAllTenNumbers();
    void storedWidthBelowFifteenShowsFifteen();
    void cellTexts();
    void switchingGamesStoresWidthsFirst();
    void commandRulesFollowTheSelection();
    void deleteAndPasteAGroup();
    void findAndFindNext();
    void toolbarsCarryTheCommands();
    void recentFilesReopen();
    void contextMenusFollowThePointer();
    void groupRebuildOptionsFromTheListsMenu();
    void openingListsTheFirstGroup_data();
    void openingListsTheFirstGroup();
};

void FrameTest::windowPosNeedsAllTenNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRect>("expected");
    // Only the last four numbers set the rectangle, read as left, top, right and bottom. For
    // 30,40,830,640 that gives a width of 830 − 30 = 800 and a height of 640 − 40 = 600, so
    // QRect(30, 40, 800, 600).
    QTest::newRow("ten numbers") << QStringLiteral("0,1,-1,-1,-1,-1,30,40,830,640") << QRect(30, 40, 800, 600);
    // A null QRect marks a stored value that must be rejected as a whole: nine numbers, a word
    // among them, or eleven numbers.
    QTest::newRow("nine numbers") << QStringLiteral("0,1,-1,-1,-1,-1,30,40,830") << QRect();
    QTest::newRow("a word among them") << QStringLiteral("0,1,-1,-1,-1,-1,30,40,830,x") << QRect();
    QTest::newRow("eleven numbers") << QStringLiteral("0,1,-1,-1,-1,-1,30,40,830,640,5") << QRect();
}

void FrameTest::windowPosNeedsAllTenNumbers()
{
    QFETCH(QString, stored);
    QFETCH(QRect, expected);
    FrameFixture f;
    f.registry->setString(kSettingsKey, "WindowPos", stored.toStdString());
    CMainFrame frame(f.state, *f.registry);
    frame.newDocument();
    // When the value is rejected, only the size is compared, because the default placement fixes
    // the size but not the position.
    if (expected.isNull()) {
        QCOMPARE(frame.size(), QSize(640, 480));  // the default placement
    } else {
        QCOMPARE(frame.geometry(), expected);
    }
}

void FrameTest::storedWidthBelowFifteenShowsFifteen()
{
    FrameFixture f;
    // Widths are stored by column type and not by position: type 3 is shown in section 1 and type
    // 2 in section 2, as the header checks below confirm.
    f.registry->setNumber("Software\\Ambrel\\Pellix\\Server Cols", "ColType 3", 3);    // Ping
    f.registry->setNumber("Software\\Ambrel\\Pellix\\Server Cols", "ColType 2", 140);  // Level
    CMainFrame frame(f.state, *f.registry);
    frame.newDocument();
    QVERIFY(showFrame(frame));
    QHeaderView* header = frame.listView()->header();
    QCOMPARE(frame.listModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ping"));
    // The stored width of 3 is raised to the minimum of 15. The 140 in the next check is above the
    // minimum and is kept as stored.
    QCOMPARE(header->sectionSize(1), 15);
    QCOMPARE(header->sectionSize(2), 140);
    QCOMPARE(header->sectionSize(0), 100);  // not stored: the default
}

void FrameTest::cellTexts()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));

    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    QCOMPARE(frame.listModel()->rowCount(), 2);
    // The order of the two rows is not fixed, so the QW row is found by its name and the other row
    // is 1 − qwRow.
    int qwRow = listCell(frame, 0, 0) == QStringLiteral("QW Server") ? 0 : 1;
    // A ping of 0 shows as "<10" rather than as a number.
    QCOMPARE(listCell(frame, qwRow, 1), QStringLiteral("<10"));
    QCOMPARE(listCell(frame, 1 - qwRow, 1), QStringLiteral("35"));
    QCOMPARE(listCell(frame, qwRow, 2), QStringLiteral("dm3"));
    QCOMPARE(listCell(frame, qwRow, 3), QStringLiteral("2 / 8"));
    QCOMPARE(listCell(frame, qwRow, 4), QStringLiteral("qw"));
    QCOMPARE(frame.countPane()->text(), QStringLiteral("2 servers in group"));
    QCOMPARE(frame.groupBar()->text(), QStringLiteral("Mixed"));

    // Clicking a server node switches the list from servers to that server's players. From here
    // on, column numbers refer to the players layout.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("QW Server")));
    QCOMPARE(frame.listModel()->mode(), ListMode::Players);
    QCOMPARE(listCell(frame, 0, 0), QStringLiteral("Longtimer"));
    // The connect time is shown as hours, minutes and seconds with no day part. 90061 s is 25 ×
    // 3600 + 60 + 1, so it shows as 25:01:01.
    QCOMPARE(listCell(frame, 0, 2), QStringLiteral("25:01:01"));
    // The server bar is checked with contains because it holds more text than the ping, name, map
    // and players shown here.
    QVERIFY(frame.serverBar()->text().contains(QStringLiteral("  <10  QW Server  dm3  2 / 8")));
    // The rules pane shows the server of the server line, first row selected.
    QCOMPARE(frame.rulesView()->model()->index(0, 0).data().toString(), QStringLiteral("*gamedir"));
    QCOMPARE(frame.rulesView()->currentIndex().row(), 0);
}

void FrameTest::switchingGamesStoresWidthsFirst()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));

    QVERIFY(clickTreeLabel(frame, QStringLiteral("QW Server")));
    QHeaderView* header = frame.listView()->header();
    // In the QW players layout, sections 3 and 4 are Ping and Skin. Their widths are set here so
    // that the switch below has something of its own to store.
    QCOMPARE(frame.listModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Ping"));
    QCOMPARE(frame.listModel()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Skin"));
    // The sections are resized through the header, the same path a user's drag takes, so the frame
    // sees the new widths as its own.
    header->resizeSection(3, 77);
    header->resizeSection(4, 66);

    QVERIFY(clickTreeLabel(frame, QStringLiteral("NQ Server")));
    // The NQ players layout has only four columns, with Address in section 3. Switching to it
    // replaces the QW columns.
    QCOMPARE(frame.listModel()->columnCount(), 4);
    QCOMPARE(frame.listModel()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Address"));
    QCOMPARE(listCell(frame, 0, 3), QStringLiteral("127.000.000.002"));
    const std::string key = "Software\\Ambrel\\Pellix\\Player Cols";
    // The QW widths must be written to the store before the columns change, under types 4 and 5.
    // value_or(0) makes a missing entry fail the check instead of throwing.
    QCOMPARE(f.registry->getNumber(key, "ColType 4").value_or(0), 77u);
    QCOMPARE(f.registry->getNumber(key, "ColType 5").value_or(0), 66u);

    // Back to QuakeWorld: the stored widths come back.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("QW Server")));
    // Switching back reads the widths from the store, so 77 and 66 come back even though the NQ
    // layout had different columns in between.
    QCOMPARE(header->sectionSize(3), 77);
    QCOMPARE(header->sectionSize(4), 66);
}

void FrameTest::commandRulesFollowTheSelection()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    // updateCommands is called before each read, so the enabled state matches the node that was
    // just clicked and not the previous one.
    auto enabled = [&](Command id) {
        frame.updateCommands();
        return frame.action(id)->isEnabled();
    };

    // On the root, copy is on but cut and delete are off, and only the selection refresh applies.
    // There is no single server or group there to act on.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    QVERIFY(enabled(Command::EditCopy));
    QVERIFY(!enabled(Command::EditCut));
    QVERIFY(!enabled(Command::DeleteItem));
    QVERIFY(!enabled(Command::RefreshServer));
    QVERIFY(!enabled(Command::RefreshGroup));
    QVERIFY(enabled(Command::RefreshSelection));
    QVERIFY(!enabled(Command::JoinGame));

    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    QVERIFY(enabled(Command::DeleteItem));
    QVERIFY(enabled(Command::RefreshGroup));
    QVERIFY(enabled(Command::InsertServer));
    QVERIFY(!enabled(Command::RefreshServer));
    QVERIFY(!enabled(Command::StopRebuild));
    QVERIFY(enabled(Command::ArrangeByPing));
    QVERIFY(!enabled(Command::ArrangePlayersByFrags));

    QVERIFY(clickTreeLabel(frame, QStringLiteral("QW Server")));
    QVERIFY(enabled(Command::RefreshServer));
    QVERIFY(enabled(Command::JoinGame));
    QVERIFY(enabled(Command::ObserveGame));
    QVERIFY(enabled(Command::ArrangePlayersByFrags));
    QVERIFY(!enabled(Command::ArrangeByPing));
    QVERIFY(!enabled(Command::KickPlayer));  // not logged on to an agent

    QVERIFY(clickTreeLabel(frame, QStringLiteral("NQ Server")));
    QVERIFY(!enabled(Command::ObserveGame));  // only QuakeWorld servers can be observed

    // General Settings and Properties open their sheets.
    QVERIFY(enabled(Command::GeneralSettings));
    QVERIFY(enabled(Command::Properties));

    // Automatic refresh disables the manual refresh commands.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    // Triggering the command switches to automatic group refresh. ManualRefresh further down
    // switches back, and the group refresh command is on again after it.
    frame.action(Command::AutoGroupRefresh)->trigger();
    QVERIFY(frame.action(Command::AutoGroupRefresh)->isChecked());
    QVERIFY(!enabled(Command::RefreshGroup));
    QVERIFY(!enabled(Command::RefreshSelection));
    frame.action(Command::ManualRefresh)->trigger();
    QVERIFY(enabled(Command::RefreshGroup));
}

void FrameTest::deleteAndPasteAGroup()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));

    // Insert a second group, so that a group cut from the document has somewhere to go.
    frame.action(Command::InsertGroup)->trigger();
    QCOMPARE(frame.document().groups.size(), std::size_t(2));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    // Ctrl+X on the tree cuts the selected group. It goes out of both the document and the tree,
    // and the document is marked modified.
    QTest::keyClick(frame.treeView(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!findTreeRow(*frame.treeModel(), QStringLiteral("Mixed")).isValid());
    QCOMPARE(frame.document().groups.size(), std::size_t(1));
    QVERIFY(frame.modified());

    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    // Pasting on the root appends the group at the end of the document with both of its servers.
    // That is why the checks below look at groups.back().
    QTest::keyClick(frame.treeView(), Qt::Key_V, Qt::ControlModifier);
    QVERIFY(findTreeRow(*frame.treeModel(), QStringLiteral("QW Server")).isValid());
    QCOMPARE(frame.document().groups.size(), std::size_t(2));
    QCOMPARE(frame.document().groups.back()->name, std::string("Mixed"));
    QCOMPARE(frame.document().groups.back()->servers.size(), std::size_t(2));

    // Pasting the same servers into the group that holds them adds nothing.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("QW Server")));
    QTest::keyClick(frame.treeView(), Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(frame.treeView(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(frame.document().groups.back()->servers.size(), std::size_t(2));

    // Delete on the server node removes it from its group and the views.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("NQ Server")));
    // No confirmation box appears because the fixture turns confirmDeletion off, so the key press
    // removes the server at once.
    QTest::keyClick(frame.treeView(), Qt::Key_Delete);
    QVERIFY(!findTreeRow(*frame.treeModel(), QStringLiteral("NQ Server")).isValid());
    QCOMPARE(frame.document().groups.back()->servers.size(), std::size_t(1));
}

void FrameTest::findAndFindNext()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    // Find Next stays off until a search text has been given.
    QVERIFY(!frame.action(Command::FindNext)->isEnabled());  // nothing to find yet

    // The handler is armed before Ctrl+F because the find dialog runs its own modal loop. keyClick
    // does not return until that dialog has closed.
    whenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<FindDialog*>(modal);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->textBox()->lineEdit(), QStringLiteral("server"));
        QTest::keyClick(dialog->textBox()->lineEdit(), Qt::Key_Return);
    });
    QTest::keyClick(frame.treeView(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(frame.treeView()->currentIndex().data().toString(), QStringLiteral("QW Server"));
    // The search text is saved in the store as the first of the remembered strings.
    QCOMPARE(f.registry->getString("Software\\Ambrel\\Pellix\\Find Strings", "Str0").value_or(""),
             std::string("server"));
    // The window is activated again after the dialog closes, so that the F3 shortcut reaches its
    // action.
    QVERIFY(showFrame(frame));  // active again once the dialog has gone
    QTest::keyClick(frame.treeView(), Qt::Key_F3);
    // F3 moves to the next matching node. A second F3 wraps past the last match and returns to the
    // first one.
    QCOMPARE(frame.treeView()->currentIndex().data().toString(), QStringLiteral("NQ Server"));
    // Round the end and back to the first match.
    QTest::keyClick(frame.treeView(), Qt::Key_F3);
    QCOMPARE(frame.treeView()->currentIndex().data().toString(), QStringLiteral("QW Server"));

    // Players only, a name nobody has: the search ends with its box.
    QString boxText;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<FindDialog*>(modal);
        QVERIFY(dialog);
        dialog->textBox()->lineEdit()->selectAll();
        QTest::keyClicks(dialog->textBox()->lineEdit(), QStringLiteral("nobody"));
        // The handler for the box is armed inside the dialog handler, before Return is pressed, so
        // its timer is already polling when the box opens.
        whenModal([&](QWidget* box) {
            boxText = qobject_cast<QMessageBox*>(box) ? qobject_cast<QMessageBox*>(box)->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::keyClick(dialog->textBox()->lineEdit(), Qt::Key_Return);
    });
    QTest::keyClick(frame.treeView(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(boxText, QStringLiteral("Pellix finished searching."));
    // A search that finds nothing leaves the selection where it was.
    QCOMPARE(frame.treeView()->currentIndex().data().toString(), QStringLiteral("QW Server"));
}

void FrameTest::toolbarsCarryTheCommands()
{
    FrameFixture f;
    CMainFrame frame(f.state, *f.registry);
    frame.newDocument();
    QVERIFY(showFrame(frame));
    // The toolbars hold the same action objects as the commands, so their enabled and checked
    // states are shared.
    QVERIFY(frame.pellixToolbar()->actions().contains(frame.action(Command::RefreshSelection)));
    QVERIFY(frame.tolvaneToolbar()->actions().contains(frame.action(Command::KickPlayer)));
    QVERIFY(!frame.action(Command::JoinGame)->icon().isNull());
    QCOMPARE(frame.action(Command::EditFind)->toolTip(), QStringLiteral("Find"));
    // View > Tolvane Toolbar hides it and takes its check mark away.
    frame.action(Command::ViewTolvaneToolbar)->trigger();
    QVERIFY(!frame.tolvaneToolbar()->isVisible());
    // The check mark is refreshed only by updateCommands, so it is read after that call.
    frame.updateCommands();
    QVERIFY(!frame.action(Command::ViewTolvaneToolbar)->isChecked());
}

void FrameTest::recentFilesReopen()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document, "recent.plx");
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    // A new document empties the tree, so finding Mixed again later proves the recent-file entry
    // opened the file.
    frame.newDocument();
    QVERIFY(!findTreeRow(*frame.treeModel(), QStringLiteral("Mixed")).isValid());
    // The File menu lists the document; choosing it opens it again.
    QMenu* fileMenu = frame.menuBar()->findChildren<QMenu*>().front();
    // Emitting aboutToShow fills the recent-file list without showing the menu on screen.
    QMetaObject::invokeMethod(fileMenu, "aboutToShow");
    QCOMPARE(frame.recentFileActions().size(), std::size_t(1));
    QAction* recent = frame.recentFileActions().front();
    // Each entry starts with a numbered mnemonic, "&1 " for the first, and ends with the file's
    // path.
    QVERIFY(recent->text().startsWith(QStringLiteral("&1 ")));
    QVERIFY(recent->text().endsWith(QStringLiteral("recent.plx")));
    recent->trigger();
    QVERIFY(findTreeRow(*frame.treeModel(), QStringLiteral("Mixed")).isValid());
    QCOMPARE(frame.documentPath(), file);
}

void FrameTest::contextMenusFollowThePointer()
{
    FrameFixture f;
    // The second command line contains an '&', to check how menu text is escaped.
    f.state.games[kQuakeWorld].commandLines = {"qwcl.exe", "ezquake.exe -rules & more"};
    f.state.games[kQuake].commandLines = {"glquake.exe"};
    DocumentModel document = twoGameDocument();
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QTreeView* list = frame.listView();
    auto enabledIn = [](QMenu* menu, const char* text) {
        QAction* act = menuItem(menu, QString::fromLatin1(text));
        return act && act->isEnabled();
    };
    // After closing, the test waits until the frame no longer reports a context menu, so the next
    // right-click opens a new one.
    auto close = [&frame] {
        if (QMenu* menu = frame.contextMenu())
            menu->close();
        QTRY_VERIFY(!frame.contextMenu());
    };

    // A server row of the list: menu 181, its Command Lines those of the row's game.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    int qwRow = listCell(frame, 0, 0).contains(QStringLiteral("QW")) ? 0 : 1;
    QMenu* menu = rightClick(frame, list, list->visualRect(frame.listModel()->index(qwRow, 0)).center());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu181"));
    QCOMPARE(menu->title(), QStringLiteral("Server"));
    // A right-click also moves the focus to the view that was clicked.
    QVERIFY(list->hasFocus());
    QVERIFY(enabledIn(menu, "&Join Game\tCtrl + J"));
    QVERIFY(enabledIn(menu, "&Observe Game"));
    QVERIFY(enabledIn(menu, "Refresh &Server"));
    QVERIFY(enabledIn(menu, "Properties"));
    QVERIFY(menuItem(menu, QStringLiteral("Arrange Players")));
    // The submenu is read through its action without opening it. It has four items, and logging on
    // stays off until an agent has been found.
    QMenu* tolvane = menuItem(menu, QStringLiteral("Tolvane Options"))->menu();
    QCOMPARE(tolvane->actions().size(), 4);
    QVERIFY(enabledIn(tolvane, "&Check Server for Tolvane Agent"));
    QVERIFY(!enabledIn(tolvane, "&Logon to Tolvane Agent..."));  // no agent found yet
    // Command Lines is opened with a click, and the test waits until it is visible, so its items
    // have been built.
    QMenu* lines = clickMenuItem(menu, menuItem(menu, QStringLiteral("Command Lines")));
    QVERIFY(lines);
    QCOMPARE(lines->actions().size(), 2);
    QCOMPARE(lines->actions()[0]->text(), QStringLiteral("qwcl.exe"));
    // Each item's data is 21000 plus the line's position in the game's list: 21000 for the first,
    // 21001 for the second.
    QCOMPARE(lines->actions()[0]->data().toInt(), 21000);
    // The '&' is doubled so that Qt shows it as text instead of taking it as a mnemonic.
    QCOMPARE(lines->actions()[1]->text(), QStringLiteral("ezquake.exe -rules && more"));
    QCOMPARE(lines->actions()[1]->data().toInt(), 21001);
    close();

    // The other server: only QuakeWorld servers can be observed.
    menu = rightClick(frame, list, list->visualRect(frame.listModel()->index(1 - qwRow, 0)).center());
    QVERIFY(menu);
    // A right-click on an unselected row replaces the selection with that row alone.
    QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(list->selectionModel()->selectedRows().front().row(), 1 - qwRow);
    QVERIFY(enabledIn(menu, "&Join Game\tCtrl + J"));
    QVERIFY(!enabledIn(menu, "&Observe Game"));
    lines = menuItem(menu, QStringLiteral("Command Lines"))->menu();
    QCOMPARE(lines->actions().size(), 1);
    QCOMPARE(lines->actions()[0]->text(), QStringLiteral("glquake.exe"));
    close();

    // Empty space of the list: menu 185 with the group's commands.
    menu = rightClick(frame, list, QPoint(list->viewport()->width() / 2, list->viewport()->height() - 3));
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu185"));
    QVERIFY(enabledIn(menu, "&Refresh Group"));
    QVERIFY(enabledIn(menu, "Re&build Group"));
    QVERIFY(enabledIn(menu, "&General Pellix Settings..."));
    QVERIFY(menuItem(menu, QStringLiteral("Arrange Servers")));
    QVERIFY(menuItem(menu, QStringLiteral("Refresh &Options")));
    close();

    // A group in the tree: menu 183; the root has none.
    QTreeView* tree = frame.treeView();
    menu = rightClick(frame, tree, tree->visualRect(findTreeRow(*frame.treeModel(), QStringLiteral("Mixed"))).center());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu183"));
    QCOMPARE(menu->title(), QStringLiteral("Group"));
    QVERIFY(enabledIn(menu, "&Delete Group"));
    QVERIFY(enabledIn(menu, "Insert Game &Server\tIns"));
    QVERIFY(!enabledIn(menu, "&Stop Group Rebuild"));
    close();
    menu = rightClick(frame, tree,
                      tree->visualRect(findTreeRow(*frame.treeModel(), QStringLiteral("All Servers"))).center());
    // The root has no context menu. rightClick returns null because the frame reports no menu.
    QVERIFY(!menu);

    // A server node selects it and opens menu 181; then the players' menu 182 from the list.
    menu = rightClick(frame, tree,
                      tree->visualRect(findTreeRow(*frame.treeModel(), QStringLiteral("QW Server"))).center());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu181"));
    // A right-click on a server node also selects it, which switches the list to that server's
    // players.
    QCOMPARE(frame.selectedNode()->kind(), ItemKind::Server);
    close();
    // The players list holds the one player added to the QW server.
    QCOMPARE(frame.listModel()->rowCount(), 1);
    menu = rightClick(frame, list, list->visualRect(frame.listModel()->index(0, 0)).center());
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu182"));
    QCOMPARE(menu->title(), QStringLiteral("Player"));
    QVERIFY(enabledIn(menu, "Refresh &Server"));
    QVERIFY(!enabledIn(menu, "&Kick Selected Player"));  // not logged on to an agent
    QVERIFY(menuItem(menu, QStringLiteral("&Properties")));
    close();

    // Automatic refresh disables the menu's manual refresh too.
    frame.action(Command::AutoServerRefresh)->trigger();
    menu = rightClick(frame, tree,
                      tree->visualRect(findTreeRow(*frame.treeModel(), QStringLiteral("QW Server"))).center());
    QVERIFY(menu);
    QVERIFY(!enabledIn(menu, "Refresh &Server"));
    close();
    frame.action(Command::ManualRefresh)->trigger();
}

// "Group Rebuild Options..." in the menu of the list's empty space opens the group's sheet
// on the games its rebuild includes; what is changed there is the group's on OK. With
// the root selected there is no group and the item is off.
void FrameTest::groupRebuildOptionsFromTheListsMenu()
{
    FrameFixture f;
    DocumentModel document = twoGameDocument();
    // rebuildKinds is a bit mask. It starts as 1|2 so the sheet opens with two games already
    // checked.
    document.groups.back()->rebuildKinds = 1 | 2;
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QTreeView* list = frame.listView();
    // The point is five pixels above the bottom of the viewport, below the two server rows, so
    // both menus come from empty space.
    const QPoint below(10, list->viewport()->height() - 5);  // under the two rows

    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    QMenu* menu = rightClick(frame, list, below);
    QVERIFY(menu);
    QCOMPARE(menu->objectName(), QStringLiteral("menu185"));
    QAction* item = menuItem(menu, QStringLiteral("Group Rebuild Options..."));
    // With the root selected there is no group, so the item is present but disabled.
    QVERIFY(item && !item->isEnabled());
    menu->close();
    QTRY_VERIFY(!frame.contextMenu());

    QVERIFY(clickTreeLabel(frame, QStringLiteral("Mixed")));
    menu = rightClick(frame, list, below);
    QVERIFY(menu);
    item = menuItem(menu, QStringLiteral("Group Rebuild Options..."));
    QVERIFY(item && item->isEnabled());
    QString caption;
    int page = -1;
    bool gamesHaveFocus = false;
    whenModal([&](QWidget* modal) {
        auto* sheet = qobject_cast<pellix::dialogs::GroupPropertiesSheet*>(modal);
        // Any other modal widget is closed with Escape, so the test cannot hang on an unexpected
        // dialog.
        if (!sheet) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        caption = sheet->windowTitle();
        page = sheet->tabs()->currentIndex();
        // The games list is found by its object name.
        auto* games = sheet->findChild<QListWidget*>(QStringLiteral("list1232"));
        // The sheet is found as soon as it is modal; its focus follows its activation.
        gamesHaveFocus = QTest::qWaitFor([games] { return games->hasFocus(); }, 2000);
        // Take QuakeWorld out and Quake II in.
        for (int row : {1, 3}) {
            // Each row is clicked and then toggled with Space. In the result, row 1 clears bit 2
            // and row 3 sets bit 8.
            QTest::mouseClick(games->viewport(), Qt::LeftButton, {}, games->visualItemRect(games->item(row)).center());
            QTest::keyClick(games, Qt::Key_Space);
        }
        // The sheet's changes are applied only when OK is pressed.
        QTest::mouseClick(sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // clickMenuItem returns once the click is sent; the sheet then runs modal and the handler
    // above acts on it.
    clickMenuItem(menu, item);
    // QTRY waits because the new mask is stored only after the sheet has closed. 1|2 becomes 1|8.
    QTRY_COMPARE(frame.document().groups.back()->rebuildKinds, 1 | 8);
    QCOMPARE(caption, QStringLiteral("Mixed Properties"));
    QCOMPARE(page, 0);
    QVERIFY(gamesHaveFocus);
    QVERIFY(frame.modified());
}

void FrameTest::openingListsTheFirstGroup_data()
{
    QTest::addColumn<QString>("clickedBefore");  // tree label clicked before the open; empty: none
    QTest::addColumn<bool>("withGroups");        // the opened document has a group
    // An empty QString means no tree node is clicked before the second open.
    QTest::newRow("as opened, a group") << QString() << true;
    QTest::newRow("All Servers, a group") << QStringLiteral("All Servers") << true;
    QTest::newRow("the group, a group") << QStringLiteral("Mixed") << true;
    QTest::newRow("a server's players, a group") << QStringLiteral("QW Server") << true;
    QTest::newRow("a player, a group") << QStringLiteral("Longtimer") << true;
    QTest::newRow("All Servers, no group") << QStringLiteral("All Servers") << false;
    QTest::newRow("a server's players, no group") << QStringLiteral("QW Server") << false;
}

void FrameTest::openingListsTheFirstGroup()
{
    QFETCH(QString, clickedBefore);
    QFETCH(bool, withGroups);
    FrameFixture f;
    DocumentModel full = twoGameDocument();
    // The empty document is saved as a second file, so reopening it tests the case where there is
    // no group.
    DocumentModel none;
    const std::string fullFile = f.save(full, "full.plx");
    const std::string noneFile = f.save(none, "none.plx");
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(fullFile));
    QVERIFY(showFrame(frame));
    if (!clickedBefore.isEmpty())
        QVERIFY(clickTreeLabel(frame, clickedBefore));

    // The same window opens a document again while some node is still selected. The checks below
    // show the previous selection is not kept.
    QVERIFY(frame.openDocument(withGroups ? fullFile : noneFile));
    // The first group (the root without one) is selected and the list shows its servers.
    TreeNode& root = frame.core().tree().root();
    // The expected node is the first group under the root, or the root itself when the document
    // has no groups.
    TreeNode* expected = withGroups ? root.children.front().get() : &root;
    QCOMPARE(frame.selectedNode(), expected);
    QCOMPARE(frame.listModel()->source(), expected);
    QCOMPARE(frame.listModel()->mode(), ListMode::Servers);
    // The root of an empty document lists no servers.
    QCOMPARE(frame.listModel()->rowCount(), withGroups ? 2 : 0);
    if (withGroups) {
        QStringList names = {listCell(frame, 0, 0), listCell(frame, 1, 0)};
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("NQ Server"), QStringLiteral("QW Server")}));
    }
    // A group that arrives later shows under the root's list.
    if (!withGroups) {
        // After the full file is opened again, the two servers of its group appear in the list.
        QVERIFY(frame.openDocument(fullFile));
        QCOMPARE(frame.listModel()->rowCount(), 2);
    }
}

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
