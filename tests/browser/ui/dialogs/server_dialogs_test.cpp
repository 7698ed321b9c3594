// The Insert Server dialog and the server properties sheet driven through their
// controls: default ports per game, the two refusals, name lookups off the interface
// thread, Visit URL's enable rule and opener, Get DNS, and the preferences page.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <thread>

#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/insert_server_dialog.h"
#include "browser/ui/dialogs/server_properties_sheet.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"

using namespace pellix;
using namespace pellix::dialogs;

using namespace dialog_driving;

namespace {

// Answers the next message box with its default button, noting caption and text.
struct MessageBoxWatch {
    // These hold the last box seen. seen counts the boxes, so a test can check that exactly one
    // came up.
    QString caption, text;
    int seen = 0;
    // A modal box runs its own event loop, and the test code that opened it does not continue
    // until the box closes. The timer fires inside that loop and closes the box.
    QTimer timer;
    MessageBoxWatch()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Only message boxes are answered. Any other modal widget is left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                caption = box->windowTitle();
                text = box->text();
                ++seen;
                box->accept();
            }
        });
        timer.start();
    }
};

// Home puts the combo on its first item, then Down steps until the name matches. The loop stops
// after count() presses, so a name that is not there leaves the combo on the last item.
void chooseGame(QComboBox* combo, const QString& name)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != name; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

// The order of the rules matters: visitUrlButton clicks rows by index, with 0 the hostname, 1 the
// url, 2 the admin, 3 the version, 4 the web name and 5 the other scheme.
ServerSnapshot sampleServer()
{
    ServerSnapshot s;
    s.name = "Tarn Hollow DM";
    s.ip = ipFromOctets(127, 0, 0, 1);
    s.port = 27500;
    s.map = "dm3";
    // Players and maxPlayers together make the "5 out of 16" label.
    s.players = 5;
    s.maxPlayers = 16;
    s.kind = kQuakeWorld;
    s.rules = {{"hostname", "Tarn Hollow DM"}, {"url", "http://www.example.com/quake"},
               {"admin", "ops@example.com"},   {"*version", "QWSV 2.40"},
               {"web", "www.example.org"},     {"other", "ftp://files.example.com"}};
    return s;
}

}  // namespace

class ServerDialogsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void insertServerPortsPerGame();
    void insertServerDottedAndRefusals();
    void insertServerResolvesOffTheInterfaceThread();
    void visitUrlTargets_data();
    void visitUrlTargets();
    void visitUrlButton();
    void getDns();
    void pellixSettingsPage();
};

// The port field follows the game choice: 26000 for Quake, 27910 for Quake II and 27500 for
// QuakeWorld.
void ServerDialogsTest::insertServerPortsPerGame()
{
    InsertServerDialog dialog;
    dialog.show();
    auto* port = child<QLineEdit>(&dialog, "edit1017");
    auto* type = child<QComboBox>(&dialog, "combo1244");
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Insert Server"));
    QCOMPARE(port->text(), QStringLiteral("26000"));
    QCOMPARE(type->currentText(), QStringLiteral("Quake"));
    chooseGame(type, QStringLiteral("Quake II"));
    QCOMPARE(port->text(), QStringLiteral("27910"));
    chooseGame(type, QStringLiteral("QuakeWorld"));
    QCOMPARE(port->text(), QStringLiteral("27500"));
}

