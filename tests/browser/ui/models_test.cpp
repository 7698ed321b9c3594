// The tree and list models while a refresh runs: servers are cut, filtered out and
// re-sorted under the views, and QAbstractItemModelTester checks every change the
// models announce. Changes are told to the views a batch at a time: whatever a model
// shows at the end must be what it last announced for that row.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>

#include "browser/ui/models/node_images.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace uitest;

namespace {

struct Farm {
    std::vector<std::unique_ptr<peers::FakeGameServer>> servers;

    // Servers whose player counts run 0..3 and whose answers come late by 0..120 ms,
    // so the refresh is still going while the test works the views.
    void start(int count)
    {
        for (int i = 0; i < count; ++i) {
            peers::FakeServerConfig c;
            c.game = peers::FakeGame::QuakeWorld;
            c.hostName = "Farm " + std::to_string(i);
            c.map = "dm" + std::to_string(1 + i % 6);
            c.maxPlayers = 8;
            for (int p = 0; p < i % 4; ++p) {
                peers::FakePlayer player;
                player.name = "p" + std::to_string(i) + "-" + std::to_string(p);
                player.userId = p + 1;
                player.frags = p * 3;
                c.players.push_back(player);
            }
            c.behaviour.delayMs = (i * 37) % 120;
            servers.push_back(std::make_unique<peers::FakeGameServer>(c));
            if (!servers.back()->start())
                throw std::runtime_error("fake server did not start");
        }
    }
    void addTo(CQServerGroup& group) const
    {
        for (const auto& s : servers)
            group.addAddress(s->endpoint().address, s->port(), false, kQuakeWorld);
    }
    // A document of one group, named groupName, holding the farm's servers.
    DocumentModel documentOf(const char* groupName) const
    {
        DocumentModel document;
        document.groups.push_back(makeGroup(groupName));
        addTo(*document.groups.back());
        return document;
    }
};

std::vector<const TreeNode*> shownChildren(const TreeNode& node)
{
    std::vector<const TreeNode*> out;
    for (const auto& child : node.children)
        if (child->shown)
            out.push_back(child.get());
    return out;
}

// The list's rows and the tree's rows under the group are the group's shown nodes, in
// the tree's order.
void expectViewsMatchTree(CMainFrame& frame, const TreeNode& groupNode)
{
    const auto shown = shownChildren(groupNode);
    QCOMPARE(frame.listModel()->rowCount(), static_cast<int>(shown.size()));
    const QModelIndex groupIndex = frame.treeModel()->indexOf(&groupNode);
    QCOMPARE(frame.treeModel()->rowCount(groupIndex), static_cast<int>(shown.size()));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QCOMPARE(frame.listModel()->serverNodeAt(static_cast<int>(i)), shown[i]);
        QCOMPARE(frame.treeModel()->nodeAt(frame.treeModel()->index(static_cast<int>(i), 0, groupIndex)), shown[i]);
    }
}

// What a row shows: every column's text and the first column's image.
QString rowLook(const QAbstractItemModel& model, const QModelIndex& first)
{
    QStringList parts;
    for (int c = 0; c < model.columnCount(first.parent()); ++c)
        parts << first.siblingAtColumn(c).data().toString();
    parts << QString::number(first.data(Qt::DecorationRole).value<QIcon>().cacheKey());
    return parts.join(QLatin1Char('|'));
}

