// What the window does so that a player's servers are not lost: a rebuild with a failed
// source keeps the servers it did not find again and names the source in a box; a save
// that the file-size limit stops says why and leaves the file as it was; a save over a
// file that another window wrote since asks first.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstring>
#include <set>
#include <sys/resource.h>

#include "browser/doc/rebuild_runner.h"
#include "browser/model/game_kind.h"
#include "browser/net/web_list.h"
#include "tests/browser/ui/frame_fixture.h"
#include "tests/peers/gameservers/fake_game_server.h"
#include "tests/peers/http/local_http_server.h"

using namespace uitest;

namespace {

std::set<std::string> groupNames(const std::string& file)
{
    std::set<std::string> names;
    DocumentLoad load = loadDocumentFile(file);
    for (const auto& g : load.document.groups)
        names.insert(g->name);
    return names;
}

std::set<std::string> addressesOf(const CQServerGroup& group)
{
    std::set<std::string> out;
    for (const auto& s : group.servers)
        out.insert(s->addressLabel(true, false));
    return out;
}

// The text of the next box, answered with the button whose text is given (or Return).
struct BoxAnswer {
    QString caption, text;
    bool seen = false;
};
void answerNextBox(BoxAnswer& answer, const QString& button = {})
{
    whenModal([&answer, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return;
        answer.seen = true;
        answer.caption = box->windowTitle();
        answer.text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (!button.isEmpty() && b->text() == button) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

}  // namespace

class DocumentSafetyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rebuildWithAFailedSourceKeepsServersAndNamesIt();
    void saveStoppedByTheFileSizeLimitSaysWhy();
    void twoWindowsOnOneDocumentAskBeforeOverwriting();
};

void DocumentSafetyTest::rebuildWithAFailedSourceKeepsServersAndNamesIt()
{
    peers::FakeServerConfig c;
    c.hostName = "listed";
    peers::FakeGameServer listed(c);
    QVERIFY(listed.start());
    peers::LocalHttpServer http;
    QVERIFY(http.start());
    const std::string listedText = "127.0.0.1:" + std::to_string(listed.port());
    http.setPage("/servers.html", {200, "<td>" + listedText + "</td>"});
    http.setPage("/gone.html", {204, ""});

    DocumentModel document;
    document.groups.push_back(makeGroup("Farm"));
    CQServerGroup& farm = *document.groups.back();
    farm.rebuildKinds = kindBit(kQuake);
    farm.urlsQuake = {http.url("/gone.html"), http.url("/servers.html")};
    farm.addAddress(platform::ipv4(10, 9, 9, 1), 26000, false, kQuake);
    farm.addAddress(platform::ipv4(10, 9, 9, 2), 26000, false, kQuake);
    FrameFixture f;
    const std::string file = f.save(document);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Farm")));

    BoxAnswer box;
    answerNextBox(box);
    QTest::keyClick(frame.treeView(), Qt::Key_B, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 15000);
    QCOMPARE(box.caption, QString::fromLatin1(kRebuildFailedCaption));
    QVERIFY2(box.text.contains(QString::fromStdString(http.url("/gone.html") + ": " + kNoAddressesText)),
             qPrintable(box.text));
    QVERIFY(box.text.contains(QString::fromLatin1(kRebuildIncompleteStatus)));
    const CQServerGroup& rebuilt = *frame.document().groups.at(0);
    QCOMPARE(addressesOf(rebuilt), (std::set<std::string>{"10.9.9.1:26000", "10.9.9.2:26000", listedText}));
    QTRY_VERIFY_WITH_TIMEOUT(frame.core().refreshIdle(), 15000);
    // The tree shows all three under the group, the answered one by its name.
    const QModelIndex group = findTreeRow(*frame.treeModel(), QStringLiteral("Farm"));
    QCOMPARE(frame.treeModel()->rowCount(group), 3);
    QVERIFY(findTreeRow(*frame.treeModel(), QStringLiteral("listed")).isValid());
}

void DocumentSafetyTest::saveStoppedByTheFileSizeLimitSaysWhy()
{
    std::signal(SIGXFSZ, SIG_IGN);  // as pellix.exe's main does
    DocumentModel document;
    document.groups.push_back(makeGroup("Big"));
    for (int i = 0; i < 400; ++i)
        document.groups.back()->addAddress(platform::ipv4(10, 1, i / 250, i % 250 + 1), 26000, false, kQuake);
    FrameFixture f;
    const std::string file = f.save(document);
    const QByteArray before = [&] {
        QFile in(QString::fromStdString(file));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }();
    QVERIFY(before.size() > 4096);
    CMainFrame frame(f.state, *f.registry);
    QVERIFY(frame.openDocument(file));
    QVERIFY(showFrame(frame));
    QVERIFY(clickTreeLabel(frame, QStringLiteral("Big")));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    BoxAnswer box;
    answerNextBox(box);
    QTest::keyClick(frame.treeView(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(box.seen, 5000);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);

    QVERIFY2(box.text.startsWith(QString::fromLatin1(kFailedToSaveDocument)), qPrintable(box.text));
    QVERIFY2(box.text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(box.text));
    QFile after(QString::fromStdString(file));
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
    // No temporary file beside the document.
    const QStringList left = QDir(f.dir.path()).entryList({QStringLiteral(".test.plx*")}, QDir::Files | QDir::Hidden);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
}

void DocumentSafetyTest::twoWindowsOnOneDocumentAskBeforeOverwriting()
{
    DocumentModel document;
    document.groups.push_back(makeGroup("Keep"));
    document.groups.push_back(makeGroup("Gone"));
    FrameFixture f;
    const std::string file = f.save(document);
    CMainFrame first(f.state, *f.registry);
    CMainFrame second(f.state, *f.registry);
    QVERIFY(first.openDocument(file));
    QVERIFY(second.openDocument(file));

    // The first window deletes a group and saves.
    QVERIFY(showFrame(first));
    QVERIFY(clickTreeLabel(first, QStringLiteral("Gone")));
    QTest::keyClick(first.treeView(), Qt::Key_Delete);
    QVERIFY(!findTreeRow(*first.treeModel(), QStringLiteral("Gone")).isValid());
    QTest::keyClick(first.treeView(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(groupNames(file), std::set<std::string>{"Keep"});

    // The second, opened before that save, asks; keeping the other version writes nothing.
    QVERIFY(showFrame(second));
    QVERIFY(clickTreeLabel(second, QStringLiteral("Keep")));
    BoxAnswer keep;
    answerNextBox(keep, QStringLiteral("&Keep Other, Cancel"));
    QTest::keyClick(second.treeView(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(keep.seen, 5000);
    QVERIFY2(keep.text.contains(QStringLiteral("was changed by another program or window")), qPrintable(keep.text));
    QCOMPARE(groupNames(file), std::set<std::string>{"Keep"});

    // Asked again, the player chooses to overwrite: the second window's list is written.
    BoxAnswer overwrite;
    answerNextBox(overwrite, QStringLiteral("&Overwrite"));
    QVERIFY(showFrame(second));  // active again once the box has gone
    QTest::keyClick(second.treeView(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(overwrite.seen, 5000);
    QCOMPARE(groupNames(file), (std::set<std::string>{"Keep", "Gone"}));

    // A save of the window that wrote last does not ask; the first window's now does.
    BoxAnswer none;
    answerNextBox(none, QStringLiteral("&Keep Other, Cancel"));
    QVERIFY(showFrame(second));
    const QDateTime written = QFileInfo(QString::fromStdString(file)).lastModified();
    QTest::qWait(20);
    QTest::keyClick(second.treeView(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(QFileInfo(QString::fromStdString(file)).lastModified() != written);
    QTest::qWait(200);
    QVERIFY(!none.seen);
    QVERIFY(showFrame(first));
    QVERIFY(clickTreeLabel(first, QStringLiteral("Keep")));
    QTest::keyClick(first.treeView(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(none.seen, 5000);
    QCOMPARE(groupNames(file), (std::set<std::string>{"Keep", "Gone"}));
}

QTEST_MAIN(DocumentSafetyTest)
#include "document_safety_test.moc"
