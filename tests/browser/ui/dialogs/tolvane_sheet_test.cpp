// The agent management sheet driven through its controls against the test agent on
// 127.0.0.1 over UDP: pages by rights, the port a restricted user works on, console
// pages and history, a user's rights and ports changed and read back, a port started and
// stopped, vitals, system facts, and an agent that stops answering.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "browser/join/credential_block.h"
#include "browser/model/game_kind.h"
#include "browser/ui/dialogs/tolvane_pages.h"
#include "browser/ui/dialogs/tolvane_sheet.h"
#include "platform/udp.h"
#include "tests/browser/join/agent_config.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"
#include "tests/peers/agent/test_agent.h"

using namespace pellix;
using namespace pellix::dialogs;
using namespace dialog_driving;

namespace {

// Every sheet manages a server on this address, and the agent is reached there too.
const std::uint32_t kLoopback = platform::ipv4(127, 0, 0, 1);

// Answers every message box that comes up: questions with `answer`, the rest with OK;
// notes captions and texts.
struct BoxWatch {
    // Kept in the order the boxes appeared, so tests can wait on the count to know that a box has
    // come and gone.
    QStringList captions, texts;
    QStringList statusTexts;  // of a Detailed Server Status dialog
    // Yes unless a test sets No, for confirmations such as Stop or Delete.
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QTimer timer;
    BoxWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The status dialog is handled before message boxes. Its labels are read and it is
            // accepted, and the return stops it from also being counted as a message box.
            if (auto* status = qobject_cast<CServerStatusDlg*>(QApplication::activeModalWidget())) {
                // The order of these names fixes the indices 0 to 4 that portStartedAndStopped
                // reads from statusTexts.
                for (const char* name : {"currentStatus", "lastStarted", "startedBy", "lastStopped", "stoppedBy"})
                    statusTexts << status->findChild<QLabel*>(QString::fromLatin1(name))->text();
                status->accept();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            captions << box->windowTitle();
            texts << box->text();
            // An error box may not have the answer button. In that case it is simply accepted.
            if (QAbstractButton* b = box->button(answer))
                b->click();
            else
                box->accept();
        });
        timer.start();
    }
};

// Ports go through setAllowedPorts rather than a field, so they are stored the way that method
// keeps them.
TolvaneUser userNamed(const std::string& name, std::uint32_t rights, std::vector<std::uint16_t> ports = {})
{
    TolvaneUser u;
    u.name = name;
    u.rights = rights;
    u.setAllowedPorts(ports);
    return u;
}

// A click on a check box or radio button's indicator (its middle may lie past the text).
void tick(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2)); }

QStringList tabTitles(CTolvaneSheet& sheet)
{
    QStringList titles;
    for (int i = 0; i < sheet.tabs()->count(); ++i)
        titles << sheet.tabs()->tabText(i);
    return titles;
}

}  // namespace

class TolvaneSheetTest : public QObject {
    Q_OBJECT

    std::unique_ptr<peers::TestAgent> agent;
    // Each call of the addServers hook appends the rows it was handed.
    std::vector<std::vector<AgentGameServer>> added;
    // Every test answers its message boxes (a box left open would hold the test).
    std::unique_ptr<BoxWatch> watch;

    // These helpers sit before the slots section, so QTest does not run them as tests. The sheet
    // asks up to 2 times per exchange and waits waitMs each time. A failure to open or to become
    // active stops the whole run, because every later step drives that window.
    std::unique_ptr<CTolvaneSheet> openSheet(const TolvaneUser& user, std::uint16_t serverPort = 26000,
                                             ConsoleChoices choices = {}, int waitMs = 200)
    {
        CTolvaneSheet::Options o;
        o.agentPort = agent->port();
        o.attempts = 2;
        o.waitMs = waitMs;
        o.multiplier = credentialMultiplier(kLoopback);
        o.addServers = [this](const std::vector<AgentGameServer>& s) { added.push_back(s); };
        auto sheet = std::make_unique<CTolvaneSheet>(ManagedServer{kLoopback, serverPort}, user, choices, o);
        if (!sheet->opened())
            qFatal("the sheet's engine did not open");
        sheet->show();
        sheet->activateWindow();
        // The window must be active for the key clicks and focus changes the tests use.
        if (!QTest::qWaitForWindowActive(sheet.get()))
            qFatal("the sheet did not become active");
        return sheet;
    }

