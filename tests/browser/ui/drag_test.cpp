// Servers travel between two browser windows: dragged from the tree or the list of one
// window and dropped on a group of the other (the drop events the platform would send),
// or cut in one and pasted in the other. A move takes them out of the first window's
// document, a copy leaves them there.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include "tests/browser/ui/frame_fixture.h"

using namespace uitest;

namespace {

std::unique_ptr<CQServer> namedServer(std::uint16_t port, int kind, const char* name)
{
    auto server = std::make_unique<CQServer>(platform::ipv4(127, 0, 0, 1), port, kind);
    server->name = name;
    return server;
}

// A window over its own document with one group of the named servers.
struct Window {
    FrameFixture f;
    std::unique_ptr<CMainFrame> frame;

    bool open(const char* group, std::vector<std::unique_ptr<CQServer>> servers)
    {
        DocumentModel document;
        document.groups.push_back(makeGroup(group));
        for (auto& server : servers)
            document.groups.back()->addServer(std::move(server), false);
        const std::string file = f.save(document);
        frame = std::make_unique<CMainFrame>(f.state, *f.registry);
        return frame->openDocument(file) && showFrame(*frame);
    }
    std::vector<std::string> serverNames() const
    {
        std::vector<std::string> names;
        for (const auto& group : frame->document().groups)
            for (const auto& server : group->servers)
                names.push_back(server->name);
        return names;
    }
    bool shows(const char* label) const
    {
        return findTreeRow(*frame->treeModel(), QString::fromLatin1(label)).isValid();
    }
};

// What the platform's drag loop does when the pointer lets go over a node of another
// window's tree: enter, move and drop events there, the proposed action chosen by the
// keys held (Shift moves). Returns the action the target took.
Qt::DropAction dropOnNode(QTreeView* target, const QModelIndex& node, QDrag& drag, Qt::DropActions supported,
                          Qt::KeyboardModifiers keys)
{
    QWidget* viewport = target->viewport();
    const QPointF pos = target->visualRect(node).center();
    QDragEnterEvent enter(pos.toPoint(), supported, drag.mimeData(), Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDragMoveEvent move(pos.toPoint(), supported, drag.mimeData(), Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &move);
    if (!move.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(pos, supported, drag.mimeData(), Qt::LeftButton, keys);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// Press on the row and pull it further than the drag distance: the view starts a drag.
void pull(QTreeView* view, const QModelIndex& index)
{
    const QPoint start = view->visualRect(index).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    // The first move makes the view ready to drag, the next one far enough starts it.
    QTest::mouseMove(view->viewport(), start + QPoint(2, 1));
    QTest::mouseMove(view->viewport(), start + QPoint(QApplication::startDragDistance() + 10, 4));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {},
                        start + QPoint(QApplication::startDragDistance() + 10, 4));
}

}  // namespace

class DragTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dragIntoAnotherWindow_data();
    void dragIntoAnotherWindow();
    void cutInOneWindowPasteInTheOther();
};

void DragTest::dragIntoAnotherWindow_data()
{
    QTest::addColumn<bool>("fromList");
    QTest::addColumn<bool>("move");
    QTest::addColumn<QStringList>("dragged");
    QTest::newRow("tree node, move") << false << true << QStringList{QStringLiteral("Alpha")};
    QTest::newRow("tree node, copy") << false << false << QStringList{QStringLiteral("Alpha")};
    QTest::newRow("two list rows, move") << true << true
                                         << QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
    QTest::newRow("two list rows, copy") << true << false
                                         << QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")};
}

void DragTest::dragIntoAnotherWindow()
{
    QFETCH(bool, fromList);
    QFETCH(bool, move);
    QFETCH(QStringList, dragged);
    std::vector<std::unique_ptr<CQServer>> sourceServers;
    sourceServers.push_back(namedServer(27500, kQuakeWorld, "Alpha"));
    sourceServers.push_back(namedServer(26000, kQuake, "Beta"));
    sourceServers.push_back(namedServer(26001, kQuake, "Kept"));
    Window source;
    QVERIFY(source.open("Source", std::move(sourceServers)));
    std::vector<std::unique_ptr<CQServer>> targetServers;
    targetServers.push_back(namedServer(26002, kQuake, "Gamma"));
    Window target;
    QVERIFY(target.open("Target", std::move(targetServers)));

    Qt::DropAction taken = Qt::IgnoreAction;
    int drags = 0;
    source.frame->setDragRunner([&](QDrag& drag, Qt::DropActions supported, Qt::DropAction) {
        ++drags;
        QTreeView* tree = target.frame->treeView();
        taken = dropOnNode(tree, findTreeRow(*target.frame->treeModel(), QStringLiteral("Target")), drag, supported,
                           move ? Qt::ShiftModifier : Qt::NoModifier);
        return taken;
    });

    source.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(source.frame.get()));
    if (fromList) {
        QVERIFY(clickTreeLabel(*source.frame, QStringLiteral("Source")));
        QTreeView* list = source.frame->listView();
        bool first = true;
        QModelIndex last;
        for (const QString& name : dragged)
            for (int row = 0; row < source.frame->listModel()->rowCount(); ++row)
                if (listCell(*source.frame, row, 0) == name) {
                    last = source.frame->listModel()->index(row, 0);
                    clickIndex(list, last, first ? Qt::NoModifier : Qt::ControlModifier);
                    first = false;
                }
        QCOMPARE(list->selectionModel()->selectedRows().size(), dragged.size());
        pull(list, last);
    } else {
        QVERIFY(clickTreeLabel(*source.frame, QStringLiteral("Alpha")));
        pull(source.frame->treeView(), source.frame->treeView()->currentIndex());
    }
    QCOMPARE(drags, 1);
    QCOMPARE(taken, move ? Qt::MoveAction : Qt::CopyAction);