// Keeps, per node, how its row looked when the model last told the views about it: at
// a reset, an insertion or a dataChanged that covers it. A view draws a row again only
// when told, so a row that looks different now without having been told is stale on
// the screen.
class AnnouncedLooks {
public:
    using NodeOf = std::function<const TreeNode*(const QModelIndex&)>;
    AnnouncedLooks(QAbstractItemModel& model, NodeOf nodeOf) : model_(model), nodeOf_(std::move(nodeOf))
    {
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &context_,
                         [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                             for (int r = topLeft.row(); r <= bottomRight.row(); ++r)
                                 note(model_.index(r, 0, topLeft.parent()));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &context_,
                         [this](const QModelIndex& parent, int first, int last) {
                             for (int r = first; r <= last; ++r)
                                 noteAll(model_.index(r, 0, parent));
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &context_, [this] { noteAll({}); });
        noteAll({});
    }
    // Rows under parent (recursively) that look different from their last announcement.
    QStringList stale(const QModelIndex& parent = {}) const
    {
        QStringList out;
        for (int r = 0; r < model_.rowCount(parent); ++r) {
            const QModelIndex index = model_.index(r, 0, parent);
            auto it = looks_.find(nodeOf_(index));
            const QString now = rowLook(model_, index);
            if (it == looks_.end() || it->second != now)
                out << now;
            out << stale(index);
        }
        return out;
    }

private:
    void note(const QModelIndex& index) { looks_[nodeOf_(index)] = rowLook(model_, index); }
    void noteAll(const QModelIndex& parent)
    {
        if (parent.isValid())
            note(parent);
        for (int r = 0; r < model_.rowCount(parent); ++r)
            noteAll(model_.index(r, 0, parent));
    }

    QAbstractItemModel& model_;
    NodeOf nodeOf_;
    QObject context_;
    std::map<const TreeNode*, QString> looks_;
};

}  // namespace

class ModelsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refreshWhileServersAreCutFilteredAndSorted();
    void groupCutWhileItsServersRefresh();
    void batchedChangesReachTheViews();
    void rowsFirstShownAfterTheRefreshShowTheAnswers();
    void playerRowsFollowTheirServerThroughExpandCollapseAndRefresh();
    void incompleteAnswerIsMarkedInTheRulesPane();
};

