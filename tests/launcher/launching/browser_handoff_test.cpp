// The browser's registry values and the "Server Browser" button.
#include <gtest/gtest.h>

#include "launcher/launching/browser_handoff.h"
#include "launcher/launching/install.h"
#include "platform/registry.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

class BrowserHandOff : public testing::GameFolderTest {
protected:
    // A nested folder name with a space; Games is created first so the base setup can make the
    // game folder inside it.
    std::string GameFolderName() const override { return "Games/My Quake"; }
    void SetUp() override
    {
        platform::makeDir(temp.path() + "/Games");
        GameFolderTest::SetUp();
    }
    // The current user's registry store, opened anew on each call.
    platform::Registry Store() const { return platform::Registry::forCurrentUser(); }
};

// Pre-existing values: L0 is overwritten with the browser's own line, while L1 and the Refresh
// number stay. All four games get Directory set to lowerGame, and the subkeys keep the order
// shown.
TEST_F(BrowserHandOff, SeedsTheFiveValuesAndKeepsEverythingElse)
{
    const std::string lines = "Software\\Ambrel\\Pellix\\Quake\\Command Lines";
    ASSERT_EQ(Store().setString(lines, "L0", "q95.bat"), platform::kSuccess);
    ASSERT_EQ(Store().setString(lines, "L1", "my own line"), platform::kSuccess);
    ASSERT_EQ(Store().setNumber("Software\\Ambrel\\Pellix", "Refresh", 5), platform::kSuccess);

    SeedBrowserRegistry();

    const auto tree = Store().snapshot();
    EXPECT_EQ(tree.getString("Software\\Ambrel\\Pellix\\Quake", "Directory"), lowerGame);
    EXPECT_EQ(tree.getString(lines, "L0"), "ostrand.exe pellix|");
    EXPECT_EQ(tree.getString(lines, "L1"), "my own line");
    EXPECT_EQ(tree.valueNames(lines), (std::vector<std::string>{"L0", "L1"}));
    for (const char* game : {"Quake II", "QuakeWorld", "Hexen II"})
        EXPECT_EQ(tree.getString(std::string("Software\\Ambrel\\Pellix\\") + game, "Directory"), lowerGame) << game;
    EXPECT_EQ(tree.getNumber("Software\\Ambrel\\Pellix", "Refresh"), 5u);
    EXPECT_EQ(tree.subkeys("Software\\Ambrel\\Pellix"),
              (std::vector<std::string>{"Quake", "Quake II", "QuakeWorld", "Hexen II"}));
    EXPECT_EQ(tree.subkeys("Software\\Ambrel\\Pellix\\Quake"), std::vector<std::string>{"Command Lines"});
}

// A game folder of "/" is stored as "/" itself rather than an empty path.
TEST_F(BrowserHandOff, GameFolderAtTheRootKeepsItsSeparator)
{
    SetGameFolder("/");
    SeedBrowserRegistry();
    EXPECT_EQ(Store().getString("Software\\Ambrel\\Pellix\\QuakeWorld", "Directory"), "/");
}

// A directory where the store file should be makes the seeding fail; the error is swallowed and
// the directory is left in place.
TEST_F(BrowserHandOff, UnreadableStoreIsLeftAlone)
{
    const std::string store = platform::Registry::defaultStorePath();
    ASSERT_EQ(platform::makeDir(root + "/config/ambrel"), platform::kSuccess);
    ASSERT_EQ(platform::makeDir(store), platform::kSuccess);  // a folder where the store should be
    SeedBrowserRegistry();                                    // errors are ignored
    EXPECT_TRUE(platform::isDirectory(store));
}

// The browser executable is a copy of the engine made executable; the start saves settings.rec,
// runs the browser in the game folder with the document path in the lowercased folder as its only
// argument, and ends the launcher with code 0.
TEST_F(BrowserHandOff, ServerBrowserStartsWithItsDocumentAndTheLauncherEnds)
{
    InstallEngines();
    Write(GameFolder("pellix.exe"), Read(GameFolder("glvarn.exe")));
    ASSERT_EQ(chmod(platform::resolvePath(GameFolder("pellix.exe")).c_str(), 0755), 0);
    InstallLaunching(context);
    StartRunLog();  // also makes the game folder the working folder

    StartServerBrowser(context);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(exitCodes, std::vector<int>{0});
    EXPECT_TRUE(Exists(LauncherFolder("settings.rec")));
    const auto runs = EngineRuns();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].argv.size(), 2u);
    EXPECT_EQ(platform::resolvePath(runs[0].argv[0]), platform::resolvePath(game + "/pellix.exe"));
    EXPECT_EQ(runs[0].argv[1], lowerGame + "/tarnhollow.plx");
    EXPECT_EQ(runs[0].cwd, game);
}

// Without the browser executable a failure box is shown and the launcher still ends with code 0.
TEST_F(BrowserHandOff, MissingBrowserGetsABoxAndTheLauncherStillEnds)
{
    InstallLaunching(context);
    StartRunLog();
    StartServerBrowser(context);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Server Browser Could Not Be Started");
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::OkCancel);
    EXPECT_EQ(exitCodes, std::vector<int>{0});
}

}  // namespace
}  // namespace ost