void ServerDialogsTest::insertServerDottedAndRefusals()
{
    {
        InsertServerDialog dialog;
        dialog.show();
        // A dotted address is taken as it is. The ip must equal the octets, and the port follows
        // the game chosen afterwards.
        typeInto(child<QLineEdit>(&dialog, "edit1000"), QStringLiteral("10.1.2.3"));
        chooseGame(child<QComboBox>(&dialog, "combo1244"), QStringLiteral("Quake II"));
        clickButton(dialog, QDialogButtonBox::Ok);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.server().ip, ipFromOctets(10, 1, 2, 3));
        QCOMPARE(dialog.server().port, std::uint16_t(27910));
        QCOMPARE(dialog.server().kind, int(kQuake2));
    }
    // Port 0 is refused with its message; the dialog stays.
    InsertServerDialog dialog;
    dialog.show();
    typeInto(child<QLineEdit>(&dialog, "edit1000"), QStringLiteral("10.1.2.3"));
    typeInto(child<QLineEdit>(&dialog, "edit1017"), QStringLiteral("0"));
    // The watch must be running before the click, because the refusal box waits for an answer and
    // the click would not return until it got one.
    MessageBoxWatch watch;
    clickButton(dialog, QDialogButtonBox::Ok);
    QCOMPARE(watch.seen, 1);
    QCOMPARE(watch.caption, QStringLiteral("Address Error"));
    QCOMPARE(watch.text, QStringLiteral("The port must be non-zero."));
    // A refusal leaves the dialog open so the entry can be corrected.
    QVERIFY(dialog.isVisible());
}

void ServerDialogsTest::insertServerResolvesOffTheInterfaceThread()
{
    // Recorded so the resolver can tell whether it was called from a different thread.
    const std::thread::id interfaceThread = std::this_thread::get_id();
    std::atomic<bool> offThread{false};
    std::atomic<bool> release{false};
    // The resolver notes whether it runs off the test's thread, then waits up to 500 x 2 ms = 1 s
    // for release. That gap lets the test check the dialog in the middle of a lookup. Only
    // "quake.example" resolves.
    auto resolver = [&](const std::string& name) -> std::optional<std::uint32_t> {
        offThread = std::this_thread::get_id() != interfaceThread;
        for (int i = 0; i < 500 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (name == "quake.example")
            return ipFromOctets(10, 9, 8, 7);
        return std::nullopt;
    };
    {
        InsertServerDialog dialog(nullptr, resolver);
        dialog.show();
        typeInto(child<QLineEdit>(&dialog, "edit1000"), QStringLiteral("nowhere.example"));
        MessageBoxWatch watch;
        clickButton(dialog, QDialogButtonBox::Ok);
        // The interface keeps running while the lookup waits.
        QVERIFY(dialog.resolving());
        QVERIFY(!dialog.findChild<QDialogButtonBox*>()->isEnabled());
        release = true;
        // QTRY_COMPARE keeps the event loop turning until the lookup's answer arrives and the
        // failure box is shown and answered.
        QTRY_COMPARE(watch.seen, 1);
        QCOMPARE(watch.text, QStringLiteral("The DNS name you entered could not be resolved."));
        QVERIFY(dialog.isVisible());
        QVERIFY(offThread);

        // Cleared again so that the second lookup also waits.
        release = false;
        typeInto(child<QLineEdit>(&dialog, "edit1000"), QStringLiteral("quake.example"));
        clickButton(dialog, QDialogButtonBox::Ok);
        release = true;
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.server().ip, ipFromOctets(10, 9, 8, 7));
        // No game was chosen, so the port is Quake's 26000. The typed name is kept as hostName
        // beside the resolved ip.
        QCOMPARE(dialog.server().port, std::uint16_t(26000));
        QCOMPARE(dialog.server().hostName, std::string("quake.example"));
    }
    // Closed while the lookup runs: the late answer finds nothing to touch.
    release = false;
    {
        InsertServerDialog dialog(nullptr, resolver);
        dialog.show();
        typeInto(child<QLineEdit>(&dialog, "edit1000"), QStringLiteral("quake.example"));
        clickButton(dialog, QDialogButtonBox::Ok);
        QVERIFY(dialog.resolving());
    }
    release = true;
    // The 50 ms lets the resolver notice release and return, so any late answer is delivered
    // before the check.
    QTest::qWait(50);
    // The busy cursor set for the lookup must be gone even though the dialog that set it no longer
    // exists.
    QVERIFY(!QApplication::overrideCursor());
}

