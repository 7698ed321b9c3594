// The worker window's file lists: folder and ";"-separated patterns, file names in name
// order, hidden files included, folders left out; the two lists are independent.
#include "launcher/ui/worker_bee.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
