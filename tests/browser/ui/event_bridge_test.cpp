// The event bridge: events posted from many threads are all drained on the interface
// thread, a drain never runs inside another (a box's nested loop), and a window closed
// in the middle of a refresh stops its threads before the bridge goes.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

#include "browser/doc/refresh_events.h"
#include "browser/ui/event_bridge.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/gameservers/fake_game_server.h"

using namespace uitest;

class EventBridgeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPostFromEveryThreadIsDrained();
    void aNestedLoopDoesNotReenterTheDrain();
    void windowClosedDuringARefresh();
};

void EventBridgeTest::everyPostFromEveryThreadIsDrained()
{
    RefreshEventQueue queue;
    int handled = 0;
    bool offThread = false;
    EventBridge bridge([&](std::chrono::milliseconds) {
        offThread = offThread || QThread::currentThread() != qApp->thread();
        auto events = queue.takeAll();
        handled += static_cast<int>(events.size());
        return false;
    });
    bridge.attach(queue);
    constexpr int kThreads = 4;
    constexpr int kPosts = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i)
                queue.postTimerTick();
        });
    for (auto& t : threads)
        t.join();
    QTRY_COMPARE_WITH_TIMEOUT(handled, kThreads * kPosts, 10000);
    QVERIFY(!offThread);
    bridge.detach();
}

void EventBridgeTest::aNestedLoopDoesNotReenterTheDrain()
{
    RefreshEventQueue queue;
    int depth = 0;
    int deepest = 0;
    int handled = 0;
    bool nested = false;
    std::thread poster;
    EventBridge bridge([&](std::chrono::milliseconds) {
        ++depth;
        deepest = std::max(deepest, depth);
        handled += static_cast<int>(queue.takeAll().size());
        if (!nested) {
            // As a message box does: a loop of its own while more events arrive.
            nested = true;
            poster = std::thread([&] {
                for (int i = 0; i < 50; ++i)
                    queue.postTimerTick();
            });
            QEventLoop loop;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
        return false;
    });
    bridge.attach(queue);
    queue.postTimerTick();
    QTRY_COMPARE_WITH_TIMEOUT(handled, 51, 10000);
    QCOMPARE(deepest, 1);
    poster.join();
    bridge.detach();
}

void EventBridgeTest::windowClosedDuringARefresh()
{
    std::vector<std::unique_ptr<peers::FakeGameServer>> servers;
    DocumentModel document;
    document.groups.push_back(makeGroup("Slow"));
    for (int i = 0; i < 12; ++i) {
        peers::FakeServerConfig c;
        c.game = peers::FakeGame::QuakeWorld;
        c.hostName = "Slow " + std::to_string(i);
        c.behaviour.delayMs = 150;
        servers.push_back(std::make_unique<peers::FakeGameServer>(c));
        QVERIFY(servers.back()->start());
        document.groups.back()->addAddress(servers.back()->endpoint().address, servers.back()->port(), false,
                                           kQuakeWorld);
    }
    FrameFixture f;
    const std::string file = f.save(document);
    auto frame = std::make_unique<CMainFrame>(f.state, *f.registry);
    QVERIFY(frame->openDocument(file));
    QVERIFY(showFrame(*frame));
    QVERIFY(clickTreeLabel(*frame, QStringLiteral("Slow")));
    QTest::keyClick(frame->treeView(), Qt::Key_R, Qt::AltModifier);
    QTest::qWait(60);
    QVERIFY(!frame->core().refreshIdle());
    QVERIFY(frame->close());
    frame.reset();     // workers, then the bridge
    QTest::qWait(50);  // a queued drain of the gone window must not run
}

QTEST_MAIN(EventBridgeTest)
#include "event_bridge_test.moc"
