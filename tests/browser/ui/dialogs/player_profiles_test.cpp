// The Player Profiles sheet driven through its controls: first use, New/Delete/rename,
// OK and Cancel against the store, the skin preview from PCX files with its messages and
// Zoom, the variable list, and what each game's page hides.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "browser/model/game_kind.h"
#include "browser/ui/dialogs/player_profiles_sheet.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "tests/browser/ui/dialogs/dialog_driving.h"

using namespace pellix;
using namespace pellix::dialogs;

using namespace dialog_driving;

namespace {

// A 4 by 4 8-bit PCX picture: header, 16 uncoded pixel bytes, marker and palette.
std::string smallPcx()
{
    // Starts from 128 zero bytes, so every header byte not set below reads as zero and the pixel
    // bytes begin right after them.
    std::string b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = 3;   // xmax
    b[10] = 3;  // ymax
    b[65] = 1;
    b[66] = 4;  // bytes per line
    // Sixteen pixel bytes, one for each pixel of the 4 by 4 picture. Each is i * 4, so the values
    // run 0, 4, ..., 60, and with 4 bytes per line they fill exactly four lines.
    for (int i = 0; i < 16; ++i)
        b += static_cast<char>(i * 4);
    b += '\x0c';
    // Appends 256 palette entries of three bytes each (768 bytes), so the string ends at 128 + 16
    // + 1 + 768 = 913 bytes. Entry 10, for example, is 10, 245, 5.
    for (int i = 0; i < 256; ++i) {
        b += static_cast<char>(i);
        b += static_cast<char>(255 - i);
        b += static_cast<char>(i / 2);
    }
    return b;
}

// Holds one test's state: a temporary directory with a registry file and a small game tree, and
// four game settings that point at that tree. QTemporaryDir removes the directory when the Store
// goes, so no test sees another's profiles.
struct Store {
    QTemporaryDir dir;
    // Made in the constructor once the directory's path is known. Both sheet() and family() go
    // through it, so what a sheet saves on OK is exactly what the next sheet or family() loads.
    std::unique_ptr<platform::Registry> registry;
    // All four entries get the same game path, true and an empty third value, so every game page
    // finds the same skins.
    std::array<GameSettings, 4> games;
    Store()
    {
        registry = std::make_unique<platform::Registry>((dir.path() + QStringLiteral("/registry")).toStdString());
        const std::string game = (dir.path() + QStringLiteral("/quake")).toStdString();
        // The tree is made one level at a time, parent first, down to the skins directory the skin
        // combo lists.
        platform::makeDir(game);
        platform::makeDir(game + "/qw");
        platform::makeDir(game + "/qw/skins");
        // Two skin files: a valid picture for the preview and a file that is not a picture, which
        // skinPreviewAndVariables uses for its "Unable to load" message.
        platform::writeFile(game + "/qw/skins/base.pcx", smallPcx());
        platform::writeFile(game + "/qw/skins/broken.pcx", "not a picture");
        for (GameSettings& g : games)
            g = {game, true, {}};
    }
    std::unique_ptr<PlayerProfilesSheet> sheet()
    {
        return std::make_unique<PlayerProfilesSheet>(
            games, [this](const GameInfo& game) { return LoadProfileFamily(*registry, game); },
            [this](const GameInfo& game, const ProfileFamily& family) { SaveProfileFamily(*registry, game, family); });
    }
    // Reads back what the sheet saved for a game kind, looked up through gameByKind. It is used
    // after OK or Cancel to check what reached the registry.
    ProfileFamily family(int kind) { return LoadProfileFamily(*registry, *gameByKind(kind)); }
};

}  // namespace

class PlayerProfilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstUseSavedOnOk();
    void newDeleteRenameAndCancel();
    void skinPreviewAndVariables();
    void pagesHideWhatTheirGameLacks();
    void playerPropertiesReadOnly();
};

