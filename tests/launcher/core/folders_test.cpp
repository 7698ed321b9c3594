// The folder getters and the creation of the tree.
#include <gtest/gtest.h>

#include <functional>

#include "launcher/core/folders.h"
#include "tests/launcher/core/core_fixture.h"

namespace ost {
namespace {

// One row of the getter table: the name shown for the case, the getter under test, and the folder
// it should give under the lowered game folder.
struct GetterCase {
    const char* name;
    std::function<std::string(std::string_view)> getter;
    std::string relative;  // the folder under the game folder, with its trailing slash
};

// gtest finds this PrintTo by argument-dependent lookup, so a failing case is shown by its name
// instead of as a dump of the struct's bytes.
void PrintTo(const GetterCase& c, std::ostream* os) { *os << c.name; }

// Every case starts from the same mixed-case game folder without a trailing slash, so each
// expectation also checks that the getters lower it and add exactly one slash.
class FolderGetters : public ::testing::TestWithParam<GetterCase> {
protected:
    void SetUp() override { SetGameFolder("/Games/Quake"); }
};

TEST_P(FolderGetters, ReturnTheFolderWithOneSlashThenTheSuffix)
{
    const auto& c = GetParam();
    // An empty suffix gives just the folder with its trailing slash, so no getter may add or drop
    // a slash at the join; for example Id1Folder("") must be "/games/quake/id1/".
    EXPECT_EQ(c.getter(""), "/games/quake/" + c.relative);
    EXPECT_EQ(c.getter("x"), "/games/quake/" + c.relative + "x");
    EXPECT_EQ(c.getter("Config.CFG"), "/games/quake/" + c.relative + "Config.CFG");  // the suffix keeps its case
}

// The last argument names each generated test after its case, for example
// Tree/FolderGetters.ReturnTheFolderWithOneSlashThenTheSuffix/MapsFolder.
INSTANTIATE_TEST_SUITE_P(Tree, FolderGetters,
                         ::testing::Values(GetterCase{"Id1Folder", Id1Folder, "id1/"},
                                           GetterCase{"MapsFolder", MapsFolder, "id1/maps/"},
                                           GetterCase{"LocsFolder", LocsFolder, "id1/locs/"},
                                           GetterCase{"DzDemosFolder", DzDemosFolder, "id1/dzdemos/"},
                                           GetterCase{"AcquiredFolder", AcquiredFolder, "id1/dzdemos/acquired/"},
                                           GetterCase{"JpgShotsFolder", JpgShotsFolder, "id1/jpgshots/"},
                                           GetterCase{"LauncherFolder", LauncherFolder, "ostrand/"},
                                           GetterCase{"SinglePlayerFolder", SinglePlayerFolder, "ostrand/sp/"},
                                           GetterCase{"DemoPlayFolder", DemoPlayFolder, "ostrand/demplay/"},
                                           GetterCase{"StampsFolder", StampsFolder, "ostrand/stamps/"},
                                           GetterCase{"DzToolFolder", DzToolFolder, "ostrand/stamps/dz/"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameFolder, StoredTextIsTheSameHoweverTheFolderIsGiven)
{
    // The three spellings differ in case, trailing slash and surrounding spaces, yet each must be
    // stored as the same lowered text ending in one slash.
    for (const char* given : {"/Games/Quake", "/games/quake/", "  /games/QUAKE/  "}) {
        SetGameFolder(given);
        EXPECT_EQ(GameFolder(""), "/games/quake/") << given;
    }
    // Only the stored folder is lowered; a suffix with capitals is appended as given.
    EXPECT_EQ(GameFolder("Halvorn/progs.dat"), "/games/quake/Halvorn/progs.dat");
    SetGameFolder("/");  // a drive root
    // With "/" as the game folder the getters must not produce a doubled slash such as "//id1/".
    EXPECT_EQ(Id1Folder(""), "/id1/");
    EXPECT_EQ(SinglePlayerFolder("config.cfg"), "/ostrand/sp/config.cfg");
    EXPECT_EQ(LauncherExeName(), "ostrand.exe");
}

// The shared core fixture supplies the scratch root folder and the Write and Read helpers used
// below.
class FolderTree : public testing::CoreFixture {};

// The eleven folders the tree must hold, relative to the game folder; the first test checks each
// one exists and counts the top level and the children of id1.
const char* const kTree[] = {"ostrand",      "ostrand/stamps", "ostrand/stamps/dz",    "id1",
                             "id1/maps",     "id1/dzdemos",    "id1/dzdemos/acquired", "id1/locs",
                             "id1/jpgshots", "ostrand/sp",     "ostrand/demplay"};

TEST_F(FolderTree, CreatesAllElevenFoldersAndChangesNothingTheSecondTime)
{
    const std::string game = root + "/game";
    platform::makeDir(game);
    SetGameFolder(game);
    CreateFolderTree();
    for (const char* f : kTree)
        EXPECT_TRUE(platform::isDirectory(game + "/" + f)) << f;
    // Only id1 and ostrand may sit at the top, and listFolder is expected to return them sorted by
    // name.
    const auto top = platform::listFolder(game, "*", platform::ListKind::Both);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "id1");
    EXPECT_EQ(top[1].name, "ostrand");

    // A file placed inside the tree before the second call shows that making the tree again leaves
    // existing contents alone.
    Write(game + "/id1/maps/e1m1.bsp", "map");
    CreateFolderTree();
    EXPECT_EQ(Read(game + "/id1/maps/e1m1.bsp"), "map");
    // id1 holds maps, dzdemos, locs and jpgshots, while acquired sits under dzdemos, so exactly
    // four folders means no duplicate was made.
    EXPECT_EQ(platform::listFolder(game + "/id1", "*", platform::ListKind::Folders).size(), 4u);
}

TEST_F(FolderTree, ChildrenOfAFolderThatCannotBeMadeAreNotMade)
{
    const std::string game = root + "/game";
    platform::makeDir(game);
    // A plain file named id1 blocks that folder, so its whole branch must be skipped while the
    // ostrand branch is still made in full.
    Write(game + "/id1", "a file where the folder should be");
    SetGameFolder(game);
    CreateFolderTree();
    EXPECT_FALSE(platform::isDirectory(game + "/id1"));
    EXPECT_FALSE(platform::exists(game + "/id1/maps"));
    for (const char* f : {"ostrand", "ostrand/stamps/dz", "ostrand/sp", "ostrand/demplay"})
        EXPECT_TRUE(platform::isDirectory(game + "/" + f)) << f;
}

TEST_F(FolderTree, FindsExistingFoldersWhateverTheirCase)
{
    const std::string game = root + "/Game";
    platform::makeDir(game);
    // The folder already exists as ID1 while the tree names it id1, so the existing folder must be
    // found without regard to case.
    platform::makeDir(game + "/ID1");
    SetGameFolder(game);
    CreateFolderTree();
    const auto entries = platform::listFolder(game, "*", platform::ListKind::Folders);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "ID1");  // no second "id1" beside it
    // The children go inside the existing folder, under its own spelling.
    EXPECT_TRUE(platform::isDirectory(game + "/ID1/maps"));
}

}  // namespace
}  // namespace ost
