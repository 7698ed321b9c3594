// Path and text routines: the exact results other modules rely on.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/core/paths.h"
#include "launcher/core/text.h"
#include "tests/launcher/core/scripted_dialogs.h"

namespace ost {
namespace {

// A single row of the path table: a name used only for printing, the routine that is called, its
// input and the exact expected output.
struct PathCase {
    const char* routine;
    std::function<std::string(const std::string&)> apply;
    std::string input;
    std::string expected;
};

// GoogleTest calls this to name a failing row, for example PathWithSlash("/Quake"), because a
// std::function cannot be printed.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.routine << "(\"" << c.input << "\")"; }

class PathRoutines : public ::testing::TestWithParam<PathCase> {};

// Each row runs on its own, so one wrong result names its routine and input.
TEST_P(PathRoutines, GiveTheirExactResult) { EXPECT_EQ(GetParam().apply(GetParam().input), GetParam().expected); }

// The wrappers fit each routine into the std::function signature, and the two StripExtension
// wrappers fix its flag: false cuts from the last dot, true from the first.
const auto kWithSlash = [](const std::string& p) { return PathWithSlash(p); };
const auto kWithoutSlash = [](const std::string& p) { return PathWithoutSlash(p); };
const auto kFileName = [](const std::string& p) { return FileNameOf(p); };
const auto kFolder = [](const std::string& p) { return FolderOf(p); };
const auto kExtension = [](const std::string& p) { return ExtensionOf(p); };
const auto kStripLast = [](const std::string& p) { return StripExtension(p, false); };
const auto kStripFirst = [](const std::string& p) { return StripExtension(p, true); };

// Every routine lowercases its result and trims surrounding spaces, so "/Quake" becomes "/quake/"
// and the root "/" is left as it is. A name with no slash gives FolderOf the text back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, PathRoutines,
    ::testing::Values(PathCase{"PathWithSlash", kWithSlash, "/Quake", "/quake/"},
                      PathCase{"PathWithSlash", kWithSlash, "  /Quake/  ", "/quake/"},
                      PathCase{"PathWithSlash", kWithSlash, "/", "/"},
                      PathCase{"PathWithoutSlash", kWithoutSlash, "/", "/"},  // the root stays the root
                      PathCase{"PathWithoutSlash", kWithoutSlash, "/Quake/", "/quake"},
                      PathCase{"PathWithoutSlash", kWithoutSlash, " /quake ", "/quake"},
                      PathCase{"FileNameOf", kFileName, "/Quake/ID1/Demo.DEM", "demo.dem"},
                      PathCase{"FileNameOf", kFileName, "readme", "readme"},
                      PathCase{"FolderOf", kFolder, "/Quake/ID1/Demo.DEM", "/quake/id1/"},
                      PathCase{"FolderOf", kFolder, "readme", "readme"},
                      PathCase{"ExtensionOf", kExtension, "/q/demo.DEM", ".dem"},
                      PathCase{"ExtensionOf", kExtension, "readme", "readme"},  // no dot: the text itself
                      PathCase{"ExtensionOf", kExtension, "a.tar.gz", ".gz"},
                      PathCase{"StripExtension", kStripLast, "/q/a.tar.gz", "/q/a.tar"},
                      PathCase{"StripExtension", kStripFirst, "/q/a.tar.gz", "/q/a"},
                      PathCase{"StripExtension", kStripLast, "/q.1/readme",
                               "/q.1/readme"},  // a dot in a folder is no extension
                      PathCase{"StripExtension", kStripFirst, "/q.1/readme", "/q.1/readme"},
                      PathCase{"StripExtension", kStripLast, "/q/GLQUAKE.EXE", "/q/glquake"}));

// The base is matched without regard to case, and with or without its trailing slash. The slash
// after the base is dropped from the result, and a path outside the base gives "".
TEST(PathRoutines, RelativePathCutsTheBaseWithItsSlash)
{
    EXPECT_EQ(RelativePath("/Quake/id1/sub/X.dem", "/quake/id1"), "sub/x.dem");
    EXPECT_EQ(RelativePath("/quake/id1/x.dem", "/quake/id1/"), "x.dem");
    EXPECT_EQ(RelativePath("/q", "/quake/id1"), "");
}

// The comparison ignores case, and a trailing slash on either side is optional, so "/quake/id1"
// lies under "/quake/id1/"; the root holds every path.
TEST(PathRoutines, IsPathUnderMeansInsideTheFolder)
{
    EXPECT_TRUE(IsPathUnder("/quake/id1/x/", "/Quake/ID1/"));
    EXPECT_TRUE(IsPathUnder("/quake/id1", "/quake/id1/"));
    EXPECT_TRUE(IsPathUnder("/quake/id1/", "/"));
    EXPECT_FALSE(IsPathUnder("/quake/other/", "/quake/id1"));
    // A sibling whose name merely begins with the folder's name is not inside it.
    EXPECT_FALSE(IsPathUnder("/quake/id1x/", "/quake/id1"));
}

// Only the name argument is case-free ("VERSION" finds "[version]"); the tags in the text must be
// lower case. The first pair wins, and a tag that is never closed gives the default.
TEST(TextRoutines, TaggedValue)
{
    EXPECT_EQ(TaggedValue("version", "[version]1.2.3[/version]", "none"), "1.2.3");
    EXPECT_EQ(TaggedValue("VERSION", "x[version] 1.2 [/version]y", "none"), " 1.2 ");  // not trimmed
    EXPECT_EQ(TaggedValue("version", "[Version]1.2.3[/version]", "none"), "none");     // tags are case-sensitive
    EXPECT_EQ(TaggedValue("version", "[version]1.2.3", "none"), "none");
    EXPECT_EQ(TaggedValue("ip", "[ip]1[/ip][ip]2[/ip]", "none"), "1");
    // A closing tag before the opening one is no value.
    EXPECT_EQ(TaggedValue("v", "[/v]x[v]y", "none"), "none");
}

// A literal backslash followed by n becomes CRLF, and the spaces around it go ("a \\n b" gives
// "a\r\nb"); a backslash followed by anything else is kept.
TEST(TextRoutines, ExpandLineBreaks)
{
    EXPECT_EQ(ExpandLineBreaks("a \\n b"), "a\r\nb");
    EXPECT_EQ(ExpandLineBreaks("one\\n\\ntwo"), "one\r\n\r\ntwo");
    EXPECT_EQ(ExpandLineBreaks("no breaks"), "no breaks");
    EXPECT_EQ(ExpandLineBreaks("quake\\id1"), "quake\\id1");
}

// TrimWhitespace removes spaces, tabs, CR and LF from both ends. TrimSpaces stops at the tabs
// here, so it leaves that text whole.
TEST(TextRoutines, TrimAndAppend)
{
    EXPECT_EQ(TrimWhitespace(" \t\r\nx y\r\n \t"), "x y");
    EXPECT_EQ(TrimWhitespace(" \t "), "");
    EXPECT_EQ(TrimSpaces("\t x \t"), "\t x \t");
    std::string text;
    // With true, nothing is put before the first line of an empty text. With false, CRLF is always
    // put in front, even when the text is empty.
    AppendLine(text, "first", true);
    EXPECT_EQ(text, "first");
    AppendLine(text, "second", true);
    EXPECT_EQ(text, "first\r\nsecond");
    std::string fresh;
    AppendLine(fresh, "line", false);
    EXPECT_EQ(fresh, "\r\nline");
    EXPECT_EQ(QuoteText("/q/a b"), "\"/q/a b\"");
}

// The marker is searched for without regard to case. With true, TextAfter keeps the marker itself,
// as it is written in the text; when the marker is missing, both routines give "".
TEST(TextRoutines, SearchesIgnoreCase)
{
    EXPECT_EQ(TextAfter("Name Packed: 12", "packed:", false), " 12");
    EXPECT_EQ(TextAfter("Name Packed: 12", "packed:", true), "Packed: 12");
    EXPECT_EQ(TextAfter("abc", "x", false), "");
    EXPECT_EQ(TextBefore("a.b.c", ".", false), "a");
    EXPECT_EQ(TextBefore("a.B.c", "b", true), "a.");
    EXPECT_EQ(TextBefore("abc", "x", true), "");
    EXPECT_TRUE(StartsWithText("Pellix|x", "PELLIX"));
    EXPECT_FALSE(StartsWithText("pel", "pellix"));
    EXPECT_TRUE(EndsWithText("demo.DEM", ".dem"));
    EXPECT_FALSE(EndsWithText("dem", ".dem"));
}

// Only the first opening-to-closing pair is removed, together with its brackets. A closing mark
// that comes before the opening one leaves the text unchanged.
TEST(TextRoutines, RemoveBracketed)
{
    EXPECT_EQ(RemoveBracketed("demo[1].dz", "[", "]"), "demo.dz");
    EXPECT_EQ(RemoveBracketed("a[1]b[2]c", "[", "]"), "ab[2]c");
    EXPECT_EQ(RemoveBracketed("a]b[c", "[", "]"), "a]b[c");
    EXPECT_EQ(RemoveBracketed("plain.dem", "[", "]"), "plain.dem");
}

// Field numbers start at 1. An empty field between two separators is a valid result, but number 0
// or a number past the last field gives "" and shows a "Not found" message through the dialogs.
TEST(TextRoutines, FieldsAndNotFound)
{
    testing::ScriptedDialogs dialogs;
    EXPECT_EQ(FieldOf(dialogs, 1, "a,b,c", ""), "a");
    EXPECT_EQ(FieldOf(dialogs, 3, "a,b,c", ","), "c");
    EXPECT_EQ(FieldOf(dialogs, 2, "a||b", "||"), "b");
    EXPECT_EQ(FieldOf(dialogs, 2, "a,,c", ","), "");
    EXPECT_TRUE(dialogs.plainMessages.empty());
    EXPECT_EQ(FieldOf(dialogs, 4, "a,b,c", ","), "");
    EXPECT_EQ(FieldOf(dialogs, 0, "a,b,c", ","), "");
    EXPECT_EQ(dialogs.plainMessages, (std::vector<std::string>{"Not found", "Not found"}));
    // FieldCount is the number of separators plus one, so empty text counts as one field and a
    // trailing "||" adds an empty third field.
    EXPECT_EQ(FieldCount("a,b,c", ","), 3);
    EXPECT_EQ(FieldCount("", ","), 1);
    EXPECT_EQ(FieldCount("a||b||", "||"), 3);
}

TEST(TextRoutines, SmallHelpers)
{
    // Only the first character of the pad text is used ("x" padded with "ab" gives "aax"), and
    // text that is already as long as the width is left as it is.
    EXPECT_EQ(PadLeft("7", 3, "0"), "007");
    EXPECT_EQ(PadLeft("1234", 3, "0"), "1234");
    EXPECT_EQ(PadLeft("x", 3, "ab"), "aax");
    // The string is built with an explicit length, so it keeps its embedded NULs and the test
    // really has something to remove.
    EXPECT_EQ(RemoveNulls(std::string("a\0b\0", 4)), "ab");
    EXPECT_TRUE(ArrayContainsText({"a", "b"}, "b"));
    // The text lookup is case-sensitive, unlike the search routines above.
    EXPECT_FALSE(ArrayContainsText({"a", "b"}, "B"));
    EXPECT_TRUE(ArrayContainsNumber({1, 5}, 5));
    EXPECT_FALSE(ArrayContainsNumber({1, 5}, 4));
    // The bounds may be given in either order: Clamp(-3, 20, 0) gives 0, and 7 lies between them,
    // so it stays 7.
    EXPECT_EQ(Clamp(25, 0, 20), 20);
    EXPECT_EQ(Clamp(-3, 20, 0), 0);
    EXPECT_EQ(Clamp(7, 20, 0), 7);
}

TEST(Crc16, IsTheMcrf4xxVariant)
{
    // The register starts at 0xFFFF with no final XOR, so empty input gives 0xFFFF back.
    EXPECT_EQ(Crc16OfText("123456789"), 0x6F91);
    EXPECT_EQ(Crc16OfText(""), 0xFFFF);
    EXPECT_EQ(Crc16OfText("A"), 0x5C0A);
    // All 256 byte values in order, so that bytes of 128 and above are covered as well.
    std::string allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes += static_cast<char>(i);
    EXPECT_EQ(Crc16OfText(allBytes), 0xCFC3);  // high bytes are taken unsigned
}

TEST(Crc16, AgreesWithTheBitwiseDefinitionAtEveryLength)
{
    // The reference works one bit at a time: it XORs the byte in, then shifts right eight times,
    // XORing 0x8408 whenever the bit shifted out was 1.
    auto bitwise = [](std::string_view t) {
        std::uint16_t crc = 0xFFFF;
        for (unsigned char b : t) {
            crc ^= b;
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
        }
        return crc;
    };
    std::string text;
    // A fixed-seed linear congruential generator makes the same pseudo-random bytes on every run;
    // its top byte is used for each character.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>(seed >> 24);
    }
    // Lengths 0 to 40 cover each short-input path, and substr(3) starts the data at an offset that
    // is not aligned.
    for (std::size_t length = 0; length <= 40; ++length)
        EXPECT_EQ(Crc16OfText(text.substr(0, length)), bitwise(text.substr(0, length))) << length;
    EXPECT_EQ(Crc16OfText(text), bitwise(text));
    EXPECT_EQ(Crc16OfText(text.substr(3)), bitwise(text.substr(3)));
}