void ModelsTest::refreshWhileServersAreCutFilteredAndSorted()
{
    Farm farm;
    farm.start(24);
    FrameFixture f;
    f.state.settings.enableFilters = true;
    f.state.settings.noEmptyServer = true;
    f.state.settings.deleteBadResponse = false;  // hidden, not deleted
    DocumentModel document = farm.documentOf("Farm");
    const std::string file = f.save(document);

    CMainFrame frame(f.state, *f.registry);
    QAbstractItemModelTester treeTester(frame.treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester listTester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Farm")));
    QCOMPARE(frame.listModel()->rowCount(), 24);

    // Refresh Current Selection from the keyboard, then work the list while it runs.
    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(!frame.core().refreshIdle());
    clickHeader(frame, 3);  // Players
    clickIndex(frame.listView(), frame.listModel()->index(5, 0));
    const TreeNode* cutFirst = frame.listModel()->serverNodeAt(5);
    const CQServer* cutServer = cutFirst->item.server;
    QTest::keyClick(frame.listView(), Qt::Key_X, Qt::ControlModifier);
    QTest::qWait(40);
    clickIndex(frame.listView(), frame.listModel()->index(0, 0));
    QTest::keyClick(frame.listView(), Qt::Key_X, Qt::ControlModifier);
    clickHeader(frame, 1);  // Ping

    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
    QTest::qWait(50);  // the last queued drain

    CQServerGroup& group = *frame.document().groups.front();
    QCOMPARE(group.servers.size(), std::size_t(22));
    for (const auto& s : group.servers)
        QVERIFY(s.get() != cutServer);
    const TreeNode& groupNode = *frame.core().tree().findGroupNode(&group);
    expectViewsMatchTree(frame, groupNode);
    // Empty servers are filtered out of both views but stay in the group.
    for (int row = 0; row < frame.listModel()->rowCount(); ++row)
        QVERIFY(!listCell(frame, row, 3).startsWith(QStringLiteral("0 /")));
    QVERIFY(frame.listModel()->rowCount() < 22);
    // The rows follow the last sort (ping, re-applied after each completion).
    auto ping = [&](int row) {
        const QString text = listCell(frame, row, 1);
        return text == QStringLiteral("<10") ? 0 : text.toInt();
    };
    for (int row = 1; row < frame.listModel()->rowCount(); ++row)
        QVERIFY(ping(row - 1) <= ping(row));
}

void ModelsTest::groupCutWhileItsServersRefresh()
{
    Farm farm;
    farm.start(16);
    FrameFixture f;
    DocumentModel document;
    document.groups.push_back(makeGroup("First"));
    farm.addTo(*document.groups.back());
    document.groups.push_back(makeGroup("Second"));
    farm.addTo(*document.groups.back());
    const std::string file = f.save(document);

    CMainFrame frame(f.state, *f.registry);
    QAbstractItemModelTester treeTester(frame.treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester listTester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));

    // The root's list shows every server; the refresh of all groups starts from it.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    QCOMPARE(frame.listModel()->rowCount(), 32);
    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QTest::qWait(30);
    // The list (the root's servers) loses the cut group's rows at once.
    QVERIFY(clickTreeLabel(frame, QStringLiteral("First")));
    QTest::keyClick(frame.treeView(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(!findTreeRow(*frame.treeModel(), QStringLiteral("First")).isValid());
    QVERIFY(clickTreeLabel(frame, QStringLiteral("All Servers")));
    QCOMPARE(frame.listModel()->rowCount(), 16);

    // Refreshing what is left runs to its end with the views following.
    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
    QTest::qWait(50);
    QCOMPARE(frame.document().groups.size(), std::size_t(1));
    QCOMPARE(frame.listModel()->rowCount(), 16);
    const TreeNode& second = *frame.core().tree().findGroupNode(frame.document().groups.front().get());
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Second")));
    expectViewsMatchTree(frame, second);
    for (int row = 0; row < frame.listModel()->rowCount(); ++row)
        QVERIFY(listCell(frame, row, 0).startsWith(QStringLiteral("Farm ")));
}

void ModelsTest::batchedChangesReachTheViews()
{
    // Answers spread over many drains, with players (tree children) and without.
    Farm farm;
    farm.start(40);
    FrameFixture f;
    DocumentModel document = farm.documentOf("Farm");
    const std::string file = f.save(document);

    CMainFrame frame(f.state, *f.registry);
    QAbstractItemModelTester treeTester(frame.treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester listTester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Farm")));
    QCOMPARE(frame.listModel()->rowCount(), 40);

    AnnouncedLooks list(*frame.listModel(),
                        [&](const QModelIndex& index) { return frame.listModel()->serverNodeAt(index.row()); });
    AnnouncedLooks tree(*frame.treeModel(), [&](const QModelIndex& index) { return frame.treeModel()->nodeAt(index); });
    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(!frame.core().refreshIdle());
    // Half-way too: nothing drawn may lag behind the model between two drains.
    QTRY_VERIFY_WITH_TIMEOUT(
        frame.listModel()->rowCount() > 0 && frame.listModel()->index(0, 1).data().toString() != QString(), 10000);
    QCOMPARE(list.stale(), QStringList());
    QCOMPARE(tree.stale(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
    QTest::qWait(50);  // the last queued drain

    QCOMPARE(list.stale(), QStringList());
    QCOMPARE(tree.stale(), QStringList());
    // The rows are the servers' answers, with the answered image.
    const qint64 answered = serverImage(kQuakeWorld, ServerImageState::Answered).cacheKey();
    for (int row = 0; row < frame.listModel()->rowCount(); ++row) {
        const QModelIndex index = frame.listModel()->index(row, 0);
        QVERIFY2(index.data().toString().startsWith(QStringLiteral("Farm ")), qPrintable(index.data().toString()));
        QVERIFY(listCell(frame, row, 2).startsWith(QStringLiteral("dm")));
        QCOMPARE(index.data(Qt::DecorationRole).value<QIcon>().cacheKey(), answered);
        const QModelIndex treeIndex = frame.treeModel()->indexOf(frame.listModel()->serverNodeAt(row));
        QCOMPARE(treeIndex.data().toString(), index.data().toString());
        QCOMPARE(treeIndex.data(Qt::DecorationRole).value<QIcon>().cacheKey(), answered);
    }
}

void ModelsTest::rowsFirstShownAfterTheRefreshShowTheAnswers()
{
    // More servers than the list shows at once: rows below the fold are read for the
    // first time after their servers answered.
    Farm farm;
    farm.start(40);
    FrameFixture f;
    DocumentModel document = farm.documentOf("Farm");
    const std::string file = f.save(document);

    CMainFrame frame(f.state, *f.registry);
    frame.resize(700, 420);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Farm")));
    QTreeView* list = frame.listView();
    QCOMPARE(frame.listModel()->rowCount(), 40);
    list->viewport()->repaint();
    const int lastDrawn = list->indexAt(QPoint(2, list->viewport()->height() - 2)).row();
    QVERIFY2(lastDrawn > 0 && lastDrawn < 30, qPrintable(QString::number(lastDrawn)));
    const qint64 answered = serverImage(kQuakeWorld, ServerImageState::Answered).cacheKey();
    QVERIFY(frame.listModel()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey() != answered);

    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
    QTest::qWait(50);  // the last queued drain

    // Down to the last row by keyboard; every row, drawn before or not, shows its answer.
    clickIndex(list, frame.listModel()->index(0, 0));
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentIndex().row(), 39);
    for (int row = 0; row < 40; ++row) {
        const CQServer& server = *frame.listModel()->serverNodeAt(row)->item.server;
        int i = 0;
        while (i < 40 && farm.servers[static_cast<std::size_t>(i)]->port() != server.port())
            ++i;
        QVERIFY2(i < 40, "row of an unknown server");
        QCOMPARE(listCell(frame, row, 0), QStringLiteral("Farm %1").arg(i));
        QVERIFY(!listCell(frame, row, 1).isEmpty());
        QCOMPARE(listCell(frame, row, 2), QStringLiteral("dm%1").arg(1 + i % 6));
        QCOMPARE(listCell(frame, row, 3), QStringLiteral("%1 / 8").arg(i % 4));
        QCOMPARE(frame.listModel()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(), answered);
    }
}

void ModelsTest::playerRowsFollowTheirServerThroughExpandCollapseAndRefresh()
{
    // One server whose players change between two answers: two players, then three
    // others, then the first two again.
    auto player = [](const char* name, int id, int top, int bottom) {
        peers::FakePlayer p;
        p.name = name;
        p.userId = id;
        p.top = top;
        p.bottom = bottom;
        return p;
    };
    peers::FakeServerConfig first;
    first.game = peers::FakeGame::QuakeWorld;
    first.hostName = "Changing";
    first.maxPlayers = 8;
    first.players = {player("alpha", 1, 1, 2), player("bravo", 2, 3, 4)};
    peers::FakeServerConfig second = first;
    second.players = {player("charlie", 3, 5, 6), player("delta", 4, 7, 8), player("echo", 5, 9, 10)};
    std::atomic<bool> answerSecond{false};
    std::atomic<std::uint16_t> port{0};
    peers::FakeServerConfig running = first;
    running.behaviour.override = [&](const peers::Packet& request) {
        return peers::FakeGameServer::answerFor(answerSecond ? second : first, port, request);
    };
    peers::FakeGameServer server(running);
    QVERIFY(server.start());
    port = server.port();

    FrameFixture f;
    DocumentModel document;
    document.groups.push_back(makeGroup("Group"));
    document.groups.back()->addAddress(server.endpoint().address, server.port(), false, kQuakeWorld);
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QAbstractItemModelTester treeTester(frame.treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QTreeView* tree = frame.treeView();
    const TreeNode& groupNode = *frame.core().tree().findGroupNode(frame.document().groups.front().get());
    QCOMPARE(groupNode.children.size(), std::size_t(1));
    const TreeNode* serverNode = groupNode.children.front().get();

    auto refreshAndWait = [&] {
        QTest::keyClick(tree, Qt::Key_R, Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
        QTest::qWait(50);  // the last queued drain
    };
    // The labels and swatches of the server's rows, as the tree draws them.
    auto playerRows = [&] {
        const QModelIndex serverIndex = frame.treeModel()->indexOf(serverNode);
        tree->viewport()->repaint();
        QStringList rows;
        for (int r = 0; r < frame.treeModel()->rowCount(serverIndex); ++r) {
            const QModelIndex index = frame.treeModel()->index(r, 0, serverIndex);
            rows << index.data().toString() + QLatin1Char('|') +
                        QString::number(index.data(Qt::DecorationRole).value<QIcon>().cacheKey());
        }
        return rows;
    };
    auto look = [](const char* name, int top, int bottom) {
        return QString::fromLatin1(name) + QLatin1Char('|') + QString::number(playerSwatch(top, bottom).cacheKey());
    };
    const QStringList firstLook = {look("alpha", 1, 2), look("bravo", 3, 4)};
    const QStringList secondLook = {look("charlie", 5, 6), look("delta", 7, 8), look("echo", 9, 10)};

    // The group's refresh brings the players under the collapsed server; expanded from
    // the keyboard they show.
    clickIndex(tree, frame.treeModel()->indexOf(&groupNode));
    refreshAndWait();
    clickIndex(tree, frame.treeModel()->indexOf(serverNode));
    QVERIFY(!tree->isExpanded(tree->currentIndex()));
    QTest::keyClick(tree, Qt::Key_Right);
    QVERIFY(tree->isExpanded(tree->currentIndex()));
    QCOMPARE(playerRows(), firstLook);

    // Collapsed, the server's players change; expanded again, the new ones show.
    QTest::keyClick(tree, Qt::Key_Left);
    QVERIFY(!tree->isExpanded(tree->currentIndex()));
    answerSecond = true;
    refreshAndWait();
    QTest::keyClick(tree, Qt::Key_Right);
    QCOMPARE(playerRows(), secondLook);

    // Expanded, they change back: every shown row is told and shows the answer.
    AnnouncedLooks looks(*frame.treeModel(),
                         [&](const QModelIndex& index) { return frame.treeModel()->nodeAt(index); });
    answerSecond = false;
    refreshAndWait();
    QCOMPARE(looks.stale(), QStringList());
    QCOMPARE(playerRows(), firstLook);
    // And to three again: the row that went is made anew.
    answerSecond = true;
    refreshAndWait();
    QCOMPARE(looks.stale(), QStringList());
    QCOMPARE(playerRows(), secondLook);
}

// A server whose player never answers is shown with what came, and the rules pane says
// that the answer is incomplete.
void ModelsTest::incompleteAnswerIsMarkedInTheRulesPane()
{
    peers::FakeServerConfig c;
    c.game = peers::FakeGame::Quake;
    c.hostName = "Half there";
    c.rules = {{"deathmatch", "1"}, {"timelimit", "20"}};
    peers::FakePlayer one, two;
    one.name = "here";
    two.name = "silent";
    c.players = {one, two};
    c.behaviour.silentPlayers = {1};
    peers::FakeGameServer server(c);
    QVERIFY(server.start());
    FrameFixture f;
    DocumentModel document;
    document.groups.push_back(makeGroup("Cut"));
    document.groups.back()->addAddress(server.endpoint().address, server.port(), false, kQuake);
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Cut")));
    QTest::keyClick(frame.treeView(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 20000);
    QTest::qWait(50);
    const CQServer& answered = *frame.document().groups.front()->servers.front();
    QVERIFY(answered.responded);
    QVERIFY(!answered.complete);
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Half there")));
    QAbstractItemModel* rules = frame.rulesView()->model();
    QCOMPARE(rules->rowCount(), 3);
    QCOMPARE(rules->index(0, 0).data().toString(), QStringLiteral("Incomplete answer"));
    QCOMPARE(rules->index(0, 1).data().toString(), QStringLiteral("not every rule and player came"));
    QVERIFY(rules->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    QCOMPARE(rules->index(1, 0).data().toString(), QStringLiteral("deathmatch"));
    QCOMPARE(frame.listModel()->rowCount(), 1);  // the player that answered
    QCOMPARE(listCell(frame, 0, 0), QStringLiteral("here"));
}

QTEST_MAIN(ModelsTest)
#include "models_test.moc"
