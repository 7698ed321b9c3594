// The help table, the About and connection boxes, and the option captions.
#include <gtest/gtest.h>

#include "launcher/core/help_texts.h"
#include "launcher/core/option_captions.h"
#include "launcher/core/runlog.h"

namespace ost {
namespace {

// One row of the help table: the entry number, the expected title, the picture number
// (kNoHelpPicture where there is none) and how many CR LF separated pieces the text has.
struct EntryCase {
    int number;
    const char* title;
    int picture;
    int pieces;
};

class HelpEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(HelpEntries, TitlePictureAndPieces)
{
    const HelpEntry entry = HelpEntryFor(GetParam().number);
    EXPECT_EQ(entry.number, GetParam().number);
    EXPECT_EQ(entry.title, GetParam().title);
    EXPECT_EQ(entry.picture, GetParam().picture);
    // Pieces are joined by CR LF.
    int pieces = 1;
    // Resuming at at + 2 steps past the two-byte separator just found, so each CR LF is counted
    // once.
    for (std::size_t at = entry.text.find("\r\n"); at != std::string::npos; at = entry.text.find("\r\n", at + 2))
        ++pieces;
    EXPECT_EQ(pieces, GetParam().pieces) << entry.text;
}

// Numbers 4, 9 and 15 are missing from this table; the unknown-entries test below expects an empty
// title for them.
INSTANTIATE_TEST_SUITE_P(Table, HelpEntries,
                         ::testing::Values(EntryCase{1, "Renderer Settings Help", 12, 3},
                                           EntryCase{2, "Screen Resolution Help", 23, 5},
                                           EntryCase{3, "Color Depth Help", 22, 3},
                                           EntryCase{5, "DirectInput Help", 24, 4},
                                           EntryCase{6, "CD-ROM Audio Help", kNoHelpPicture, 2},
                                           EntryCase{7, "IPLOG: Identify Player Database", kNoHelpPicture, 3},
                                           EntryCase{8, "Connection Type Help", kNoHelpPicture, 3},
                                           EntryCase{10, "Zuvuvu Devad Help", kNoHelpPicture, 1},
                                           EntryCase{11, "Memory Allocation Help", kNoHelpPicture, 2},
                                           EntryCase{12, "Zone Allocation Help", kNoHelpPicture, 2},
                                           EntryCase{13, "Config Read-only", kNoHelpPicture, 1},
                                           EntryCase{14, "Setup Lock Help", kNoHelpPicture, 1},
                                           EntryCase{16, "Mouse Look Help", kNoHelpPicture, 1},
                                           EntryCase{17, "Transparent Water Help - OpenGL Only!", kNoHelpPicture, 1},
                                           EntryCase{18, "Crosshair Help", kNoHelpPicture, 1},
                                           EntryCase{19, "FOV - Field of Vision Help", kNoHelpPicture, 1}));

TEST(HelpTexts, QuotedWordsAndTheDisplayName)
{
    // The doubled backslash keeps a literal backslash-n in the help text, two characters rather
    // than a line break; the About test below counts these markers.
    EXPECT_NE(HelpEntryFor(8).text.find("If you get \"Host_Error: CL_Connect: CONNECT FAILED\" try connecting with "
                                        "Connect: Net IP, and if that fails try Connect: Local IP. \\n"),
              std::string::npos);
    // A whole-text comparison: entry 16 must be a single piece, with its double quotes kept as
    // plain characters.
    EXPECT_EQ(HelpEntryFor(16).text, "This will turn \"mouse look\" on (+mlook).  If you intend to use the keyboard to "
                                     "play Quake, set it to OFF.");
    EXPECT_NE(HelpEntryFor(19).text.find("You may choose a value of \"N/A\" and the Varnel Launcher will not"),
              std::string::npos);
    EXPECT_NE(HelpEntryFor(2).text.find("Options so the Varnel Launcher does not need"), std::string::npos);
    EXPECT_NE(HelpEntryFor(10).text.find("and easy \"say_team\" commands: teamloc"), std::string::npos);
}

TEST(HelpTexts, UnknownEntriesAreEmpty)
{
    // Zero, gaps in the numbering and a negative number all give an entry with an empty title
    // rather than an error.
    for (int number : {0, 4, 9, 15, 20, -1})
        EXPECT_TRUE(HelpEntryFor(number).title.empty()) << number;
}

TEST(HelpTexts, AboutAndConnectionBoxes)
{
    const HelpEntry about = AboutBox();
    // The About title is built from VersionText, so it changes together with the version text that
    // runlog provides.
    EXPECT_EQ(about.title, "About the " + VersionText());
    EXPECT_EQ(about.picture, kNoHelpPicture);
    // rfind starting at 0 can only match at position 0, which makes this a starts-with check on
    // the first paragraph, including its backslash-n marker and the CR LF after it.
    EXPECT_EQ(about.text.rfind("The Varnel Launcher is a front-end for Varnel to add a level of convenience to this "
                               "popular, old-school engine. \\n\r\n",
                               0),
              0u);
    // Counts the two-character backslash-n markers, not real line breaks; each step of two moves
    // past the marker just found.
    int lines = 0;
    for (std::size_t at = 0; (at = about.text.find("\\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 6);
    const HelpEntry connection = ConnectionHelp();
    EXPECT_EQ(connection.title, "Connection Problems Help");
    // Unlike most table entries, the connection box carries a picture, number 25.
    EXPECT_EQ(connection.picture, 25);
    EXPECT_NE(connection.text.find("Connect: Net IP"), std::string::npos);
}

// One caption row: the option, the stored value, and the exact caption expected for it; an empty
// caption means the value has none.
struct CaptionCase {
    OptionCaption option;
    int value;
    const char* caption;
};

class Captions : public ::testing::TestWithParam<CaptionCase> {};

// CaptionOf is checked only through its output text, byte for byte, so the escaped single bytes in
// two captions must match exactly.
TEST_P(Captions, ForEachValue) { EXPECT_EQ(CaptionOf(GetParam().option, GetParam().value), GetParam().caption); }

// Values past the end of a list, such as Resolution 5, or below zero, such as FieldOfVision -1,
// expect an empty caption rather than a wrapped or clamped one.
INSTANTIATE_TEST_SUITE_P(Table, Captions,
                         ::testing::Values(CaptionCase{OptionCaption::Renderer, 1, "Renderer: Software"},
                                           CaptionCase{OptionCaption::Resolution, 2, "Screen: 800 x 600\xB9"},
                                           CaptionCase{OptionCaption::Resolution, 4, "Screen: 1280 x 960"},
                                           CaptionCase{OptionCaption::Resolution, 5, ""},
                                           CaptionCase{OptionCaption::DirectInput, 0, "Direct Mouse Input: OFF"},
                                           CaptionCase{OptionCaption::ConnectType, 2, "Connect: Local IP"},
                                           CaptionCase{OptionCaption::Memory, 3, "Memory: 16 MB (Low)"},
                                           CaptionCase{OptionCaption::ZoneAlloc, 2, "Zone Alloc: 4096 KB"},
                                           CaptionCase{OptionCaption::IpLog, 0, "IPLOG: ON"},
                                           CaptionCase{OptionCaption::ConfigReadOnly, 1, "Config: Read-only"},
                                           CaptionCase{OptionCaption::SetupLock, 1, "Setup: Locked"},
                                           CaptionCase{OptionCaption::UseNameMakerName, 1, "Name Maker Name: ON"},
                                           CaptionCase{OptionCaption::MouseLook, 1, "Mouse Look: OFF"},
                                           CaptionCase{OptionCaption::TransparentWater, 2, "Transparent Water: n/a"},
                                           CaptionCase{OptionCaption::FieldOfVision, 2, "Field of Vision: 101\xB0"},
                                           CaptionCase{OptionCaption::FieldOfVision, -1, ""}));

TEST(Captions, GammaTextHasTwoDecimals)
{
    // Each step is worth 0.05 and the text always shows two decimals; for example step 1 gives
    // 0.05, step 10 gives 0.50 and step 20 gives 1.00.
    const std::pair<std::int16_t, const char*> cases[] = {{0, "0.00"}, {1, "0.05"}, {10, "0.50"}, {20, "1.00"}};
    for (const auto& [step, text] : cases)
        EXPECT_EQ(GammaText(step), text) << step;
}

}  // namespace
}  // namespace ost
