// The worker window's lists: the file lists (folder and ";"-separated patterns, file
// names in name order, hidden files included, folders left out; the two are independent
// and File1 is the one the routines' listings go through), the folder list and the text
// lists (List1 the demo queue).
#include "launcher/ui/worker_bee.h"

#include "launcher/core/file_listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace ost;

namespace {

void Put(const QTemporaryDir& dir, const char* name)
{
    QFile file(dir.filePath(QString::fromLatin1(name)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QStringList List(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

std::vector<std::string> Names(const QStringList& list)
{
    std::vector<std::string> names;
    for (const QString& name : list)
        names.push_back(name.toStdString());
    return names;
}

}  // namespace

class WorkerBeeTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        for (const char* name : {"quake03.tga", "quake00.pcx", "Quake01.PCX", "quake02.tga", "quake1.pcx",
                                 "quake100.pcx", "quake04.jpg", ".quake05.pcx", "b.dem", ".a.dem", "C.DEM"})
            Put(dir_, name);
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("quake09.pcx")));
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("z.dem")));
    }

    void file1ListsEveryPatternInNameOrder_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("pictures of both kinds") << QStringLiteral("quake??.pcx;quake??.tga")
                                                << List({"quake00.pcx", "Quake01.PCX", "quake02.tga", "quake03.tga"});
        QTest::newRow("kinds in the other order") << QStringLiteral("quake??.tga;quake??.pcx")
                                                  << List({"quake00.pcx", "Quake01.PCX", "quake02.tga", "quake03.tga"});
        QTest::newRow("hidden files too") << QStringLiteral("*.dem") << List({".a.dem", "b.dem", "C.DEM"});
        QTest::newRow("one pattern") << QStringLiteral("quake?.pcx") << List({"quake1.pcx"});
        QTest::newRow("nothing matches") << QStringLiteral("*.bsp") << List({});
    }

    void file1ListsEveryPatternInNameOrder()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        WorkerBee worker;
        worker.File1.SetPath(dir_.path().toStdString());
        worker.File1.SetPattern(pattern.toStdString());
        worker.File1.Refresh();
        QCOMPARE(worker.File1.Names(), Names(expected));
    }

    // A refresh reads the folder again; File2 keeps its own folder and patterns.
    void refreshSeesChangesAndListsAreIndependent()
    {
        QTemporaryDir other;
        QVERIFY(other.isValid());
        WorkerBee worker;
        worker.File1.SetPath(other.path().toStdString());
        worker.File1.SetPattern("quake??.pcx;quake??.tga");
        worker.File2.SetPath(dir_.path().toStdString());
        worker.File2.SetPattern("*.dem");
        worker.File1.Refresh();
        worker.File2.Refresh();
        QVERIFY(worker.File1.Names().empty());
        Put(other, "quake07.tga");
        Put(other, "quake06.pcx");
        QVERIFY(worker.File1.Names().empty());
        worker.File1.Refresh();
        QCOMPARE(worker.File1.Names(), Names(List({"quake06.pcx", "quake07.tga"})));
        QCOMPARE(worker.File2.Names(), Names(List({".a.dem", "b.dem", "C.DEM"})));

        // A folder that is gone lists nothing instead of keeping the old names.
        worker.File1.SetPath((other.path() + QStringLiteral("/missing")).toStdString());
        worker.File1.Refresh();
        QVERIFY(worker.File1.Names().empty());
    }

    // While the window is loaded the routines' listings go through File1; a folder that
    // cannot be read is told apart from an empty one, as in a direct listing.
    void routinesListThroughFile1WhileLoaded()
    {
        const std::string folder = dir_.path().toStdString();
        const std::vector<std::string> shots =
            Names(List({"quake00.pcx", "Quake01.PCX", "quake02.tga", "quake03.tga"}));
        {
            WorkerBee worker;
            QCOMPARE(ListFiles(folder, "quake??.pcx;quake??.tga"), std::optional(shots));
            QCOMPARE(worker.File1.Path(), folder);
            QCOMPARE(worker.File1.Pattern(), std::string("quake??.pcx;quake??.tga"));
            QCOMPARE(worker.File1.Names(), shots);
            QCOMPARE(ListFiles(folder + "/missing", "*.dem"), std::nullopt);
            QCOMPARE(worker.File1.Path(), folder + "/missing");
            QVERIFY(worker.File1.Names().empty());
            QCOMPARE(ListFiles(folder, "*.bsp"), std::optional(std::vector<std::string>{}));

            // Another thread lists the same way without touching File1.
            std::optional<std::vector<std::string>> elsewhere;
            std::thread([&] { elsewhere = ListFiles(folder, "quake??.pcx;quake??.tga"); }).join();
            QCOMPARE(elsewhere, std::optional(shots));
            QCOMPARE(worker.File1.Pattern(), std::string("*.bsp"));
        }
        // Without the window the same listing is made directly.
        QCOMPARE(ListFiles(folder, "quake??.pcx;quake??.tga"), std::optional(shots));
        QCOMPARE(ListFiles(folder + "/missing", "*.dem"), std::nullopt);
    }

    void dir1ListsFoldersOnlyInNameOrder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const char* name : {"maps", ".hidden", "Id1", "b"})
            QVERIFY(QDir(root.path()).mkdir(QString::fromLatin1(name)));
        Put(root, "a.txt");
        Put(root, ".c");
        WorkerBee worker;
        worker.Dir1.SetPath(root.path().toStdString());
        QVERIFY(worker.Dir1.Refresh());
        QCOMPARE(worker.Dir1.Names(), Names(List({".hidden", "b", "Id1", "maps"})));
        worker.Dir1.SetPath((root.path() + QStringLiteral("/gone")).toStdString());
        QVERIFY(!worker.Dir1.Refresh());
        QVERIFY(worker.Dir1.Names().empty());
    }

    // List1 is the demo queue while the window is loaded; the spare lists keep their
    // entries in the order given.
    void list1IsTheDemoQueueAndListsKeepTheirOrder()
    {
        QCOMPARE(SuppliedDemoQueue(), nullptr);
        {
            WorkerBee worker;
            QCOMPARE(SuppliedDemoQueue(), &worker.List1);
            for (const char* item : {"zeta", "alpha", "Mid", "alpha"})
                worker.List2.AddItem(item);
            worker.List2.RemoveItem(1);
            worker.List2.RemoveItem(9);  // past the end: nothing changes
            QCOMPARE(worker.List2.Items(), Names(List({"zeta", "Mid", "alpha"})));
            QCOMPARE(worker.List2.ListCount(), std::size_t{3});
            QVERIFY(worker.List2.HoldsIgnoringCase("MID"));
            QVERIFY(!worker.List2.HoldsIgnoringCase("mi"));
            QVERIFY(worker.List3.Items().empty());
        }
        QCOMPARE(SuppliedDemoQueue(), nullptr);
    }

    void loadedWhileTheWindowLives()
    {
        QVERIFY(!WorkerBee::AmLoaded());
        {
            WorkerBee worker;
            QVERIFY(WorkerBee::AmLoaded());
            QCOMPARE(WorkerBee::Loaded(), &worker);
        }
        QVERIFY(!WorkerBee::AmLoaded());
        QCOMPARE(WorkerBee::Loaded(), nullptr);
    }
};

QTEST_MAIN(WorkerBeeTest)
#include "worker_bee_test.moc"