// With an empty registry the sheet starts with one default profile. OK alone must store that
// profile and its default variables.
void PlayerProfilesTest::firstUseSavedOnOk()
{
    Store store;
    auto sheet = store.sheet();
    sheet->show();
    QCOMPARE(sheet->windowTitle(), QStringLiteral("Player Profiles"));
    QCOMPARE(sheet->tabs()->tabText(0), QStringLiteral("Quake/QuakeWorld"));
    QCOMPARE(sheet->tabs()->tabText(1), QStringLiteral("Hexen II"));
    QCOMPARE(sheet->tabs()->tabText(2), QStringLiteral("Quake II"));
    QWidget* page = sheet->tabs()->widget(0);
    // combo1201 is the profile drop-down, and the default profile is named "Player".
    QCOMPARE(child<QComboBox>(page, "combo1201")->currentText(), QStringLiteral("Player"));
    QCOMPARE(child<QTreeWidget>(page, "list1146")->topLevelItemCount(), 5);
    clickButton(*sheet, QDialogButtonBox::Ok);
    // The first tab's profiles are stored under the QuakeWorld kind.
    const ProfileFamily quake = store.family(kQuakeWorld);
    QCOMPARE(quake.profiles.size(), std::size_t(1));
    QCOMPARE(quake.profiles[0].vars.at("rate"), std::string("2500"));
    QCOMPARE(quake.profiles[0].vars.at("pushlatency"), std::string("-50"));
    // Only the first page was looked at, yet Quake II's default profile was saved too. OK writes
    // every game's family, not just the shown page.
    QCOMPARE(store.family(kQuake2).profiles[0].vars.at("hand"), std::string("0"));
}

void PlayerProfilesTest::newDeleteRenameAndCancel()
{
    Store store;
    {
        auto sheet = store.sheet();
        sheet->show();
        QWidget* page = sheet->tabs()->widget(0);
        auto* profile = child<QComboBox>(page, "combo1201");
        auto* add = child<QPushButton>(page, "button1205");
        auto* del = child<QPushButton>(page, "button1203");
        auto* name = child<QLineEdit>(page, "edit1001");
        // Delete stays disabled while there is only one profile, so a family never ends up empty.
        QVERIFY(!del->isEnabled());  // one profile
        typeInto(name, QStringLiteral("zero"));
        QCOMPARE(profile->itemText(0), QStringLiteral("zero"));  // changes as typed
        // Adding a profile makes the new one current, at index 1, and enables Delete.
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(del->isEnabled());
        QCOMPARE(profile->currentIndex(), 1);
        typeInto(name, QStringLiteral("one"));
        // The later check after switching back reads 1, so typing 14 leaves the top value
        // unchanged.
        typeInto(child<QSpinBox>(page, "edit1104"), QStringLiteral("14"));  // refused: 1
        QTest::mouseClick(add, Qt::LeftButton);
        typeInto(name, QStringLiteral("two"));
        // This bottom value of 12 is what the saved second profile must show.
        typeInto(child<QSpinBox>(page, "edit1105"), QStringLiteral("12"));
        // Delete "one": "two" takes its place and is shown.
        profile->setFocus();
        // The profiles are now zero (0), one (1) and two (2), with 2 current. Up moves to 1.
        QTest::keyClick(profile, Qt::Key_Up);
        QCOMPARE(name->text(), QStringLiteral("one"));
        QCOMPARE(child<QSpinBox>(page, "edit1104")->value(), 1);
        // Deleting index 1 leaves 2 profiles. The one after it moves into index 1 and its fields
        // are shown.
        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(profile->count(), 2);
        QCOMPARE(name->text(), QStringLiteral("two"));
        QCOMPARE(child<QSpinBox>(page, "edit1105")->value(), 12);
        clickButton(*sheet, QDialogButtonBox::Ok);
    }
    ProfileFamily saved = store.family(kQuakeWorld);
    QCOMPARE(saved.profiles.size(), std::size_t(2));
    QCOMPARE(saved.profiles[0].name, std::string("zero"));
    QCOMPARE(saved.profiles[1].name, std::string("two"));
    QCOMPARE(saved.profiles[1].bottom, 12);
    // After the delete, the shown profile is at index 1, and that index is the one saved as the
    // default.
    QCOMPARE(saved.defaultIndex, 1);  // the profile shown in the drop-down

    // Cancel writes nothing.
    {
        auto sheet = store.sheet();
        sheet->show();
        QWidget* page = sheet->tabs()->widget(0);
        typeInto(child<QLineEdit>(page, "edit1001"), QStringLiteral("changed"));
        // Cancel now has both a rename and a new profile to throw away.
        QTest::mouseClick(child<QPushButton>(page, "button1205"), Qt::LeftButton);
        clickButton(*sheet, QDialogButtonBox::Cancel);
    }
    // The whole family is compared with the earlier load, so the Cancel path must not touch either
    // the profiles or the default index.
    QCOMPARE(store.family(kQuakeWorld), saved);
}