    static void idle(CTolvaneSheet& sheet)
    {
        // The first page is activated once the window runs; then every exchange ends.
        QTest::qWait(20);
        // Waits up to 5 s for all exchanges to end.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.busy(), 5000);
    }

    // Waits for quiet before the tab click and again afterwards, so the click is not made during
    // an exchange and the new page has finished loading before any check.
    static void showPage(CTolvaneSheet& sheet, const char* name)
    {
        const QString title = QString::fromLatin1(name);
        idle(sheet);
        for (int i = 0; i < sheet.tabs()->count(); ++i)
            if (sheet.tabs()->tabText(i) == title) {
                QTabBar* bar = sheet.tabs()->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            }
        QCOMPARE(sheet.tabs()->tabText(sheet.tabs()->currentIndex()), title);
        idle(sheet);
    }

private Q_SLOTS:
    // Runs before each test: a fresh agent on the standard configuration, so users and ports start
    // the same, an empty added list and a new box watcher.
    void init()
    {
        agent = std::make_unique<peers::TestAgent>(test::standardAgentConfig());
        QVERIFY(agent->start());
        added.clear();
        watch = std::make_unique<BoxWatch>();
    }
    // The agent goes first, and the watcher stays until the very end.
    void cleanup()
    {
        agent.reset();
        watch.reset();
    }

    void pagesFollowTheRights()
    {
        // A user is logged on at the agent for the loopback address before any sheet opens.
        agent->logOn(kLoopback, "admin");
        struct Case {
            std::uint32_t rights;
            const char* pages;
        } cases[] = {
            {0x204, "Game Servers|Tolvane Users|Diagnostics"},
            {0xFFFFFFFF, "Console|Game Servers|Tolvane Users|Diagnostics|System"},
            {0x040, "Console|Game Servers"},
            {0x020, "Console|Game Servers"},
            {0x002, "Game Servers|System"},
            {0x000, "Game Servers"},
        };
        for (const auto& c : cases) {
            // kRightAllPorts is added to every case, so only the listed rights decide which pages
            // appear.
            auto sheet = openSheet(userNamed("bob", c.rights | kRightAllPorts));
            QCOMPARE(tabTitles(*sheet).join(QLatin1Char('|')), QString::fromLatin1(c.pages));
            // The title pads each octet to three digits.
            QCOMPARE(sheet->windowTitle(), QStringLiteral("Managing 127.000.000.001 as user 'bob'"));
            // Each case waits for quiet before its sheet is destroyed and the next one opens.
            idle(*sheet);
        }
    }