void ServerDialogsTest::visitUrlTargets_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("target");  // empty: Visit URL disabled
    QTest::newRow("http") << QStringLiteral("http://www.example.com/q") << QStringLiteral("http://www.example.com/q");
    QTest::newRow("https any case") << QStringLiteral("HTTPS://example.com") << QStringLiteral("HTTPS://example.com");
    QTest::newRow("bare name") << QStringLiteral("www.example.org") << QStringLiteral("http://www.example.org");
    QTest::newRow("at-sign") << QStringLiteral("ops@example.com") << QString();
    QTest::newRow("at-sign in http") << QStringLiteral("http://user@example.com") << QString();
    QTest::newRow("no dot") << QStringLiteral("localhost") << QString();
    QTest::newRow("other scheme") << QStringLiteral("file:///etc/passwd.txt") << QString();
    QTest::newRow("ftp") << QStringLiteral("ftp://files.example.com") << QString();
    QTest::newRow("option-like") << QStringLiteral("--help.x") << QString();
    QTest::newRow("space") << QStringLiteral("www.example.com x") << QString();
    QTest::newRow("version") << QStringLiteral("QWSV 2.40") << QString();
}

void ServerDialogsTest::visitUrlTargets()
{
    QFETCH(QString, value);
    QFETCH(QString, target);
    // An empty optional is turned into an empty QString so it matches the rows that expect Visit
    // URL to be disabled.
    const auto got = visitUrlTarget(value.toStdString());
    QCOMPARE(got ? QString::fromStdString(*got) : QString(), target);
}

