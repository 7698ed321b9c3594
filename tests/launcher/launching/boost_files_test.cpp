// Zuvuvu Devad: the golden scripts, the superzoom values read from the player's
// configuration, the conditional lines, and the read-only switch with its boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "launcher/core/fileops.h"
#include "launcher/launching/boost_files.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

using testing::GameFolderTest;

// A missing golden file turns into a placeholder text, so the comparison fails with a readable
// value instead of an empty optional.
std::string Golden(const std::string& name)
{
    return platform::readFile(std::string(OST_GOLDEN_DIR) + "/" + name).value_or("<missing golden>");
}

// Splits on CR LF only, so a lone LF stays inside its line; the text after the last CR LF is
// always added, so "a\r\n" gives "a" and an empty last line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// True only for an exact whole-line match, so a line that merely contains the text does not count.
bool HasLine(const std::string& text, const std::string& line)
{
    for (const auto& l : Lines(text))
        if (l == line)
            return true;
    return false;
}

// With the default record, a multiplayer start and a windowed demo write the same boost.cfg into
// id1.
TEST_F(GameFolderTest, BoostFileOfTheDefaultRecord)
{
    WriteBoostFile(settings, LaunchKind::Multiplayer);
    EXPECT_EQ(Read(Id1Folder("boost.cfg")), Golden("boost.cfg"));
    WriteBoostFile(settings, LaunchKind::DemoWindowed);
    EXPECT_EQ(Read(Id1Folder("boost.cfg")), Golden("boost.cfg"));
}

// A single-player start writes spboost.cfg and no boost.cfg; the sensitivity comes from the
// single-player folder's config.cfg, whose quoted, differently-cased "Sensitivity" line is still
// read, while the 11 in id1 is ignored.
TEST_F(GameFolderTest, SinglePlayerBoostFileReadsTheSinglePlayerConfiguration)
{
    LauncherSettings& s = settings;
    s.MouseLook = 1, s.Crosshair = 1, s.UseNameMakerName = 1;
    s.FieldOfVision = 2;  // a multiplayer choice: no effect on the single-player file
    Write(SinglePlayerFolder("config.cfg"), "Sensitivity \"5\"\r\nfov 90\r\n");
    Write(Id1Folder("config.cfg"), "sensitivity 11\r\n");
    WriteBoostFile(settings, LaunchKind::SinglePlayer);
    EXPECT_EQ(Read(Id1Folder("spboost.cfg")), Golden("spboost.cfg"));
    EXPECT_FALSE(Exists(Id1Folder("boost.cfg")));
}

// Field of vision choice 2 adds the fov 101 line and TransparentWater 1 adds the r_novis line;
// with choice 3 and water 2 both lines go, so alias init follows the header directly.
TEST_F(GameFolderTest, ConditionalLinesFollowTheRecord)
{
    LauncherSettings& s = settings;
    s.MouseLook = 2, s.Crosshair = 5, s.FieldOfVision = 2, s.TransparentWater = 1;
    std::string text = BoostFileText(settings, LaunchKind::Multiplayer);
    EXPECT_TRUE(text.starts_with("// Zuvuvu Devad\r\nfov 101\r\nr_novis 1; r_wateralpha .4\r\nalias init"));
    // The release half of superzoom restores 90 degrees, not 101.
    EXPECT_NE(text.find("sensitivity 3; fov 90\"\r\n"), std::string::npos);

    s.FieldOfVision = 3, s.TransparentWater = 2;
    text = BoostFileText(settings, LaunchKind::Multiplayer);
    EXPECT_TRUE(text.starts_with("// Zuvuvu Devad\r\nalias init \"impulse 64\"\r\n"));
    EXPECT_TRUE(text.ends_with("+rocketjump\"\r\n"));
}

TEST_F(GameFolderTest, PlayerNameLine)
{
    LauncherSettings& s = settings;
    s.UseNameMakerName = 1;
    // Fifteen spaces trim down to an empty name, which is still written as Name "".
    s.PlayerName.assign(std::string(15, ' '));
    EXPECT_TRUE(HasLine(BoostFileText(settings, LaunchKind::Multiplayer), "Name \"\""));

    // The bytes are zeroed, then " Ab\0c" is copied with its embedded zero: the leading space and
    // the zero byte are dropped, giving Abc.
    s.PlayerName.bytes = {};  // a never-assigned name: zeros
    std::copy_n(" Ab\0c", 5, s.PlayerName.bytes.begin());
    EXPECT_TRUE(HasLine(BoostFileText(settings, LaunchKind::SinglePlayer), "Name \"Abc\""));

    // A quote, CR or LF would end the console command or start another.
    std::copy_n("a\"; quit\r\nb\"  ", 15, s.PlayerName.bytes.begin());
    // Quotes, CR and LF are removed and the trailing spaces trimmed, so "a\"; quit\r\nb\"  "
    // becomes a; quitb inside one quoted name.
    EXPECT_TRUE(HasLine(BoostFileText(settings, LaunchKind::Multiplayer), "Name \"a; quitb\""));

    s.UseNameMakerName = 0;
    // With UseNameMakerName off no Name line is written at all.
    EXPECT_EQ(BoostFileText(settings, LaunchKind::Multiplayer).find("Name "), std::string::npos);
}

