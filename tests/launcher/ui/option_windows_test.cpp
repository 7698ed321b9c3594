// The more-options and Zuvuvu Devad windows and the name maker, driven through their
// widgets: yellow-on-black states, the lock across both windows, option cycles, name
// editing with its note, the 15-character limit and selection replacement, the
// characters a name may not hold, and the name picture.
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/ui/boost_window.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/link_label.h"
#include "launcher/ui/more_options.h"
#include "launcher/ui/name_maker.h"
#include "launcher/ui/ost_frm.h"
#include "launcher/launching/engine_choice.h"
#include "platform/fs.h"
#include "tests/launcher/ui/launcher_window_fixture.h"
#include "tests/launcher/ui/modal_driver.h"

#include <QLabel>
#include <sys/stat.h>
#include <QLineEdit>

using namespace ost;
using ost::test::LauncherWindowRun;
using ost::test::OnNextModal;

namespace {

FlatButton* Button(QWidget* window, const QString& name) { return window->findChild<FlatButton*>(name); }

void Click(QWidget* window, const QString& name)
{
    QWidget* target = window->findChild<QWidget*>(name);
    QVERIFY2(target, qPrintable(name));
    QTest::mouseClick(target, Qt::LeftButton);
}

QString Latin1(std::string_view bytes)
{
    QString text;
    for (const char c : bytes)
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

class OptionWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher")); }

    void configMadeReadOnlyOutsideShowsYellowOnBlack()
    {
        LauncherWindowRun run;
        platform::writeFile(Id1Folder("config.cfg"), "bind x +jump\r\n");
        platform::setReadOnly(Id1Folder("config.cfg"), true);
        OSTfrm main(run.context);
        frmMoreOptions window(run.context, main);
        window.show();
        FlatButton* config = Button(&window, QStringLiteral("btnConfigWriteable"));
        QCOMPARE(config->text(), QStringLiteral("Config: Read-only"));
        QCOMPARE(config->textColor(), QColor(255, 255, 0));
        QCOMPARE(config->faceColor(), QColor(0, 0, 0));
        QVERIFY(config->font().bold());
        QCOMPARE(run.settings.ConfigReadOnly, 1);
        FlatButton* lock = Button(&window, QStringLiteral("btnOSTSetupLock"));
        QCOMPARE(lock->text(), QStringLiteral("Setup: Unlocked"));
        QCOMPARE(lock->textColor(), look::BodyText());
        QVERIFY(!lock->font().bold());
    }

    void lockAppliesToBothWindowsAtOnce()
    {
        LauncherWindowRun run;
        run.settings.Renderer = 1;
        OSTfrm main(run.context);
        main.show();
        frmMoreOptions window(run.context, main);
        window.show();
        Click(&window, QStringLiteral("btnOSTSetupLock"));
        QCOMPARE(run.settings.SetupLock, 1);
        QCOMPARE(Button(&window, QStringLiteral("btnOSTSetupLock"))->text(), QStringLiteral("Setup: Locked"));
        for (const char* name : {"btnMemory", "btnZoneAlloc", "btnIPLOG", "btnEngineOpenGL", "btnEngineSoftware",
                                 "btnPickEngineOpenGL", "btnPickEngineSoftware"})
            QVERIFY2(!Button(&window, QString::fromLatin1(name))->isEnabled(), name);
        for (const char* name : {"btnRenderer", "btnCDAudio", "btnConnectType", "btnConfigBoost"})
            QVERIFY2(!Button(&main, QString::fromLatin1(name))->isEnabled(), name);

        Click(&window, QStringLiteral("btnOSTSetupLock"));
        QCOMPARE(run.settings.SetupLock, 0);
        for (const char* name : {"btnMemory", "btnZoneAlloc", "btnIPLOG", "btnEngineOpenGL", "btnPickEngineSoftware"})
            QVERIFY2(Button(&window, QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(Button(&main, QStringLiteral("btnRenderer"))->isEnabled());
        // The software renderer still holds screen, colour depth and gamma.
        for (const char* name : {"btnResolution", "btnColorDepth", "btnGammaIncr", "btnGammaDecr"})
            QVERIFY2(!Button(&main, QString::fromLatin1(name))->isEnabled(), name);
    }

    void moreOptionsCycle()
    {
        LauncherWindowRun run;
        run.settings.Memory = 3;
        OSTfrm main(run.context);
        frmMoreOptions window(run.context, main);
        window.show();
        FlatButton* memory = Button(&window, QStringLiteral("btnMemory"));
        QCOMPARE(memory->text(), QStringLiteral("Memory: 16 MB (Low)"));
        QTest::mouseClick(memory, Qt::LeftButton);
        QCOMPARE(memory->text(), QStringLiteral("Memory: 32 MB"));
        QCOMPARE(run.settings.Memory, 0);
        Click(&window, QStringLiteral("btnIPLOG"));
        QCOMPARE(Button(&window, QStringLiteral("btnIPLOG"))->text(), QStringLiteral("IPLOG: OFF"));
        Click(&window, QStringLiteral("btnHelp12"));
        QCOMPARE(run.dialogs.titles(), std::vector<std::string>{"Zone Allocation Help"});
    }

    void engineChoiceCyclesThroughTheEnginesFound()
    {
        LauncherWindowRun run;
        // The choice is kept in the per-user store: this test's own.
        const QByteArray config = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", (run.folder.path() + QStringLiteral("/config")).toUtf8());
        const std::string bin = run.folder.path().toStdString() + "/bin";
        platform::makeDir(bin);
        for (const char* name : {"quakespasm", "fteqw"}) {
            platform::writeFile(bin + "/" + name, "#!/bin/sh\n");
            ::chmod((bin + "/" + name).c_str(), 0755);
        }
        OSTfrm main(run.context);
        frmMoreOptions window(run.context, main);
        window.SetEngineCandidates({bin + "/quakespasm", bin + "/fteqw"});
        window.show();
        FlatButton* openGl = Button(&window, QStringLiteral("btnEngineOpenGL"));
        QLabel* shown = window.findChild<QLabel*>(QStringLiteral("labEngineOpenGL"));
        QVERIFY(openGl && shown);
        QCOMPARE(openGl->text(), QStringLiteral("OpenGL: game folder"));
        QVERIFY2(shown->text().contains(QStringLiteral("glvarn.exe is missing")), qPrintable(shown->text()));

        QTest::mouseClick(openGl, Qt::LeftButton);
        QCOMPARE(openGl->text(), QStringLiteral("OpenGL: quakespasm"));
        QCOMPARE(shown->text(), QString::fromStdString("OpenGL starts " + bin + "/quakespasm (quakespasm options)"));
        QCOMPARE(LoadEngineChoice().openGl, bin + "/quakespasm");
        QTest::mouseClick(openGl, Qt::LeftButton);
        QCOMPARE(openGl->text(), QStringLiteral("OpenGL: fteqw"));
        Click(&window, QStringLiteral("btnEngineSoftware"));
        QCOMPARE(LoadEngineChoice().software, bin + "/quakespasm");
        QTest::mouseClick(openGl, Qt::LeftButton);
        QCOMPARE(openGl->text(), QStringLiteral("OpenGL: game folder"));
        QCOMPARE(LoadEngineChoice().openGl, "");

        // A program picked by hand joins the cycle; a file that is no program is refused.
        window.ChooseEngine(true, bin + "/fteqw");
        QCOMPARE(openGl->text(), QStringLiteral("OpenGL: fteqw"));
        window.ChooseEngine(true, LauncherFolder("ostdata.bin"));
        QCOMPARE(run.dialogs.titles(), std::vector<std::string>{"Engine Not Chosen"});
        QCOMPARE(LoadEngineChoice().openGl, bin + "/fteqw");

        // The game folder's own engine file wins, and the window says so.
        platform::writeFile(GameFolder("glvarn.exe"), "engine");
        frmMoreOptions again(run.context, main);
        QVERIFY(again.findChild<QLabel*>(QStringLiteral("labEngineOpenGL"))
                    ->text()
                    .contains(QStringLiteral("game folder's own")));
        if (config.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", config);
    }

    void everyCaptionFits()
    {
        LauncherWindowRun run;
        run.settings.Memory = 2;
        run.settings.ZoneAlloc = 3;
        run.settings.TransparentWater = 2;
        run.settings.FieldOfVision = 0;
        OSTfrm main(run.context);
        frmMoreOptions more(run.context, main);
        frmBoost boost(run.context, &main);
        for (QWidget* window : {static_cast<QWidget*>(&more), static_cast<QWidget*>(&boost)}) {
            window->show();
            for (FlatButton* button : window->findChildren<FlatButton*>()) {
                const int width = button->fontMetrics().horizontalAdvance(button->text());
                QVERIFY2(width <= button->width() - 4, qPrintable(button->objectName() + u' ' + button->text()));
            }
        }
    }

    void fieldOfVisionComesBackToDefault()
    {
        LauncherWindowRun run;
        run.settings.FieldOfVision = 3;
        frmBoost window(run.context, nullptr);
        window.show();
        FlatButton* fov = Button(&window, QStringLiteral("BtnFOV"));
        QCOMPARE(fov->text(), QStringLiteral("Field of Vision: n/a"));
        QTest::mouseClick(fov, Qt::LeftButton);
        QCOMPARE(fov->text(), QStringLiteral("Field of Vision: Default"));
        QCOMPARE(run.settings.FieldOfVision, 0);
    }

    void boostLockDisablesItsOptions()
    {
        LauncherWindowRun run;
        run.settings.SetupLock = 1;
        frmBoost window(run.context, nullptr);
        window.show();
        for (const char* name :
             {"btnNameMaker", "btnMouseLook", "btnTransparentWater", "btnCrosshair", "BtnFOV", "btnNameMakerEdit"}) {
            QVERIFY2(!Button(&window, QString::fromLatin1(name))->isEnabled(), name);
            QVERIFY2(Button(&window, QString::fromLatin1(name))->faceColor() == look::Locked(), name);
        }
        QVERIFY(Button(&window, QStringLiteral("BtnHelp10"))->isEnabled());
    }

    void firstNameChangeTurnsNameMakerNameOn()
    {
        LauncherWindowRun run;
        run.settings.UseNameMakerName = 0;
        frmBoost window(run.context, nullptr);
        window.show();
        QCOMPARE(Button(&window, QStringLiteral("btnNameMaker"))->text(), QStringLiteral("Name Maker Name: OFF"));
        run.dialogs.answers = {MessageAnswer{MessageButton::Ok, true}};
        OnNextModal([](QDialog* box) {
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("QuakeName"));
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Ranger"));
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("XQuakeChar18")), Qt::LeftButton);  // "]"
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("BtnAccept")), Qt::LeftButton);
        });
        Click(&window, QStringLiteral("btnNameMakerEdit"));
        QCOMPARE(run.settings.PlayerName.view(), std::string_view("Ranger\x11         ", 15));
        QCOMPARE(Button(&window, QStringLiteral("btnNameMaker"))->text(), QStringLiteral("Name Maker Name: ON"));
        QCOMPARE(run.settings.UseNameMakerName, 1);
        QCOMPARE(run.dialogs.titles(), std::vector<std::string>{"Name Maker Name Turned On"});
        QCOMPARE(run.dialogs.boxes[0].kind, MessageKind::Continue);
        QCOMPARE(run.settings.HideNameMakerNote, 1);  // the hint was ticked
        QCOMPARE(window.namePicture().size(), QSize(320, 24));
        QCOMPARE(window.namePicture().pixelColor(6 + 3, 3 + 3), QColor(Qt::black));  // inside the "R" cell's margin
    }

    void sameNameWithTrailingSpacesChangesNothing()
    {
        LauncherWindowRun run;
        run.settings.PlayerName.assign("Teh Play3r");
        run.settings.UseNameMakerName = 0;
        frmBoost window(run.context, nullptr);
        window.show();
        OnNextModal([](QDialog* box) {
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("QuakeName"));
            QCOMPARE(name->text(), QStringLiteral("Teh Play3r     "));
            name->setText(QStringLiteral("Teh Play3r  "));
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("BtnAccept")), Qt::LeftButton);
        });
        Click(&window, QStringLiteral("btnNameMakerEdit"));
        QVERIFY(run.dialogs.boxes.empty());
        QCOMPARE(run.settings.UseNameMakerName, 0);
    }

    void linksOpenTheirAddresses()
    {
        LauncherWindowRun run;
        QStringList opened;
        LinkLabel::setOpener([&opened](const QString& address) { opened << address; });
        frmBoost window(run.context, nullptr);
        window.show();
        for (int i = 0; i < 3; ++i)
            Click(&window, QStringLiteral("HyperLink%1").arg(i));
        QCOMPARE(opened,
                 (QStringList{QString::fromLatin1(kLauncherSiteAddress), QString::fromLatin1(kVarnelSiteAddress),
                              QString::fromLatin1(kDunmereGuidesAddress)}));
        QCOMPARE(window.findChild<QLabel*>(QStringLiteral("HyperLink1"))->toolTip(),
                 QString::fromLatin1(kVarnelSiteAddress));
        LinkLabel::setOpener({});
    }

    void nameLimitAndSelectionReplacement()
    {
        frmNameMaker window(15, "ABCDEFGHIJKLMNO", nullptr);
        window.show();
        QLineEdit* name = window.nameBox();
        QCOMPARE(name->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
        Click(&window, QStringLiteral("XQuakeChar50"));  // "1": no room, no selection
        QCOMPARE(name->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
        name->setSelection(3, 2);  // "DE"
        Click(&window, QStringLiteral("XQuakeChar50"));
        QCOMPARE(name->text(), QStringLiteral("ABC1FGHIJKLMNO"));
        QCOMPARE(name->cursorPosition(), 4);
        Click(&window, QStringLiteral("XQuakeChar129"));  // code 128 fits again
        QCOMPARE(name->text(), QStringLiteral("ABC1") + QChar(char16_t(128)) + QStringLiteral("FGHIJKLMNO"));
    }

    void charactersThatWouldBreakTheConsoleLineAreRefused()
    {
        frmNameMaker window(15, "Ab", nullptr);
        window.show();
        for (int code : {0, 10, 13, 34})
            Click(&window, QStringLiteral("XQuakeChar%1").arg(code + 1));
        QCOMPARE(window.nameBox()->text(), QStringLiteral("Ab"));
        QTest::keyClicks(window.nameBox(), QStringLiteral("\"x"));
        QCOMPARE(window.nameBox()->text(), QStringLiteral("Abx"));
        // A name from the record that holds them loses them.
        frmNameMaker fromRecord(15, std::string("a\"b\r\nc\0d", 8), nullptr);
        QCOMPARE(fromRecord.nameBox()->text(), QStringLiteral("abcd"));
    }

    void previewFollowsTheText()
    {
        frmNameMaker window(15, "", nullptr);
        window.show();
        Click(&window, QStringLiteral("XQuakeChar66"));   // "A"
        Click(&window, QStringLiteral("XQuakeChar194"));  // gold "A"
        QCOMPARE(window.nameBox()->text(), QStringLiteral("A") + QChar(char16_t(193)));
        const QImage first = window.findChild<QWidget*>(QStringLiteral("QuakeNameChar1"))->grab().toImage();
        QCOMPARE(first.convertToFormat(QImage::Format_RGB888), GlyphImage('A'));
        const QImage third = window.findChild<QWidget*>(QStringLiteral("QuakeNameChar3"))->grab().toImage();
        QCOMPARE(third.convertToFormat(QImage::Format_RGB888), GlyphImage(' '));
    }

    void cancelKeepsTheOpeningName()
    {
        OnNextModal([](QDialog* box) {
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("XQuakeChar66")), Qt::LeftButton);
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("XQuakeChar67")), Qt::LeftButton);
            QTest::mouseClick(box->findChild<QWidget*>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        QCOMPARE(QuakeNameMakerForm(nullptr, 15, std::string("  Old\0", 6)), std::string("Old"));
        OnNextModal([](QDialog* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(QuakeNameMakerForm(nullptr, 15, "Old "), std::string("Old"));
    }

    void namePicture()
    {
        const QImage full = NameMakerImageMake("ABCDEFGHIJKLMNO");
        QCOMPARE(full.size(), QSize(300, 20));
        const QImage trailing = NameMakerImageMake("a b   ");
        QCOMPARE(trailing.size(), QSize(60, 20));
        QCOMPARE(trailing.copy(20, 0, 20, 20), GlyphImage(' ').convertToFormat(trailing.format()));
        QCOMPARE(trailing.copy(40, 0, 20, 20), GlyphImage('b').convertToFormat(trailing.format()));
        QVERIFY(NameMakerImageMake("   ").isNull());
        QCOMPARE(Latin1("\xE1"), QString(QChar(char16_t(0xE1))));
    }
};

QTEST_MAIN(OptionWindowsTest)
#include "option_windows_test.moc"
