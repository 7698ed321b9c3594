// maps.txt and demos.txt: the golden layout, the order and case of the entries, the
// cut-off near 8000 characters, and folders that cannot be listed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "launcher/core/fileops.h"
#include "launcher/launching/lists.h"
#include "tests/launcher/launching/launching_fixture.h"
#include "tests/platform/binding_permissions.h"

namespace ost {
namespace {

using testing::GameFolderTest;

std::string Golden(const std::string& name)
{
    // A missing golden file reads as placeholder text, so the comparison fails visibly.
    return platform::readFile(std::string(OST_GOLDEN_DIR) + "/" + name).value_or("<missing golden>");
}

// Splits on CR LF; any text after the last CR LF fails the check, since every line must end with
// CR LF.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(text.substr(start), "") << "the file must end with CR LF";
    return lines;
}

// The frame line the list writer puts after the header and again after the last entry, as the
// expectations below show.
const std::string kRule = "echo \"\x9D\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9E\x9F\"";

TEST_F(GameFolderTest, MapListInNameOrderAndLowerCase)
{
    // Only names ending in .bsp, in any case, are listed, lowercased; notes.txt and dm3.bsp.bak
    // are left out.
    for (const char* name : {"start.bsp", "E1M1.BSP", "dm3.bsp", "notes.txt", "dm3.bsp.bak"})
        Write(MapsFolder(name), "map");
    WriteMapAndDemoLists();
    EXPECT_EQ(Read(Id1Folder("maps.txt")), Golden("maps.txt"));
}

TEST_F(GameFolderTest, EmptyDemoFolderGivesAnEmptyBlock)
{
    // An existing demos.txt is overwritten, even when the new list is empty.
    Write(Id1Folder("demos.txt"), "old list");
    WriteMapAndDemoLists();
    EXPECT_EQ(Read(Id1Folder("demos.txt")), Golden("demos_empty.txt"));
}

TEST_F(GameFolderTest, DemoListTakesHiddenFilesAndKeepsTheHeadersCase)
{
    for (const char* name : {"Duel.DEM", ".hidden.dem", "b.dem", "readme.txt"})
        Write(Id1Folder(name), "demo");
    // A folder with a .dem name is not a demo file and must not be listed.
    platform::makeDir(Id1Folder("folder.dem"));
    WriteMapAndDemoLists();
    // Sorting follows the lowercased names, so ".hidden.dem" comes before "b.dem", which comes
    // before "duel.dem".
    EXPECT_EQ(Lines(Read(Id1Folder("demos.txt"))),
              (std::vector<std::string>{"echo \"Demos List by Varnel Launcher\"", kRule, "echo \"   1. .hidden.dem\"",
                                        "echo \"   2. b.dem\"", "echo \"   3. duel.dem\"", kRule}));
}

TEST_F(GameFolderTest, NamesThatWouldBreakOutOfTheEchoAreLeftOut)
{
    // Files that came from elsewhere name themselves; none of these may become a command.
    for (const char* name : {"a.dem", "x\";quit;\".dem", "y;disconnect.dem", "line\nbind w quit.dem"})
        Write(Id1Folder(name), "demo");
    WriteMapAndDemoLists();
    EXPECT_EQ(Lines(Read(Id1Folder("demos.txt"))), (std::vector<std::string>{"echo \"Demos List by Varnel Launcher\"",
                                                                             kRule, "echo \"   1. a.dem\"", kRule}));
}

// How the maps folder fails to be listed.
enum class Unlistable { Missing, RegularFile, Unreadable };

class UnlistableMapsFolder : public GameFolderTest, public ::testing::WithParamInterface<Unlistable> {};

// In every case maps.txt keeps its old content, while demos.txt is still written.
TEST_P(UnlistableMapsFolder, LeavesTheOldMapList)
{
    Write(Id1Folder("maps.txt"), "kept");
    Write(MapsFolder("e1m1.bsp"), "map");
    // rmdir and chmod need the resolved path of the folder.
    const std::string maps = platform::resolvePath(PathWithoutSlash(MapsFolder("")));
    switch (GetParam()) {
    case Unlistable::Missing:
        ASSERT_EQ(platform::removeFile(MapsFolder("e1m1.bsp")), platform::kSuccess);
        ASSERT_EQ(rmdir(maps.c_str()), 0);
        ASSERT_FALSE(Exists(MapsFolder("")));
        break;
    case Unlistable::RegularFile:
        ASSERT_EQ(platform::removeFile(MapsFolder("e1m1.bsp")), platform::kSuccess);
        ASSERT_EQ(rmdir(maps.c_str()), 0);
        Write(maps, "not a folder");
        break;
    case Unlistable::Unreadable:
        ASSERT_EQ(chmod(maps.c_str(), 0), 0);
        break;
    }
    Write(Id1Folder("x.dem"), "demo");
    {
        // The binding's scope covers only the list writing, so the clean-up below runs without it.
        platform::testing::BindingPermissions binding;
        ASSERT_TRUE(binding.active());
        WriteMapAndDemoLists();
    }
    // Restores access so the temp folder can be removed; in the other cases this call has nothing
    // to do, and its result is not checked.
    chmod(maps.c_str(), 0755);
    EXPECT_EQ(Read(Id1Folder("maps.txt")), "kept");
    EXPECT_NE(Read(Id1Folder("demos.txt")).find("echo \"   1. x.dem\"\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, UnlistableMapsFolder,
                         ::testing::Values(Unlistable::Missing, Unlistable::RegularFile, Unlistable::Unreadable));

TEST_F(GameFolderTest, LongListsEndWithTheNumberNotShown)
{
    // Every entry line of "mapNNN.bsp" is 23 characters: entry k (from 0) still fits
    // while 2k + 23(k + 1) <= 8000, that is up to k = 319.
    for (int i = 0; i < 400; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "MAP%03d.bsp", i);
        Write(MapsFolder(name), "");
    }
    WriteMapAndDemoLists();
    const auto lines = Lines(Read(Id1Folder("maps.txt")));
    // The layout is header and rule, 320 entries, the "and N more" line and the closing rule; 400
    // − 320 leaves 80.
    ASSERT_EQ(lines.size(), 2u + 320u + 1u + 1u);
    EXPECT_EQ(lines[2], "echo \"   1. map000.bsp\"");
    EXPECT_EQ(lines[321], "echo \" 320. map319.bsp\"");
    // The names were written in upper case but are listed in lowercase.
    EXPECT_EQ(lines[322], "echo \"and 80 more maps\"");
    EXPECT_EQ(lines[323], kRule);
}

// The first 5000-character name fits; the second pushes past the limit, so "2 more" counts the
// second and third names. A single 9000-character name leaves no entry at all and gives "1 more".
TEST(ListScript, CutOffCountsFromTheFirstEntryLeftOut)
{
    // Names long enough that the second entry already passes the limit.
    const std::vector<std::string> names = {std::string(5000, 'A'), std::string(5000, 'b'), "c"};
    const auto text = ListScript("Demos List by ", "demos", names);
    EXPECT_NE(text.find("echo \"   1. " + std::string(5000, 'a') + "\"\r\necho \"and 2 more demos\"\r\n"),
              std::string::npos);
    const auto alone = ListScript("Maps List by ", "maps", {std::string(9000, 'x')});
    EXPECT_NE(alone.find("\r\necho \"and 1 more maps\"\r\n"), std::string::npos);
}

}  // namespace
}  // namespace ost