struct ZoomCase {
    const char* name;
    const char* config;    // nullptr: no file
    const char* autoexec;  // nullptr: no file
    bool singlePlayer;
    int fieldOfVision;
    const char* press;    // the final sensitivity of the press half
    const char* restore;  // "sensitivity S; fov F" of the release half
};

// The press value is the sensitivity divided by 3 to one decimal: 5 gives 1.7, 10 gives 3.3, and
// with no file the 3 gives 1.0. A decimal is first rounded half to even, so 5.5 becomes 6 (2.0)
// and 4.5 becomes 4 (1.3). The restored fov is 90 for choices 0 and 2, the file's value or 90 for
// choice 3, and for unknown choice 9 the rounded file value (95.5 gives 96) or -1.
const ZoomCase kZoomCases[] = {
    {"NoConfiguration", nullptr, nullptr, false, 0, "1.0", "sensitivity 3; fov 90"},
    {"HalfGoesToEvenUp", "sensitivity \"5.5\"\r\n", nullptr, false, 0, "2.0", "sensitivity 6; fov 90"},
    {"HalfGoesToEvenDown", "sensitivity \"4.5\"\r\n", nullptr, false, 0, "1.3", "sensitivity 4; fov 90"},
    {"FivePressesOnePointSeven", "sensitivity 5\r\n", nullptr, false, 0, "1.7", "sensitivity 5; fov 90"},
    {"TenPressesThreePointThree", "sensitivity 10\r\n", nullptr, false, 0, "3.3", "sensitivity 10; fov 90"},
    {"WordWithoutSpaceIsNotRead", "sensitivity5\r\n", nullptr, false, 0, "1.0", "sensitivity 3; fov 90"},
    {"AnyCaseAndLaterLinesWin", "sensitivity 7\r\nSenSitivity 10\r\n", nullptr, false, 0, "3.3",
     "sensitivity 10; fov 90"},
    {"AutoexecOverridesConfig", "sensitivity 7\r\nfov 100\r\n", "sensitivity 5\r\n", true, 0, "1.7",
     "sensitivity 5; fov 100"},
    {"NotANumberIsZero", "sensitivity \"fast\"\r\n", nullptr, false, 0, "0.0", "sensitivity 0; fov 90"},
    {"NegativeValue", "sensitivity -2\r\n", nullptr, false, 0, "-0.7", "sensitivity -2; fov 90"},
    {"LineFeedOnlyFiles", "fov 110\nsensitivity 8\n", nullptr, true, 0, "2.7", "sensitivity 8; fov 110"},
    {"ChosenFieldOfVisionIgnoresTheFile", "fov 110\r\n", nullptr, false, 2, "1.0", "sensitivity 3; fov 90"},
    {"NotAppliedKeepsTheFile", "fov 110\r\n", nullptr, false, 3, "1.0", "sensitivity 3; fov 110"},
    {"NotAppliedWithoutAValue", nullptr, nullptr, false, 3, "1.0", "sensitivity 3; fov 90"},
    {"UnknownChoiceWithoutAValue", nullptr, nullptr, false, 9, "1.0", "sensitivity 3; fov -1"},
    {"UnknownChoiceKeepsTheFile", "fov \"95.5\"\r\n", nullptr, false, 9, "1.0", "sensitivity 3; fov 96"},
    {"SinglePlayerDefaultFov", "sensitivity 6\r\n", nullptr, true, 2, "2.0", "sensitivity 6; fov 90"},
};

class Superzoom : public GameFolderTest, public ::testing::WithParamInterface<ZoomCase> {};

// The files go into id1, passed as a folder ending in a separator; only the final press
// sensitivity and the restored pair vary, while the zoom steps before them are fixed text.
TEST_P(Superzoom, RestoresThePlayersValues)
{
    const ZoomCase& c = GetParam();
    settings.FieldOfVision = static_cast<std::int16_t>(c.fieldOfVision);
    const std::string folder = Id1Folder("");
    if (c.config)
        Write(folder + "config.cfg", c.config);
    if (c.autoexec)
        Write(folder + "autoexec.cfg", c.autoexec);

    const SuperzoomAliases aliases = SuperzoomLines(settings, folder, c.singlePlayer);
    EXPECT_EQ(aliases.press,
              "alias +superzoom \"fov 70; sensitivity 4; wait; fov 58; sensitivity 3.25; wait; fov 45; sensitivity "
              "2.50; wait; fov 32; sensitivity 1.74; wait; fov 20; sensitivity " +
                  std::string(c.press) + "\"");
    EXPECT_EQ(aliases.release,
              "alias -superzoom \"fov 32; sensitivity 1.75; wait; fov 45; sensitivity 2.50; wait; fov 58; sensitivity "
              "3.25; wait; sensitivity 4; wait; " +
                  std::string(c.restore) + "\"");
}

