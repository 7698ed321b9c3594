// Manage Server via Tolvane from the browser window, against the test agent on
// 127.0.0.x port 27777: the agent check and logon, the sheet for the selected server with
// the console choices from the store, Add Servers to Pellix into the server's group, and
// the choices written back when the sheet closes.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include "browser/join/credential_block.h"
#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"
#include "browser/ui/agent_dialogs.h"
#include "browser/ui/commands.h"
#include "browser/ui/dialogs/tolvane_sheet.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/agent/test_agent.h"

using namespace uitest;
using namespace dialog_driving;

namespace {

peers::AgentConfig agentConfig(std::uint32_t bind)
{
    peers::AgentConfig c;
    c.credentialKey = kDefaultCredentialKey;
    c.bindAddress = bind;
    c.users = {{"admin", "adminpw", 0xFFFFFFFF, {}}};
    peers::AgentGamePort quake;
    quake.port = 26000;
    quake.running = true;
    quake.commandLine = "quake.exe -dedicated 16";
    peers::AgentGamePort qw;
    qw.port = 27500;
    qw.commandLine = "qwsv.exe";
    c.ports = {quake, qw};
    c.console = {"", "", "", "]status\n", "map: e1m1\n"};
    return c;
}

}  // namespace

class ManageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void manageOpensTheSheetForTheSelectedServer();
};

void ManageTest::manageOpensTheSheetForTheSelectedServer()
{
    // An agent on the agent port of a loopback address of its own.
    std::unique_ptr<peers::TestAgent> agent;
    std::uint32_t host = 0;
    for (int i = 0; i < 20 && !agent; ++i) {
        const int last = 2 + (int(::getpid()) + i * 37) % 250;
        host = platform::ipv4(127, 0, 0, std::uint8_t(last));
        auto candidate = std::make_unique<peers::TestAgent>(agentConfig(host));
        if (candidate->start(kAgentPort))
            agent = std::move(candidate);
    }
    QVERIFY(agent);

    FrameFixture f;
    const std::string settingsKey = "Software\\Ambrel\\Pellix\\Settings";
    f.registry->setNumber(settingsKey, "Console Auto Refresh", 0);
    f.registry->setNumber(settingsKey, "Get Full Console", 0);
    f.registry->setString("Software\\Ambrel\\Pellix\\Commands", "Str0", "status");
    DocumentModel document;
    document.groups.push_back(makeGroup("Hosts"));
    auto server = std::make_unique<CQServer>(host, 26000, kQuake);
    server->name = "Agent Host";
    document.groups.back()->addServer(std::move(server), false);
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Agent Host")));

    // The logon box and then the sheet come up modally; a timer plays the user.
    QString title, console;
    bool sheetSeen = false, fullRefreshChosen = true;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* logon = qobject_cast<ui::LogonDialog*>(modal)) {
            typeInto(logon->passwordEdit(), QStringLiteral("adminpw"));
            clickButton(*logon, QDialogButtonBox::Ok);
            return;
        }
        auto* sheet = qobject_cast<dialogs::CTolvaneSheet*>(modal);
        if (!sheet || sheet->busy() || sheetSeen)
            return;
        auto* edit = child<QPlainTextEdit>(sheet, "console");
        if (edit->toPlainText().isEmpty())
            return;  // the first refresh is still to come
        sheetSeen = true;
        title = sheet->windowTitle();
        console = edit->toPlainText();
        fullRefreshChosen = child<QRadioButton>(sheet, "fullRefresh")->isChecked();
        QTest::mouseClick(child<QRadioButton>(sheet, "fullRefresh"), Qt::LeftButton, {}, QPoint(6, 6));
        sheet->tabs()->setCurrentIndex(1);
        QTimer::singleShot(300, sheet, [sheet] {
            QTest::mouseClick(child<QPushButton>(sheet, "addServers"), Qt::LeftButton);
            sheet->reject();
        });
    });
    user.start();
    QVERIFY(frame.action(Command::ManageServer)->isEnabled());
    frame.action(Command::ManageServer)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(sheetSeen && !QApplication::activeModalWidget(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 5000);

    QCOMPARE(title, QStringLiteral("Managing %1 as user 'admin'").arg(QString::fromStdString(formatIpPadded(host))));
    // The stored choice was "Last five lines": page 4 alone.
    QVERIFY(!fullRefreshChosen);
    QCOMPARE(console, QStringLiteral("map: e1m1\n"));

    // The agent's other port joined the server's group as a QuakeWorld server.
    const CQServerGroup& group = *frame.document().groups.front();
    QCOMPARE(group.servers.size(), std::size_t(2));
    const CQServer* added = group.servers[0]->port() == 27500 ? group.servers[0].get() : group.servers[1].get();
    QCOMPARE(added->port(), std::uint16_t(27500));
    QCOMPARE(added->ip(), host);
    QCOMPARE(added->kind, int(kQuakeWorld));

    // Written when the sheet closed: the full refresh chosen there, the history kept.
    QCOMPARE(f.registry->getNumber(settingsKey, "Get Full Console"), std::optional<std::uint32_t>(1));
    QCOMPARE(f.registry->getNumber(settingsKey, "Console Auto Refresh"), std::optional<std::uint32_t>(0));
    QCOMPARE(f.registry->getString("Software\\Ambrel\\Pellix\\Commands", "Str0"), std::optional<std::string>("status"));
}

QTEST_MAIN(ManageTest)
#include "manage_test.moc"
