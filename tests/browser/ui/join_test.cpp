// One join from a double-click in the server list to the stand-in engine: the join runs
// off the interface thread, writes id1/Pellix.cfg in the game folder and starts the
// configured command line, which the stand-in engine records.
#include <QApplication>
#include <QFile>
#include <QTest>

#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/engine/engine_record.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace uitest;

namespace {

// A game folder under the fixture's folder whose glquake.exe is the stand-in engine,
// recording its starts in the fixture's engine.record; empty when it cannot be made.
QString gameFolderWithStandInEngine(FrameFixture& f, const QString& name)
{
    const QString game = f.dir.path() + QLatin1Char('/') + name;
    const QString engine = game + QStringLiteral("/glquake.exe");
    if (!QDir().mkpath(game + QStringLiteral("/id1")) || !QFile::copy(QStringLiteral(OST_STAND_IN_ENGINE), engine))
        return {};
    QFile(engine).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(ost::testing::kEngineRecordVariable, QByteArray::fromStdString(f.path("engine.record")));
    return game;
}

peers::FakeServerConfig quakeServer(const char* hostName)
{
    peers::FakeServerConfig config;
    config.game = peers::FakeGame::Quake;
    config.hostName = hostName;
    return config;
}

// A saved document with one group holding the server.
std::string documentWithServer(FrameFixture& f, const peers::FakeGameServer& server)
{
    DocumentModel document;
    document.groups.push_back(makeGroup("Join"));
    document.groups.back()->addAddress(server.endpoint().address, server.port(), false, kQuake);
    return f.save(document);
}

}  // namespace

class JoinTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void doubleClickJoinsTheServer();
    void commandLineEntryJoinsWithThatLine();
};

void JoinTest::doubleClickJoinsTheServer()
{
    FrameFixture f;
    const QString game = gameFolderWithStandInEngine(f, QStringLiteral("Quake Folder"));
    QVERIFY(!game.isEmpty());
    const std::string record = f.path("engine.record");
    peers::FakeGameServer server(quakeServer("Double Click"));
    QVERIFY(server.start());
    const std::string file = documentWithServer(f, server);

    f.state.settings.quakeOnDoubleClick = true;
    f.state.games[kQuake].gameFolder = game.toStdString();
    f.state.games[kQuake].commandLines = {"glquake.exe"};
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Join")));
    QCOMPARE(frame.listModel()->rowCount(), 1);
    const QModelIndex row = frame.listModel()->index(0, 0);
    // A double-click is a press and release, then a second press that arrives as the
    // double-click.
    QTest::mouseClick(frame.listView()->viewport(), Qt::LeftButton, {}, frame.listView()->visualRect(row).center());
    QTest::mouseDClick(frame.listView()->viewport(), Qt::LeftButton, {}, frame.listView()->visualRect(row).center());
    QVERIFY(frame.joinRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 20000);

    const auto runs = ost::testing::WaitForRuns(record, 1, std::chrono::seconds(10));
    QCOMPARE(runs.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(runs[0].arguments()).endsWith(QStringLiteral("+exec Pellix.cfg")));
    QFile script(game + QStringLiteral("/id1/Pellix.cfg"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QByteArray text = script.readAll();
    QVERIFY(text.contains("connect 127.0.0.1\n"));
    QVERIFY(text.contains(QByteArray("port ") + QByteArray::number(server.port())));
}

// Choosing the second entry of the server menu's "Command Lines" starts that line.
void JoinTest::commandLineEntryJoinsWithThatLine()
{
    FrameFixture f;
    const QString game = gameFolderWithStandInEngine(f, QStringLiteral("Quake"));
    QVERIFY(!game.isEmpty());
    const std::string record = f.path("engine.record");
    peers::FakeGameServer server(quakeServer("Menu Join"));
    QVERIFY(server.start());
    const std::string file = documentWithServer(f, server);

    f.state.games[kQuake].gameFolder = game.toStdString();
    f.state.games[kQuake].commandLines = {"glquake.exe -first", "glquake.exe -second"};
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Join")));
    QCOMPARE(frame.listModel()->rowCount(), 1);
    QTreeView* list = frame.listView();
    QMenu* menu = rightClick(frame, list, list->visualRect(frame.listModel()->index(0, 0)).center());
    QVERIFY(menu);
    QMenu* lines = clickMenuItem(menu, menuItem(menu, QStringLiteral("Command Lines")));
    QVERIFY(lines);
    QAction* second = menuItem(lines, QStringLiteral("glquake.exe -second"));
    QVERIFY(second && second->isEnabled());
    clickMenuItem(lines, second);
    QVERIFY(frame.joinRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!frame.joinRunning(), 20000);

    const auto runs = ost::testing::WaitForRuns(record, 1, std::chrono::seconds(10));
    QCOMPARE(runs.size(), std::size_t(1));
    const QString arguments = QString::fromStdString(runs[0].arguments());
    QVERIFY2(arguments.startsWith(QStringLiteral("-second")), qPrintable(arguments));
    QVERIFY(!arguments.contains(QStringLiteral("-first")));
    QVERIFY(arguments.endsWith(QStringLiteral("+exec Pellix.cfg")));
}

QTEST_MAIN(JoinTest)
#include "join_test.moc"