INSTANTIATE_TEST_SUITE_P(Cases, Superzoom, ::testing::ValuesIn(kZoomCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Half values round to even in both signs; a sign and an exponent are accepted, and empty text,
// trailing text, a comma, nan, inf, a bare sign or a value too large such as 1e300 all read as 0.
TEST(ConfigNumber, ReadsDecimalsRoundingHalvesToEven)
{
    EXPECT_EQ(ConfigNumber("2.5"), 2);
    EXPECT_EQ(ConfigNumber("3.5"), 4);
    EXPECT_EQ(ConfigNumber("-2.5"), -2);
    EXPECT_EQ(ConfigNumber("-3.5"), -4);
    EXPECT_EQ(ConfigNumber("3.49"), 3);
    EXPECT_EQ(ConfigNumber("+7"), 7);
    EXPECT_EQ(ConfigNumber("1e2"), 100);
    for (const char* text : {"", "abc", "5 //", "5,5", "nan", "inf", "1e300", "+", "-"})
        EXPECT_EQ(ConfigNumber(text), 0) << text;
}

// The read-only switch of id1/config.cfg.
class ReadOnlySwitch : public GameFolderTest {
protected:
    std::string Config() const { return Id1Folder("config.cfg"); }
    // Replaces config.cfg with a symlink so the switch acts on the target; a failed ASSERT here
    // returns only from this helper, and the test goes on.
    void LinkConfigTo(const std::string& target)
    {
        ASSERT_EQ(symlink(target.c_str(), platform::resolvePath(Config()).c_str()), 0);
    }
};

// Without a config file the setting becomes 0 whichever state was asked for, and the box text
// differs between the two directions.
TEST_F(ReadOnlySwitch, WithoutAConfigurationThereIsNothingToSwitch)
{
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "No Deathmatch Config Exists ;)");
    EXPECT_EQ(dialogs.boxes[0].text,
              "You do not actually have a deathmatch config.cfg to make read-only. \\n\\n Running Quake will "
              "generate a config.");

    settings.ConfigReadOnly = 1;
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 0);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text,
              "You do not actually have a deathmatch config.cfg. \\n\\n Running Quake will generate a config.");
}

// The first switch makes the file read-only and shows the note with its hint; Ok with the hint
// ticked sets HideReadOnlyNotes to -1, after which a further switch changes the file but adds no
// box.
TEST_F(ReadOnlySwitch, SwitchesBothWaysAndTheHintHidesTheNotes)
{
    Write(Config(), "bind x y");
    dialogs.answers = {MessageAnswer{MessageButton::Ok}};
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 1);
    EXPECT_TRUE(IsReadOnly(Config()));
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Config.cfg is now Read-Only");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Your config file has been successfully set to Read-Only. \\n\\n Quake cannot overwrite your config. "
              "\\n\\n This is useful once you have your ideal configuration in place.");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_TRUE(dialogs.boxes[0].showHint);
    EXPECT_EQ(settings.HideReadOnlyNotes, 0);

    dialogs.answers = {MessageAnswer{MessageButton::Ok, true}};
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 0);
    EXPECT_FALSE(IsReadOnly(Config()));
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].title, "Config.cfg is now Writable");
    EXPECT_EQ(settings.HideReadOnlyNotes, -1);

    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_TRUE(IsReadOnly(Config()));
    EXPECT_EQ(dialogs.boxes.size(), 2u);  // the note stays hidden
}

// When the file already has the wanted attribute, only the setting changes and no box is shown.
TEST_F(ReadOnlySwitch, AlreadyInTheWantedStateOnlyChangesTheSetting)
{
    Write(Config(), "bind x y");
    ASSERT_TRUE(SetReadOnly(Config()));
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 1);
    EXPECT_TRUE(dialogs.boxes.empty());

    ASSERT_TRUE(ClearAttributes(Config()));
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 0);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Files whose permissions nobody may change, not even their owner: kernel settings.
TEST_F(ReadOnlySwitch, FailuresAreReportedAndTheSettingFollowsTheFile)
{
    // The hostname setting is writable, yet its mode cannot be changed; the test is skipped when
    // it is absent or read-only, and otherwise the failure box appears and the setting stays 0.
    LinkConfigTo("/proc/sys/kernel/hostname");
    if (!Exists(Config()) || IsReadOnly(Config()))
        GTEST_SKIP() << "no writable kernel setting to link to";
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Setting Config.cfg to Read-only Failed");
    EXPECT_EQ(dialogs.boxes[0].text, "Failed to set config file to Read-Only.");
}

TEST_F(ReadOnlySwitch, FailureToMakeWritable)
{
    // The release setting is read-only and cannot be made writable, so the setting stays 1 and the
    // failure box is shown.
    LinkConfigTo("/proc/sys/kernel/osrelease");
    if (!Exists(Config()) || !IsReadOnly(Config()))
        GTEST_SKIP() << "no read-only kernel setting to link to";
    settings.ConfigReadOnly = 1;
    ToggleConfigReadOnly(settings, dialogs);
    EXPECT_EQ(settings.ConfigReadOnly, 1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Setting Config.cfg to Writable Failed");
}

}  // namespace
}  // namespace ost