void ServerDialogsTest::visitUrlButton()
{
    std::vector<std::string> opened;
    ServerPropertiesSheet::Hooks hooks;
    // The hook records URLs instead of opening them.
    hooks.openUrl = [&](const std::string& url) { opened.push_back(url); };
    // The empty prefs and game list are enough here, because only the first page is used.
    ServerPropertiesSheet sheet(sampleServer(), {}, {}, hooks);
    sheet.show();
    QCOMPARE(sheet.windowTitle(), QStringLiteral("Tarn Hollow DM Properties"));
    QWidget* page = sheet.tabs()->widget(0);
    auto* rules = child<QTreeWidget>(page, "list1008");
    auto* visit = child<QPushButton>(page, "button1180");
    QCOMPARE(child<QLabel>(page, "static1182")->text(), QStringLiteral("127.0.0.1:27500"));
    QCOMPARE(child<QLabel>(page, "static1074")->text(), QStringLiteral("5 out of 16"));
    QCOMPARE(rules->currentItem(), rules->topLevelItem(0));  // the first row is selected
    QVERIFY(!visit->isEnabled());                            // "Tarn Hollow DM": no dot

    // Rows are items, not widgets, so the click goes to the viewport at the centre of the row's
    // rectangle.
    auto clickRow = [&](int row) {
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, {},
                          rules->visualItemRect(rules->topLevelItem(row)).center());
    };
    clickRow(2);  // ops@example.com
    QVERIFY(!visit->isEnabled());
    clickRow(5);  // ftp
    QVERIFY(!visit->isEnabled());
    // Row 1 is the http url, the only one of those clicked that enables Visit URL.
    clickRow(1);
    QVERIFY(visit->isEnabled());
    QTest::mouseClick(visit, Qt::LeftButton);
    QCOMPARE(opened, (std::vector<std::string>{"http://www.example.com/quake"}));
    // A double-click on a row opens it too; on a refused row it does nothing.
    auto doubleClickRow = [&](int row) {
        const QPoint at = rules->visualItemRect(rules->topLevelItem(row)).center();
        QTest::mouseClick(rules->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(rules->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClickRow(4);
    doubleClickRow(2);
    QCOMPARE(opened, (std::vector<std::string>{"http://www.example.com/quake", "http://www.example.org"}));
}

void ServerDialogsTest::getDns()
{
    // The system's reverse lookup of the loopback address (the hosts file).
    {
        ServerPropertiesSheet sheet(sampleServer(), {}, {}, {});
        sheet.show();
        QWidget* page = sheet.tabs()->widget(0);
        QTest::mouseClick(child<QPushButton>(page, "button1217"), Qt::LeftButton);
        // The lookup finishes later, so the test waits until the label is filled and then checks
        // it is not the failure text.
        QTRY_VERIFY(!child<QLabel>(page, "static1184")->text().isEmpty());
        QVERIFY(child<QLabel>(page, "static1184")->text() != QString::fromLatin1(kCouldNotResolveName));
        // The busy cursor is removed once the answer is shown.
        QVERIFY(!QApplication::overrideCursor());
    }
    ServerPropertiesSheet::Hooks hooks;
    // A lookup that always fails, so the failure text is certain.
    hooks.reverseLookup = [](std::uint32_t) -> std::optional<std::string> { return std::nullopt; };
    ServerPropertiesSheet sheet(sampleServer(), {}, {}, hooks);
    sheet.show();
    QWidget* page = sheet.tabs()->widget(0);
    QTest::mouseClick(child<QPushButton>(page, "button1217"), Qt::LeftButton);
    QTRY_COMPARE(child<QLabel>(page, "static1184")->text(), QStringLiteral("Could not resolve name."));
}

void ServerDialogsTest::pellixSettingsPage()
{
    ServerPrefs prefs;
    prefs.game = "ctf";
    prefs.postCommands = "say hi";
    prefs.playerPassword = "secret";
    std::vector<ServerPrefs> saved;
    ServerPropertiesSheet::Hooks hooks;
    hooks.savePrefs = [&](const ServerPrefs& p) { saved.push_back(p); };
    {
        ServerPropertiesSheet sheet(sampleServer(), prefs, {"ctf", "fortress", "id1"}, hooks);
        sheet.show();
        QTabBar* bar = sheet.tabs()->tabBar();
        // The second tab is reached by clicking the tab bar, as a user would.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QWidget* page = sheet.tabs()->currentWidget();
        auto* game = child<QComboBox>(page, "combo1208");
        auto* player = child<QLineEdit>(page, "edit1109");
        auto* observer = child<QLineEdit>(page, "edit1110");
        QPushButton* apply = sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
        QCOMPARE(game->count(), 3);
        QCOMPARE(game->currentText(), QStringLiteral("ctf"));
        // Both password fields hide their text, and the stored player password must not appear in
        // the displayed text.
        QCOMPARE(player->echoMode(), QLineEdit::Password);
        QCOMPARE(observer->echoMode(), QLineEdit::Password);
        QVERIFY(!player->displayText().contains(QStringLiteral("secret")));
        // Apply stays off until something on the page changes.
        QVERIFY(!apply->isEnabled());
        typeInto(observer, QStringLiteral("watch"));
        QVERIFY(apply->isEnabled());
        // Apply hands the whole prefs to savePrefs once, with the unchanged player password kept,
        // and turns itself off again.
        QTest::mouseClick(apply, Qt::LeftButton);
        QCOMPARE(saved.size(), std::size_t(1));
        QCOMPARE(saved[0].observerPassword, std::string("watch"));
        QCOMPARE(saved[0].playerPassword, std::string("secret"));
        QVERIFY(!apply->isEnabled());
        // Cancel hands nothing more.
        typeInto(child<QPlainTextEdit>(page, "edit1107"), QStringLiteral("say bye"));
        clickButton(sheet, QDialogButtonBox::Cancel);
        QCOMPARE(saved.size(), std::size_t(1));
    }
    // With an empty game list the combo has no entries, but it is editable, so a game name can
    // still be typed.
    ServerPropertiesSheet sheet(sampleServer(), prefs, {}, hooks);
    sheet.show();
    QWidget* page = sheet.tabs()->widget(1);
    typeInto(child<QComboBox>(page, "combo1208")->lineEdit(), QStringLiteral("tf"));
    // OK saves the typed game and keeps the fields that were not touched.
    clickButton(sheet, QDialogButtonBox::Ok);
    QCOMPARE(saved.size(), std::size_t(2));
    QCOMPARE(saved[1].game, std::string("tf"));
    QCOMPARE(saved[1].postCommands, std::string("say hi"));
}

// QTEST_MAIN creates the application and runs each private slot, with visitUrlTargets once per row
// of visitUrlTargets_data.
QTEST_MAIN(ServerDialogsTest)
#include "server_dialogs_test.moc"
