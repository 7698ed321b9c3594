// The Tolvane commands through the window, against the test agent and a fake game
// server on a loopback address of their own: the agent check marks the host (its node in
// bold), Logon asks with the "Logon Required" dialog, Kick asks with "Confirm Player
// Kick" and sends the kick, Logoff logs off. Delete in the player list kicks every
// selected player after one question. A flow that waits on a silent peer is cancelled
// with Esc or Stop current operation while the window goes on working.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <functional>

#include "browser/join/agent_flows.h"
#include "browser/join/tolvane_protocol.h"
#include "browser/ui/agent_dialogs.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/agent/test_agent.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace uitest;

namespace {

// Closes every message box that comes up while it lives and keeps their texts: a box
// nobody expects would otherwise hold the test in its own loop.
class BoxCloser {
public:
    BoxCloser()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts.push_back(box->text());
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

void clickTool(QToolBar* bar, QAction* act)
{
    QWidget* button = bar->widgetForAction(act);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// An agent and a game server with two players on one loopback address; the agent's
// port is fixed, so the address is the first one where it is free.
struct AgentHost {
    std::unique_ptr<peers::TestAgent> agent;
    std::unique_ptr<peers::FakeGameServer> game;
    std::uint32_t ip = 0;
    std::shared_ptr<std::atomic<bool>> gameSilent = std::make_shared<std::atomic<bool>>(false);

    bool start(std::uint32_t credentialKey, peers::FakeGame kind)
    {
        for (int last = 40; last < 60 && !agent; ++last) {
            peers::AgentConfig config;
            config.bindAddress = platform::ipv4(127, 0, 0, static_cast<std::uint8_t>(last));
            config.credentialKey = credentialKey;
            config.users.push_back({"admin", "secret", kRightControlConsole | kRightAllPorts | 0x006, {}});
            auto candidate = std::make_unique<peers::TestAgent>(config);
            if (candidate->start(kAgentPort)) {
                agent = std::move(candidate);
                ip = config.bindAddress;
            }
        }
        if (!agent)
            return false;
        peers::FakeServerConfig config;
        config.game = kind;
        config.hostName = "Agent Host";
        config.bindAddress = ip;
        config.players = {{"Bob", 7, 3, 60, 20, "base", 1, 2}, {"Ann", 8, 5, 90, 30, "base", 3, 4}};
        config.behaviour.ignore = [silent = gameSilent](const peers::Packet&) { return silent->load(); };
        game = std::make_unique<peers::FakeGameServer>(config);
        if (!game->start())
            return false;
        peers::AgentGamePort managed;  // the agent runs this game server
        managed.port = game->port();
        managed.running = true;
        agent->addGamePort(managed);
        return true;
    }

    std::vector<std::string> consoleCommands() const
    {
        std::vector<std::string> texts;
        for (const auto& request : agent->requests())
            if (request.command == kCmdConsoleCommand)
                texts.push_back(request.text);
        return texts;
    }
};

// A window over a document with the host's game server, its node selected, the agent
// found by Check Server for Tolvane Agent and the players shown in the list.
struct AgentWindow {
    FrameFixture f;
    AgentHost host;
    std::unique_ptr<CMainFrame> frame;

    bool open(peers::FakeGame kind = peers::FakeGame::QuakeWorld)
    {
        if (!host.start(LoadCredentialKey(*f.registry), kind))
            return false;
        DocumentModel document;
        document.groups.push_back(makeGroup("Managed"));
        CQServer* server = document.groups.back()->addAddress(
            host.ip, host.game->port(), false, kind == peers::FakeGame::QuakeWorld ? kQuakeWorld : kQuake);
        server->name = "Agent Host";
        const std::string file = f.save(document);
        frame = std::make_unique<CMainFrame>(f.state, *f.registry);
        return frame->openDocument(file) && showFrame(*frame) && clickTreeLabel(*frame, QStringLiteral("Agent Host"));
    }

    QModelIndex node() const { return findTreeRow(*frame->treeModel(), QStringLiteral("Agent Host")); }
};

// A helper's failed check ends the test function too.
#define STEP(...)                                                                                                      \
    do {                                                                                                               \
        __VA_ARGS__;                                                                                                   \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

// Check Server for Tolvane Agent from the toolbar turns the node bold; a refresh brings
// the players into the list.
void checkForAgent(AgentWindow& w)
{
    CMainFrame& frame = *w.frame;
    frame.updateCommands();
    QVERIFY(!frame.action(Command::AgentLogon)->isEnabled());  // no agent known yet
    clickTool(frame.tolvaneToolbar(), frame.action(Command::CheckAgent));
    QTRY_VERIFY_WITH_TIMEOUT(w.node().data(Qt::FontRole).value<QFont>().bold(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(frame.action(Command::RefreshSelection)->isEnabled(), 10000);
    clickTool(frame.pellixToolbar(), frame.action(Command::RefreshSelection));
    QTRY_COMPARE_WITH_TIMEOUT(frame.listModel()->rowCount(), 2, 10000);
    frame.updateCommands();
    QVERIFY(frame.action(Command::AgentLogon)->isEnabled());
    QVERIFY(!frame.action(Command::AgentLogon)->isChecked());
}

// Logon from the toolbar through the "Logon Required" dialog.
void logOn(AgentWindow& w)
{
    CMainFrame& frame = *w.frame;
    QString user;
    bool hidden = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<LogonDialog*>(modal);
        if (!dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                qWarning("unexpected box: %s", qPrintable(box->text()));
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        user = dialog->userEdit()->text();
        hidden = dialog->passwordEdit()->echoMode() == QLineEdit::Password;
        QTest::keyClicks(dialog->passwordEdit(), QStringLiteral("secret"));
        QTest::keyClick(dialog->passwordEdit(), Qt::Key_Return);
    });
    clickTool(frame.tolvaneToolbar(), frame.action(Command::AgentLogon));
    QTRY_COMPARE_WITH_TIMEOUT(frame.statusTextPane()->text(), QStringLiteral("Logon successful"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 10000);
    QCOMPARE(user, QStringLiteral("admin"));
    QVERIFY(hidden);
    frame.updateCommands();
    QVERIFY(frame.action(Command::AgentLogon)->isChecked());
    QVERIFY(!frame.action(Command::AgentLogoff)->isChecked());
}

// Selects the list's player rows with these names (control-click adds).
void selectPlayers(CMainFrame& frame, const QStringList& names)
{
    // A flow's dialog had the focus: the window takes it back first.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QTreeView* list = frame.listView();
    bool first = true;
    for (const QString& name : names)
        for (int row = 0; row < frame.listModel()->rowCount(); ++row)
            if (listCell(frame, row, 0) == name) {
                clickIndex(list, frame.listModel()->index(row, 0), first ? Qt::NoModifier : Qt::ControlModifier);
                first = false;
            }
    QCOMPARE(list->selectionModel()->selectedRows().size(), names.size());
    QVERIFY(list->hasFocus());
}

}  // namespace

class AgentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkLogonKickLogoff();
    void deleteKicksEverySelectedPlayer_data();
    void deleteKicksEverySelectedPlayer();
    void silentPeerIsCancelled_data();
    void silentPeerIsCancelled();
};

void AgentTest::checkLogonKickLogoff()
{
    AgentWindow w;
    BoxCloser boxes;
    STEP(QVERIFY(w.open()));
    CMainFrame& frame = *w.frame;
    STEP(checkForAgent(w));
    STEP(logOn(w));

    // Kick from the toolbar on one player of a QuakeWorld server: by number only.
    STEP(selectPlayers(frame, {QStringLiteral("Bob")}));
    QString text, title;
    bool byNameEnabled = true, byNumberChecked = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<KickDialog*>(modal);
        if (!dialog) {
            QTest::keyClick(modal, Qt::Key_Escape);
            return;
        }
        title = dialog->windowTitle();
        text = dialog->findChild<QLabel*>()->text();
        byNameEnabled = dialog->byName()->isEnabled();
        byNumberChecked = dialog->byNumber()->isChecked();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("&Yes"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    clickTool(frame.tolvaneToolbar(), frame.action(Command::KickPlayer));
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 10000);
    QCOMPARE(boxes.texts.join(QLatin1Char('|')), QString());
    QCOMPARE(w.host.consoleCommands(), std::vector<std::string>{"kick 7\n"});
    QCOMPARE(title, QStringLiteral("Confirm Player Kick"));
    QCOMPARE(text, QStringLiteral("Kick Bob from Agent Host?"));
    QVERIFY(!byNameEnabled);
    QVERIFY(byNumberChecked);
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 10000);

    clickTool(frame.tolvaneToolbar(), frame.action(Command::AgentLogoff));
    QTRY_COMPARE_WITH_TIMEOUT(frame.statusTextPane()->text(), QStringLiteral("Logoff successful"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 10000);
    frame.updateCommands();
    QVERIFY(!frame.action(Command::AgentLogon)->isChecked());
    QVERIFY(frame.action(Command::AgentLogoff)->isChecked());
    QVERIFY(!frame.action(Command::KickPlayer)->isEnabled());
}

void AgentTest::deleteKicksEverySelectedPlayer_data()
{
    QTest::addColumn<bool>("confirmKick");
    QTest::addColumn<bool>("byDeleteKey");
    QTest::newRow("Delete, confirmed") << true << true;
    QTest::newRow("Delete, no question") << false << true;
    QTest::newRow("Kick Selected Player on two") << true << false;
}

void AgentTest::deleteKicksEverySelectedPlayer()
{
    QFETCH(bool, confirmKick);
    QFETCH(bool, byDeleteKey);
    AgentWindow w;
    w.f.state.settings.confirmKick = confirmKick;
    BoxCloser boxes;
    STEP(QVERIFY(w.open()));
    CMainFrame& frame = *w.frame;
    STEP(checkForAgent(w));

    // Not logged on: Delete on selected players does nothing.
    STEP(selectPlayers(frame, {QStringLiteral("Bob"), QStringLiteral("Ann")}));
    frame.updateCommands();
    QVERIFY(!frame.action(Command::DeleteItem)->isEnabled());
    QTest::keyClick(frame.listView(), Qt::Key_Delete);
    QVERIFY(!frame.joinRunning());

    STEP(logOn(w));
    STEP(selectPlayers(frame, {QStringLiteral("Bob"), QStringLiteral("Ann")}));
    frame.updateCommands();
    QVERIFY(frame.action(Command::DeleteItem)->isEnabled());
    int questions = 0;
    QString text;
    if (confirmKick)
        whenModal([&](QWidget* modal) {
            ++questions;
            if (auto* dialog = qobject_cast<KickDialog*>(modal)) {
                text = dialog->findChild<QLabel*>()->text();
                QTest::keyClick(dialog, Qt::Key_Return);  // "&Yes" is the default button
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
    if (byDeleteKey)
        QTest::keyClick(frame.listView(), Qt::Key_Delete);
    else
        clickTool(frame.tolvaneToolbar(), frame.action(Command::KickPlayer));
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 10000);
    QCOMPARE(boxes.texts.join(QLatin1Char('|')), QString());
    QCOMPARE(w.host.consoleCommands(), (std::vector<std::string>{"kick 7\n", "kick 8\n"}));
    QCOMPARE(questions, confirmKick ? 1 : 0);
    if (confirmKick)
        QCOMPARE(text, QString::fromLatin1(kKickSelectedPlayers));

    // Nothing selected in the list: Delete is off again.
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.listView()->clearSelection();
    QVERIFY(frame.listView()->hasFocus());
    frame.updateCommands();
    QVERIFY(!frame.action(Command::DeleteItem)->isEnabled());
}

void AgentTest::silentPeerIsCancelled_data()
{
    QTest::addColumn<bool>("kickByNumber");
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("logon to a silent agent, Esc") << false << true;
    QTest::newRow("logon to a silent agent, Stop current operation") << false << false;
    QTest::newRow("kick by number on a silent server, Esc") << true << true;
}

void AgentTest::silentPeerIsCancelled()
{
    QFETCH(bool, kickByNumber);
    QFETCH(bool, byEscape);
    AgentWindow w;
    // Unanswered, one exchange would hold its thread for ten tries of five seconds each.
    w.f.state.settings.maxServerRetries = 10;
    w.f.state.settings.msWaitForReply = 5000;
    QVERIFY(w.open(kickByNumber ? peers::FakeGame::Quake : peers::FakeGame::QuakeWorld));
    CMainFrame& frame = *w.frame;
    STEP(checkForAgent(w));

    BoxCloser boxes;
    if (kickByNumber) {
        STEP(logOn(w));
        w.host.gameSilent->store(true);
        const int before = w.host.game->totalRequests();
        STEP(selectPlayers(frame, {QStringLiteral("Bob")}));
        whenModal([](QWidget* modal) {
            if (auto* dialog = qobject_cast<KickDialog*>(modal)) {
                QTest::mouseClick(dialog->byNumber(), Qt::LeftButton);
                QTest::keyClick(dialog, Qt::Key_Return);
            } else {
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        clickTool(frame.tolvaneToolbar(), frame.action(Command::KickPlayer));
        // The fresh query of the kick by number reached the server, which keeps silent.
        QTRY_VERIFY_WITH_TIMEOUT(w.host.game->totalRequests() > before, 10000);
    } else {
        peers::AgentBehaviour silent;
        silent.ignoreNext = 1000000;
        w.host.agent->setBehaviour(silent);
        w.host.agent->clearRequests();
        clickTool(frame.tolvaneToolbar(), frame.action(Command::AgentLogon));
        QTRY_VERIFY_WITH_TIMEOUT(w.host.agent->requestsOf(kCmdQueryLogonState) > 0, 10000);
    }

    // The flow waits; the window works on: the wait cursor is up and a click on the
    // group moves the selection.
    QVERIFY(frame.joinRunning());
    QVERIFY(QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor);
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Managed")));
    QVERIFY(frame.joinRunning());

    if (byEscape)
        QTest::keyClick(frame.treeView(), Qt::Key_Escape);
    else
        clickTool(frame.pellixToolbar(), frame.action(Command::StopOperation));
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 5000);
    QVERIFY(!QApplication::overrideCursor());
    if (kickByNumber) {
        QVERIFY(w.host.consoleCommands().empty());
        QVERIFY(boxes.texts.isEmpty());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{QStringLiteral("Request cancelled.")}, 5000);
        frame.updateCommands();
        QVERIFY(!frame.action(Command::AgentLogon)->isChecked());
    }
}

QTEST_MAIN(AgentTest)
#include "agent_test.moc"