void PlayerProfilesTest::skinPreviewAndVariables()
{
    Store store;
    auto sheet = store.sheet();
    sheet->show();
    QWidget* page = sheet->tabs()->widget(0);
    auto* skin = child<QComboBox>(page, "combo1140");
    auto* preview = child<QLabel>(page, "static1148");
    auto* message = child<QLabel>(page, "static1149");
    auto* zoom = child<QPushButton>(page, "button1147");
    // The two files under qw/skins make two entries.
    QCOMPARE(skin->count(), 2);  // base, broken: listed without ".pcx"
    QCOMPARE(skin->itemText(0), QStringLiteral("base"));

    // A "skin" variable follows the chosen skin.
    auto* field = child<QLineEdit>(page, "edit1006");
    auto* value = child<QLineEdit>(page, "edit1035");
    typeInto(field, QStringLiteral("skin"));
    typeInto(value, QStringLiteral("x"));
    // button1139 adds the typed pair, so the list grows from the 5 defaults to 6.
    QTest::mouseClick(child<QPushButton>(page, "button1139"), Qt::LeftButton);
    auto* vars = child<QTreeWidget>(page, "list1146");
    QCOMPARE(vars->topLevelItemCount(), 6);

    // The skin combo is editable. Typing into its line edit picks the skin, refreshes the preview
    // and updates the "skin" variable.
    typeInto(skin->lineEdit(), QStringLiteral("base"));
    QVERIFY(!preview->pixmap().isNull());
    QVERIFY(message->text().isEmpty());
    QVERIFY(zoom->isEnabled());
    QCOMPARE(vars->findItems(QStringLiteral("skin"), Qt::MatchExactly).front()->text(1), QStringLiteral("base"));

    // A file that exists but cannot be read as a picture gives the load message and disables Zoom.
    typeInto(skin->lineEdit(), QStringLiteral("broken"));
    QCOMPARE(message->text(), QStringLiteral("Unable to load PCX file."));
    QVERIFY(!zoom->isEnabled());
    // A name with no file gives a different message, and Zoom stays off.
    typeInto(skin->lineEdit(), QStringLiteral("nosuch"));
    QCOMPARE(message->text(), QStringLiteral("PCX file not found."));
    QVERIFY(!zoom->isEnabled());

    // Typing a variable's name selects its row; typing a value changes it; Del removes it.
    typeInto(field, QStringLiteral("rate"));
    QCOMPARE(vars->currentItem()->text(0), QStringLiteral("rate"));
    typeInto(value, QStringLiteral("9000"));
    QCOMPARE(vars->currentItem()->text(1), QStringLiteral("9000"));
    // button1154 removes the selected "rate" row.
    QTest::mouseClick(child<QPushButton>(page, "button1154"), Qt::LeftButton);
    QCOMPARE(vars->findItems(QStringLiteral("rate"), Qt::MatchExactly).size(), 0);
    clickButton(*sheet, QDialogButtonBox::Ok);
    // Only one profile exists, so index 0 is the one edited.
    const PlayerProfile saved = store.family(kQuakeWorld).profiles[0];
    QCOMPARE(saved.skin, std::string("nosuch"));  // the typed name stays
    QVERIFY(!saved.vars.count("rate"));
    QCOMPARE(saved.vars.at("skin"), std::string("nosuch"));
}