// Long runs take another road than short ones (folding 64 bytes per step where the
// processor can); every length, start offset and starting state must give the same CRC.
TEST(Crc16, LongRunsAndPiecesAgreeWithTheBitwiseDefinition)
{
    // Here the reference takes its starting state as an argument, so it can check Crc16Update from
    // any state.
    auto bitwise = [](std::uint16_t crc, std::string_view t) {
        for (unsigned char b : t) {
            crc ^= b;
            for (int i = 0; i < 8; ++i)
                crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
        }
        return crc;
    };
    std::string text;
    std::uint32_t seed = 777;
    // 2^20 + 77 bytes: long enough for the folding path, and not a multiple of 64, so a tail is
    // left at the end.
    for (int i = 0; i < (1 << 20) + 77; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += static_cast<char>(seed >> 24);
    }
    const std::string_view all(text);
    // Lengths 200 to 720 cross many multiples of 64, and length % 13 shifts the start by 0 to 12
    // bytes.
    for (std::size_t length = 200; length <= 720; ++length)
        EXPECT_EQ(Crc16OfText(all.substr(length % 13, length)), bitwise(0xFFFF, all.substr(length % 13, length)))
            << length;
    const struct {
        std::uint16_t state;
        std::size_t offset, length;
    } cases[] = {{0x0000, 0, 4096}, {0x1234, 1, 5000}, {0xFFFF, 7, 65536}, {0x8001, 3, 300}, {0xFFFF, 0, all.size()}};
    for (const auto& c : cases)
        EXPECT_EQ(Crc16Update(c.state, all.substr(c.offset, c.length)),
                  bitwise(c.state, all.substr(c.offset, c.length)))
            << c.state << " " << c.offset << " " << c.length;
    // Pieces of uneven sizes carried one into the next give the CRC of the whole.
    std::uint16_t carried = kCrc16Initial;
    std::size_t at = 0;
    // The last piece is larger than what remains; substr and the min below both clamp it, so at
    // stops exactly at the end.
    for (std::size_t piece : {1u, 255u, 256u, 65536u, 3u, 70000u, 64u, 999999u})
        if (at < all.size()) {
            carried = Crc16Update(carried, all.substr(at, piece));
            at += std::min(piece, all.size() - at);
        }
    // If the pieces fell short of the end, the comparison below would check only part of the text.
    ASSERT_EQ(at, all.size());
    EXPECT_EQ(carried, bitwise(0xFFFF, all));
    EXPECT_EQ(Crc16OfText(all), bitwise(0xFFFF, all));
}

}  // namespace
}  // namespace ost