    void restrictedUserWorksOnItsFirstPort()
    {
        // A user without kRightAllPorts works on the first listed port unless the managed port is
        // in the list. With {27500, 27501} and 26000 the result is 27500; with 27501 it stays
        // 27501. With all ports allowed, or an empty list, the managed port is kept.
        struct Case {
            TolvaneUser user;
            std::uint16_t serverPort;
            std::uint16_t port;
        } cases[] = {
            {userNamed("bob", 0x204, {27500, 27501}), 26000, 27500},
            {userNamed("bob", 0x204, {27500, 27501}), 27501, 27501},
            {userNamed("bob", 0x204 | kRightAllPorts, {27500}), 26000, 26000},
            {userNamed("bob", 0x204, {}), 26000, 26000},
        };
        for (const auto& c : cases)
            QCOMPARE(sheetPort(c.user, c.serverPort), c.port);

        // Through the sheet: bob manages a server on 26000 and works on 27500.
        agent->logOn(kLoopback, "bob");
        auto sheet = openSheet(userNamed("bob", 0x204, {27500, 27501}));
        idle(*sheet);
        // Port 26000 is not bob's: its settings are refused and the row left out.
        QCOMPARE(watch->texts, QStringList{QStringLiteral("Access denied.")});
        QCOMPARE(sheet->port(), std::uint16_t(27500));
        QCOMPARE(child<QLineEdit>(sheet.get(), "gamePort")->text(), QStringLiteral("27500"));
        auto* list = child<QTreeWidget>(sheet.get(), "launchList");
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("27500"));
        // These columns come from the agent's standard configuration for port 27500.
        QCOMPARE(list->currentItem()->text(2), QStringLiteral("06:00"));
        QCOMPARE(list->currentItem()->text(3), QStringLiteral("Not used"));
    }

    void consolePagesAndHistory()
    {
        agent->logOn(kLoopback, "admin");
        ConsoleChoices choices;
        // A full refresh on activation, with the timer off so no automatic reads get mixed into
        // the counted requests.
        choices.fullRefresh = true;
        choices.autoRefresh = false;
        // Entry 0 is the one the first Up shows.
        choices.history = {"status", "map e1m2"};
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator), 26000, choices);
        idle(*sheet);
        auto* edit = child<QPlainTextEdit>(sheet.get(), "console");
        QCOMPARE(child<QLabel>(sheet.get(), "consoleLabel")->text(),
                 QStringLiteral("Quake server console for 127.0.0.1:26000"));
        // A full refresh on activation: every page in order, the last line end dropped.
        QCOMPARE(edit->toPlainText(),
                 QStringLiteral("]status\nmap: e1m1\nplayers: 3\nBob entered the game\nBob: hi\n\n"));

        // The last five lines ask for page 4 only.
        agent->clearRequests();
        tick(child<QRadioButton>(sheet.get(), "lastFiveLines"));
        QTest::mouseClick(child<QPushButton>(sheet.get(), "refreshConsole"), Qt::LeftButton);
        idle(*sheet);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\n"));
        std::vector<std::uint32_t> pages;
        for (const auto& r : agent->requests())
            if (r.command == kCmdReadConsole)
                pages.push_back(r.bytes.at(20));
        QCOMPARE(pages, (std::vector<std::uint32_t>{4}));
        // Choosing the last five lines is saved back into the choices as fullRefresh off.
        QVERIFY(!sheet->choices().fullRefresh);

        // History: Up to older lines, Down back to an empty input; F8 completes, any case.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\nstatus"));
        QTest::keyClick(edit, Qt::Key_Up);
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\nmap e1m2"));
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\n"));
        // The typed "MA" is completed from the history to the matching entry, ignoring case.
        QTest::keyClicks(edit, QStringLiteral("MA"));
        QTest::keyClick(edit, Qt::Key_F8);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\nmap e1m2"));

        // The caret never goes into the console text: Backspace at the input's start and
        // typing after a click above both stay in the input.
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\nmap e1m2"));
        // The caret is placed at the start of the console text, yet the typed x lands at the end
        // of the input.
        QTextCursor top = edit->textCursor();
        top.setPosition(0);
        edit->setTextCursor(top);
        QTest::keyClicks(edit, QStringLiteral("x"));
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\nmap e1m2x"));

        // Return sends the line with a line end and puts it first in the history; the
        // input is cleared and the console read again a second later.
        QTest::keyClick(edit, Qt::Key_Backspace);
        agent->clearRequests();
        QTest::keyClick(edit, Qt::Key_Return);
        // The re-read comes after a delay, so the test waits up to 5 s for it.
        QTRY_VERIFY_WITH_TIMEOUT(agent->requestsOf(kCmdReadConsole) > 0, 5000);
        idle(*sheet);
        QCOMPARE(agent->requestsOf(kCmdConsoleCommand), 1);
        // After clearRequests the first request is the command, sent with a trailing line end.
        QCOMPARE(agent->requests().front().text, std::string("map e1m2\n"));
        QCOMPARE(sheet->choices().history.front(), std::string("map e1m2"));
        // The history had 2 entries and now has 3. The line goes first even though it is already
        // there, so duplicates are kept.
        QCOMPARE(sheet->choices().history.size(), std::size_t(3));
        QCOMPARE(edit->toPlainText(), QStringLiteral("Bob: hi\n\n"));
    }

    // Port 27500 is not running in the standard configuration. The console shows the not-launched
    // text, stays read-only, and no read is sent.
    void consoleOfAStoppedServer()
    {
        agent->logOn(kLoopback, "admin");
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator), 27500);
        idle(*sheet);
        auto* edit = child<QPlainTextEdit>(sheet.get(), "console");
        QCOMPARE(edit->toPlainText(), QString::fromLatin1(kServerNotLaunched));
        QVERIFY(edit->isReadOnly());
        QVERIFY(!child<QPushButton>(sheet.get(), "refreshConsole")->isEnabled());
        QVERIFY(!child<QCheckBox>(sheet.get(), "consoleAutoRefresh")->isEnabled());
        QCOMPARE(agent->requestsOf(kCmdReadConsole), 0);
    }

    void userRightsAndPortsChangedAndReadBack()
    {
        agent->logOn(kLoopback, "admin");
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator));
        showPage(*sheet, "Tolvane Users");
        auto* list = child<QTreeWidget>(sheet.get(), "userList");
        // The standard configuration has three users: the administrator at row 0, the restricted
        // user at row 1 and a viewer at row 2.
        QCOMPARE(list->topLevelItemCount(), 3);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QCOMPARE(child<QLineEdit>(sheet.get(), "userName")->text(), QStringLiteral("bob"));
        QCOMPARE(child<QLineEdit>(sheet.get(), "portList")->text(), QStringLiteral("27500 27501"));
        QCOMPARE(child<QLineEdit>(sheet.get(), "password")->echoMode(), QLineEdit::Password);
        // Apply stays off until a field changes.
        QVERIFY(!child<QPushButton>(sheet.get(), "applyChanges")->isEnabled());

        // "Server information" on, and the ports typed with a zero among them.
        tick(child<QCheckBox>(sheet.get(), "right002"));
        // The zero is dropped from the stored ports, as the check below shows.
        typeInto(child<QLineEdit>(sheet.get(), "portList"), QStringLiteral("27500 27501 0 27502"));
        agent->clearRequests();
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        idle(*sheet);
        // On failure the unexpected box texts are printed.
        QVERIFY2(watch->texts.isEmpty(), qPrintable(watch->texts.join(QLatin1Char('|'))));
        const auto users = agent->users();
        // Ticking right002 adds 0x002 to the former 0x204, giving 0x206.
        QCOMPARE(users[1].rights, std::uint32_t(0x206));
        QCOMPARE(users[1].ports, (std::vector<std::uint16_t>{27500, 27501, 27502}));
        // The password field was not typed into, so the stored password stays as it was.
        QCOMPARE(users[1].password, std::string("bobpw"));  // the password left unchanged
        const auto requests = agent->requests();
        QCOMPARE(requests.size(), std::size_t(1));
        // One request, and byte 24 holds only the modify flag, with no new password.
        QCOMPARE(requests[0].bytes.at(24), std::uint8_t(kUserModify));

        // Read back: the page filled afresh shows the new rights and ports.
        showPage(*sheet, "Game Servers");
        showPage(*sheet, "Tolvane Users");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());
        QVERIFY(child<QCheckBox>(sheet.get(), "right002")->isChecked());
        QVERIFY(child<QCheckBox>(sheet.get(), "right200")->isChecked());
        QVERIFY(!child<QCheckBox>(sheet.get(), "right001")->isChecked());
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("27500 27501 27502"));

        // The administrator box sets every right and all ports, and locks them.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(2)).center());
        QCOMPARE(child<QLineEdit>(sheet.get(), "userName")->text(), QStringLiteral("viewer"));
        // Ticking administrator ticks every right box and disables it, selects all ports, and
        // empties and disables the port list.
        tick(child<QCheckBox>(sheet.get(), "administrator"));
        for (const char* right : {"right001", "right008", "right100", "right200"}) {
            QVERIFY(child<QCheckBox>(sheet.get(), right)->isChecked());
            QVERIFY(!child<QCheckBox>(sheet.get(), right)->isEnabled());
        }
        QVERIFY(child<QRadioButton>(sheet.get(), "allPorts")->isChecked());
        QVERIFY(child<QLineEdit>(sheet.get(), "portList")->text().isEmpty());
        QVERIFY(!child<QLineEdit>(sheet.get(), "portList")->isEnabled());
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        idle(*sheet);
        // The row now shows the administrator column as Yes and an empty ports column.
        QCOMPARE(agent->users()[2].rights, kRightsAdministrator);
        QCOMPARE(list->topLevelItem(2)->text(1), QStringLiteral("Yes"));
        QCOMPARE(list->topLevelItem(2)->text(2), QString());
        // Back to the restricted user in row 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(1)).center());

        // An eleventh port is ignored; a new password travels with its flag.
        typeInto(child<QLineEdit>(sheet.get(), "portList"), QStringLiteral("1 2 3 4 5 6 7 8 9 10 11"));
        typeInto(child<QLineEdit>(sheet.get(), "password"), QStringLiteral("newpw"));
        agent->clearRequests();
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        idle(*sheet);
        QCOMPARE(agent->users()[1].ports, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(agent->users()[1].password, std::string("newpw"));
        // Typing a password adds kUserNewPassword to the flag byte, next to kUserModify.
        QCOMPARE(agent->requests().at(0).bytes.at(24), std::uint8_t(kUserModify | kUserNewPassword));
    }

    void newAndDeletedUsers()
    {
        agent->logOn(kLoopback, "admin");
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator));
        showPage(*sheet, "Tolvane Users");
        auto* list = child<QTreeWidget>(sheet.get(), "userList");

        // The admin user can be neither demoted nor deleted.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
        QVERIFY(!child<QCheckBox>(sheet.get(), "administrator")->isEnabled());
        QVERIFY(!child<QPushButton>(sheet.get(), "deleteUser")->isEnabled());
        QVERIFY(!child<QCheckBox>(sheet.get(), "right001")->isEnabled());

        // New User makes the name editable and ticks right002 and right004. Saving with them gives
        // kRightsNewUser.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "newUser"), Qt::LeftButton);
        QVERIFY(!child<QLineEdit>(sheet.get(), "userName")->isReadOnly());
        QVERIFY(child<QCheckBox>(sheet.get(), "right002")->isChecked());
        QVERIFY(child<QCheckBox>(sheet.get(), "right004")->isChecked());
        // Without a name, Apply shows kUserNeedsName. Without a password, it shows
        // kUserNeedsPassword. Neither sends an update.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.value(0), QString::fromLatin1(kUserNeedsName));
        typeInto(child<QLineEdit>(sheet.get(), "userName"), QStringLiteral("carol"));
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.value(1), QString::fromLatin1(kUserNeedsPassword));
        QCOMPARE(watch->captions.value(1), QStringLiteral("Pellix"));
        QCOMPARE(agent->requestsOf(kCmdUpdateUser), 0);
        typeInto(child<QLineEdit>(sheet.get(), "password"), QStringLiteral("carolpw"));
        QTest::mouseClick(child<QPushButton>(sheet.get(), "applyChanges"), Qt::LeftButton);
        idle(*sheet);
        // The new user is appended as the fourth entry.
        QCOMPARE(agent->users().size(), std::size_t(4));
        QCOMPARE(agent->users()[3].name, std::string("carol"));
        QCOMPARE(agent->users()[3].rights, kRightsNewUser);
        QCOMPARE(agent->users()[3].password, std::string("carolpw"));

        // Deleting asks first: No sends nothing, Yes deletes and selects the row before.
        const int before = agent->requestsOf(kCmdUpdateUser);
        watch->answer = QMessageBox::No;
        QTest::mouseClick(child<QPushButton>(sheet.get(), "deleteUser"), Qt::LeftButton);
        // The third box is the delete question, answered No.
        QTRY_COMPARE(watch->texts.size(), 3);
        QCOMPARE(agent->requestsOf(kCmdUpdateUser), before);
        watch->answer = QMessageBox::Yes;
        QTest::mouseClick(child<QPushButton>(sheet.get(), "deleteUser"), Qt::LeftButton);
        // The Yes answer removes the user from the agent and from the list, and selects the row
        // before it, the viewer.
        QTRY_COMPARE(watch->texts.size(), 4);
        idle(*sheet);
        QCOMPARE(agent->users().size(), std::size_t(3));
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("viewer"));
    }

    void portStartedAndStopped()
    {
        agent->logOn(kLoopback, "admin");
        // Port 26001 is unknown to the agent, yet it joins the agent's two ports as a third row.
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator), 26001);
        showPage(*sheet, "Game Servers");
        auto* list = child<QTreeWidget>(sheet.get(), "launchList");
        auto* status = child<QGroupBox>(sheet.get(), "statusGroup");
        // The managed port is listed though the agent has never seen it.
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(status->title(), QStringLiteral("Current Status: Port 26001 not yet used with Tolvane"));
        QVERIFY(!child<QPushButton>(sheet.get(), "stopServer")->isEnabled());
        // Stop and Current Status are disabled for a port the agent has never used.
        QVERIFY(!child<QPushButton>(sheet.get(), "currentStatus")->isEnabled());

        // 27500 is stopped: Start starts it.
        typeInto(child<QLineEdit>(sheet.get(), "gamePort"), QStringLiteral("27500"));
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("27500"));
        QCOMPARE(status->title(), QStringLiteral("Current Status: Port 27500 stopped"));
        QCOMPARE(child<QLineEdit>(sheet.get(), "commandLine")->text(), QStringLiteral("qwsv.exe"));
        // Send stays off until a setting changes.
        QVERIFY(!child<QPushButton>(sheet.get(), "sendSettings")->isEnabled());
        QTest::mouseClick(child<QPushButton>(sheet.get(), "startServer"), Qt::LeftButton);
        idle(*sheet);
        QVERIFY(agent->gamePort(27500).running);
        QCOMPARE(status->title(), QStringLiteral("Current Status: Port 27500 running"));
        // Once the port is running, Start is disabled.
        QVERIFY(!child<QPushButton>(sheet.get(), "startServer")->isEnabled());

        // Stop asks first; No leaves it running, Yes stops it.
        watch->answer = QMessageBox::No;
        QTest::mouseClick(child<QPushButton>(sheet.get(), "stopServer"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.size(), 1);
        QCOMPARE(agent->requestsOf(kCmdStopServer), 0);
        watch->answer = QMessageBox::Yes;
        QTest::mouseClick(child<QPushButton>(sheet.get(), "stopServer"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.size(), 2);
        idle(*sheet);
        QVERIFY(!agent->gamePort(27500).running);
        QCOMPARE(status->title(), QStringLiteral("Current Status: Port 27500 stopped"));

        // Started elsewhere meanwhile: "already running" is shown and counts as started.
        peers::AgentGamePort elsewhere = agent->gamePort(27500);
        elsewhere.running = true;
        agent->addGamePort(elsewhere);
        // Start then meets the agent's refusal. The sheet shows the error yet updates the status
        // to running.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "startServer"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.size(), 3);
        QCOMPARE(watch->texts.last(), QStringLiteral("Game server already running."));
        QCOMPARE(watch->captions.last(), QStringLiteral("Tolvane Error"));
        idle(*sheet);
        QCOMPARE(status->title(), QStringLiteral("Current Status: Port 27500 running"));

        // Current Status reads the list again and shows the port's details.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "currentStatus"), Qt::LeftButton);
        QTRY_COMPARE(watch->statusTexts.size(), 5);
        idle(*sheet);
        QCOMPARE(watch->statusTexts[0], QStringLiteral("Port 27500 running"));
        QVERIFY(watch->statusTexts[1] != QStringLiteral("Unknown"));
        QCOMPARE(watch->statusTexts[2], QStringLiteral("127.0.0.1"));
        QVERIFY(watch->statusTexts[3] != QStringLiteral("Unknown"));
        QCOMPARE(watch->statusTexts[4], QStringLiteral("127.0.0.1"));
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("27500"));

        // Settings: a time is rewritten when it loses the focus, and Send stores them.
        sheet->activateWindow();  // back from the message box
        QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
        tick(child<QCheckBox>(sheet.get(), "stopAt"));
        // The time "5:7" is padded to "05:07" when Tab moves the focus away.
        typeInto(child<QLineEdit>(sheet.get(), "stopTime"), QStringLiteral("5:7"));
        QTest::keyClick(child<QLineEdit>(sheet.get(), "stopTime"), Qt::Key_Tab);
        QCOMPARE(child<QLineEdit>(sheet.get(), "stopTime")->text(), QStringLiteral("05:07"));
        QVERIFY(child<QPushButton>(sheet.get(), "sendSettings")->isEnabled());
        QTest::mouseClick(child<QPushButton>(sheet.get(), "sendSettings"), Qt::LeftButton);
        idle(*sheet);
        QVERIFY(agent->gamePort(27500).dailyStop);
        // Stored as seconds after midnight: 5 x 3600 + 7 x 60 = 18420.
        QCOMPARE(agent->gamePort(27500).dailyStopSeconds, std::uint32_t(5 * 3600 + 7 * 60));
        QCOMPARE(list->currentItem()->text(3), QStringLiteral("05:07"));
        QVERIFY(!child<QPushButton>(sheet.get(), "sendSettings")->isEnabled());

        // Add Servers hands every row over with the game of its command line.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "addServers"), Qt::LeftButton);
        QCOMPARE(added.size(), std::size_t(1));
        QCOMPARE(added[0].size(), std::size_t(3));
        QCOMPARE(added[0][0].port, std::uint16_t(26000));
        QCOMPARE(added[0][0].kind, int(kQuake));
        QCOMPARE(added[0][2].port, std::uint16_t(27500));
        QCOMPARE(added[0][2].kind, int(kQuakeWorld));
        QCOMPARE(added[0][2].ip, kLoopback);

        // Remove asks first, then the row goes.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "removePort"), Qt::LeftButton);
        QTRY_COMPARE(watch->texts.size(), 4);
        idle(*sheet);
        QVERIFY(!agent->hasGamePort(27500));
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("26001"));
    }

    void vitalsAndSystem()
    {
        agent->logOn(kLoopback, "admin");
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator));
        showPage(*sheet, "Diagnostics");
        // The agent reports 524288 KB in total and 131072 KB free. 131072 / 524288 is 25%, and
        // that drives both the label and the bar.
        QCOMPARE(child<QLabel>(sheet.get(), "totalMemory")->text(), QStringLiteral("524,288 KB"));
        QCOMPARE(child<QLabel>(sheet.get(), "availableMemory")->text(), QStringLiteral("131,072 KB"));
        QCOMPARE(child<QLabel>(sheet.get(), "availablePercent")->text(), QStringLiteral("25% Available"));
        QCOMPARE(child<QProgressBar>(sheet.get(), "memoryBar")->value(), 25);
        auto* cpus = child<QTreeWidget>(sheet.get(), "cpuList");
        QCOMPARE(cpus->topLevelItemCount(), 2);
        // The first CPU reports 12%, and the second has no reading, so it shows Unknown.
        QCOMPARE(cpus->topLevelItem(0)->text(1), QStringLiteral("12%"));
        QCOMPARE(cpus->topLevelItem(1)->text(0), QStringLiteral("1"));
        QCOMPARE(cpus->topLevelItem(1)->text(1), QStringLiteral("Unknown"));
        QCOMPARE(child<QSpinBox>(sheet.get(), "vitalsSeconds")->value(), 3);

        showPage(*sheet, "System");
        // The system facts arrive as plain label texts, with the speed followed by MHz.
        QCOMPARE(child<QLabel>(sheet.get(), "systemLabel")->text(),
                 QStringLiteral("System information for 127.0.0.1:"));
        QCOMPARE(child<QLabel>(sheet.get(), "operatingSystem")->text(), QStringLiteral("Windows NT Server"));
        QCOMPARE(child<QLabel>(sheet.get(), "computerName")->text(), QStringLiteral("FRAGHOST"));
        QCOMPARE(child<QLabel>(sheet.get(), "speed")->text(), QStringLiteral("1400 MHz"));
        QCOMPARE(child<QLabel>(sheet.get(), "model")->text(), QStringLiteral("Model 10 Stepping 3"));
    }

    void silentAgentLeavesAResponsiveWindow()
    {
        agent->logOn(kLoopback, "admin");
        ConsoleChoices choices;
        choices.autoRefresh = false;
        // Long waits: one exchange would take 2 x 2 x 1500 ms.
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator), 26000, choices, 1500);
        idle(*sheet);
        peers::AgentBehaviour silent;
        // 1000 ignored requests mean every request from here on goes unanswered.
        silent.ignoreNext = 1000;
        agent->setBehaviour(silent);
        QTest::mouseClick(child<QPushButton>(sheet.get(), "refreshConsole"), Qt::LeftButton);
        QVERIFY(sheet->busy());
        // The wait cursor shows while the request is pending.
        QCOMPARE(sheet->cursor().shape(), Qt::WaitCursor);
        // The event loop runs while the request is pending: a timer fires, the window
        // takes keys, and a second refresh is not started.
        bool fired = false;
        // The single-shot timer firing shows the event loop is still running while the request is
        // pending.
        QTimer::singleShot(50, [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 1000);
        QVERIFY(sheet->busy());
        const int sent = agent->requestsOf(kCmdReadConsole);
        // A second refresh while busy sends nothing, so the count stays the same.
        QTest::mouseClick(child<QPushButton>(sheet.get(), "refreshConsole"), Qt::LeftButton);
        QCOMPARE(agent->requestsOf(kCmdReadConsole), sent);
        // Closing does not wait for the exchange.
        QElapsedTimer clock;
        clock.start();
        // Escape rejects the dialog at once, well inside 3 s, even though the pending exchange
        // would take 6 s.
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QVERIFY(clock.elapsed() < 3000);  // the exchange alone would hold on for 6 s
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        // The exchange ends on its own (the engine was stopped) and shows nothing.
        watch->texts.clear();
        QTest::qWait(200);
        QVERIFY(watch->texts.isEmpty());
    }

    void failedConsoleRefreshSwitchesAutoRefreshOff()
    {
        agent->logOn(kLoopback, "admin");
        ConsoleChoices choices;
        choices.autoRefresh = true;
        choices.autoRefreshSeconds = 1;
        peers::AgentBehaviour missing;
        // The agent never answers page 2, so the refresh on activation lacks a page and shows the
        // lost-packets box.
        missing.silentPages = {2};
        agent->setBehaviour(missing);
        auto sheet = openSheet(userNamed("admin", kRightsAdministrator), 26000, choices);
        QTRY_COMPARE_WITH_TIMEOUT(watch->texts.size(), 1, 5000);
        QCOMPARE(watch->texts[0], QStringLiteral("Not all packets were received."));
        idle(*sheet);
        // The failure turns auto refresh off, both in the check box and in the saved choices.
        QVERIFY(!child<QCheckBox>(sheet.get(), "consoleAutoRefresh")->isChecked());
        QVERIFY(!sheet->choices().autoRefresh);
        const int reads = agent->requestsOf(kCmdReadConsole);
        // With a 1 s timer, waiting 1.5 s would show at least one more read if the timer still
        // ran.
        QTest::qWait(1500);
        QCOMPARE(agent->requestsOf(kCmdReadConsole), reads);  // no timer any more
    }
};

// QTEST_MAIN runs init before and cleanup after each private slot, so every test gets its own
// agent and watcher.
QTEST_MAIN(TolvaneSheetTest)
#include "tolvane_sheet_test.moc"