    // The other window's group holds the dragged servers, with tree nodes.
    std::vector<std::string> expectedTarget{"Gamma"};
    for (const QString& name : dragged) {
        expectedTarget.push_back(name.toStdString());
        QVERIFY(target.shows(qPrintable(name)));
    }
    std::vector<std::string> targetNames = target.serverNames();
    std::sort(targetNames.begin(), targetNames.end());
    std::sort(expectedTarget.begin(), expectedTarget.end());
    QCOMPARE(targetNames, expectedTarget);
    QVERIFY(target.frame->modified());

    // A move took them out of the first window; a copy left them.
    std::vector<std::string> expectedSource{"Kept"};
    for (const char* name : {"Alpha", "Beta"})
        if (!move || !dragged.contains(QString::fromLatin1(name)))
            expectedSource.push_back(name);
    std::vector<std::string> sourceNames = source.serverNames();
    std::sort(sourceNames.begin(), sourceNames.end());
    std::sort(expectedSource.begin(), expectedSource.end());
    QCOMPARE(sourceNames, expectedSource);
    for (const QString& name : dragged)
        QCOMPARE(source.shows(qPrintable(name)), !move);
    QCOMPARE(source.frame->modified(), move);
}

void DragTest::cutInOneWindowPasteInTheOther()
{
    std::vector<std::unique_ptr<CQServer>> sourceServers;
    sourceServers.push_back(namedServer(27500, kQuakeWorld, "Alpha"));
    Window source;
    QVERIFY(source.open("Source", std::move(sourceServers)));
    Window target;
    QVERIFY(target.open("Target", {}));

    source.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(source.frame.get()));
    QVERIFY(clickTreeLabel(*source.frame, QStringLiteral("Alpha")));
    QTest::keyClick(source.frame->treeView(), Qt::Key_X, Qt::ControlModifier);
    QVERIFY(source.serverNames().empty());
    QVERIFY(!source.shows("Alpha"));

    target.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(target.frame.get()));
    QVERIFY(clickTreeLabel(*target.frame, QStringLiteral("Target")));
    QTest::keyClick(target.frame->treeView(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(target.serverNames(), std::vector<std::string>{"Alpha"});
    QVERIFY(target.shows("Alpha"));
    QVERIFY(target.frame->modified());
}

QTEST_MAIN(DragTest)
#include "drag_test.moc"