// Each page is made current before its checks, because Qt reports isVisible() as false for every
// widget on a tab page that is not shown.
void PlayerProfilesTest::pagesHideWhatTheirGameLacks()
{
    Store store;
    auto sheet = store.sheet();
    sheet->show();
    sheet->tabs()->setCurrentIndex(1);
    QWidget* hexen = sheet->tabs()->widget(1);
    // The Hexen II page keeps the color spin boxes but hides the skin combo and the variable list.
    QVERIFY(child<QSpinBox>(hexen, "edit1104")->isVisible());
    QVERIFY(!child<QComboBox>(hexen, "combo1140")->isVisible());
    QVERIFY(!child<QTreeWidget>(hexen, "list1146")->isVisible());
    sheet->tabs()->setCurrentIndex(2);
    QWidget* quake2 = sheet->tabs()->widget(2);
    // The Quake II page is the reverse: a skin combo, but no color spin box or swatch.
    QVERIFY(!child<QSpinBox>(quake2, "edit1104")->isVisible());
    QVERIFY(!child<QLabel>(quake2, "swatchTop")->isVisible());
    QVERIFY(child<QComboBox>(quake2, "combo1140")->isVisible());
}

void PlayerProfilesTest::playerPropertiesReadOnly()
{
    Store store;
    {
        // The arguments give the name used in the title and the name field, the top value that
        // edit1104 must show (4), the skin "base", and the game whose skins are listed.
        PlayerPropertiesSheet sheet(QStringLiteral("Ranger"), 4, 13, "base", kQuakeWorld, store.games[1]);
        sheet.show();
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Ranger Properties"));
        QWidget* page = sheet.page();
        // The profile drop-down and its New and Delete buttons are hidden, not just disabled.
        QVERIFY(!child<QComboBox>(page, "combo1201")->isVisible());
        QVERIFY(!child<QPushButton>(page, "button1205")->isVisible());
        QVERIFY(!child<QPushButton>(page, "button1203")->isVisible());
        auto* name = child<QLineEdit>(page, "edit1001");
        QCOMPARE(name->text(), QStringLiteral("Ranger"));
        QVERIFY(name->isReadOnly());
        // The keys really are sent, and the name must still read "Ranger" afterwards.
        QTest::keyClicks(name, QStringLiteral("x"));
        QCOMPARE(name->text(), QStringLiteral("Ranger"));
        auto* top = child<QSpinBox>(page, "edit1104");
        QCOMPARE(top->value(), 4);
        QVERIFY(top->isReadOnly());
        // Every control that could change a variable or the skin is disabled, but the skin combo
        // stays visible so the preview can be seen.
        QVERIFY(!child<QPushButton>(page, "button1139")->isEnabled());
        QVERIFY(!child<QComboBox>(page, "combo1140")->isEnabled());
        QVERIFY(!child<QPushButton>(page, "button1211")->isEnabled());
        QVERIFY(child<QComboBox>(page, "combo1140")->isVisible());
        QVERIFY(!child<QLabel>(page, "static1148")->pixmap().isNull());  // the skin's preview
    }
    // A Quake-kind sheet with an empty skin has no skin combo or variable list, but it still shows
    // the bottom color.
    PlayerPropertiesSheet sheet(QStringLiteral("Grunt"), 1, 2, "", kQuake, store.games[0]);
    sheet.show();
    QVERIFY(!child<QComboBox>(sheet.page(), "combo1140")->isVisible());
    QVERIFY(!child<QTreeWidget>(sheet.page(), "list1146")->isVisible());
    QVERIFY(child<QSpinBox>(sheet.page(), "edit1105")->isVisible());
}

// QTEST_MAIN builds the QApplication that the widgets need and runs each private slot in order.
QTEST_MAIN(PlayerProfilesTest)
#include "player_profiles_test.moc"
