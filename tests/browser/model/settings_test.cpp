// The browser's settings, game table, masters and histories in a real store file.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

#include "browser/model/browser_settings.h"
#include "browser/model/default_sources.h"
#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"
#include "platform/registry.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

// Each test gets a fresh temporary folder with a store file under it. The folder is declared
// before the registry so that it exists when the registry's initializer uses it.
class SettingsStore : public testing::Test {
protected:
    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
};

// An empty store loads as a default-constructed BrowserSettings plus the built-in game table,
// masters and rule names. Indexes 0, 2 and 3 of games follow the game table's row order.
TEST_F(SettingsStore, DefaultsWhenNothingIsStored)
{
    const BrowserState state = loadBrowserState(registry);
    EXPECT_EQ(state.settings, BrowserSettings{});
    EXPECT_EQ(state.settings.refreshSeconds, 15);
    EXPECT_EQ(state.settings.refreshThreads, 10);
    EXPECT_EQ(state.settings.msWaitForReply, 1500);
    EXPECT_EQ(state.settings.maxPlayers, 12);
    EXPECT_FALSE(state.allFoldersKnown);
    EXPECT_EQ(state.games[0].gameFolder, "/usr/share/games/quake");
    EXPECT_EQ(state.games[2].gameFolder, "/usr/share/games/hexen2");
    EXPECT_EQ(state.games[3].commandLines, std::vector<std::string>{"quake2.exe"});
    EXPECT_EQ(state.masters.size(), 4u);  // today's masters
    EXPECT_TRUE(state.findStrings.items.empty());
    ASSERT_EQ(state.knownRules.size(), 8u);
    EXPECT_EQ(state.knownRules[0].name, "fraglimit");
    EXPECT_EQ(state.knownRules[7].name, "dr");
}

// One row of the clamp table: the value written under section and name, and the int field of
// BrowserSettings, picked through the member pointer, that should hold loaded afterwards. stored
// is 64-bit so that negative numbers can be written and then cast to the store's 32-bit type.
struct ClampCase {
    const char* section;
    const char* name;
    std::int64_t stored;
    int BrowserSettings::*member;
    int loaded;
};

class LoadClamp : public SettingsStore, public testing::WithParamInterface<ClampCase> {};

TEST_P(LoadClamp, StoredValueLoadsAs)
{
    const auto& c = GetParam();
    // The store's calls report success as -1, and every ASSERT in these tests expects that. The
    // cast wraps negatives: -5 goes in as 4294967291.
    ASSERT_EQ(registry.setNumber(std::string("Software\\Ambrel\\Pellix\\") + c.section, c.name,
                                 static_cast<std::uint32_t>(c.stored)),
              -1);
    EXPECT_EQ(loadBrowserState(registry).settings.*c.member, c.loaded);
}

// The rows show how each stored value loads. Refresh Threads1 0 rises to 1 and 50 falls to 20.
// Refresh Seconds -5, read as a huge unsigned number, falls back to the default 15, while 0 and
// 600 are kept. Both player counts are held between 1 and 15. Small waits and zero retries pass
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadClamp,
    testing::Values(ClampCase{"Settings", "Refresh Threads1", 0, &BrowserSettings::refreshThreads, 1},
                    ClampCase{"Settings", "Refresh Threads1", 50, &BrowserSettings::refreshThreads, 20},
                    ClampCase{"Settings", "Refresh Threads1", 7, &BrowserSettings::refreshThreads, 7},
                    ClampCase{"Settings", "Refresh Seconds", -5, &BrowserSettings::refreshSeconds, 15},
                    ClampCase{"Settings", "Refresh Seconds", 0, &BrowserSettings::refreshSeconds, 0},
                    ClampCase{"Settings", "Refresh Seconds", 600, &BrowserSettings::refreshSeconds, 600},
                    ClampCase{"Filters", "Min Players", 20, &BrowserSettings::minPlayers, 15},
                    ClampCase{"Filters", "Min Players", 0, &BrowserSettings::minPlayers, 1},
                    ClampCase{"Filters", "Max Players", 32, &BrowserSettings::maxPlayers, 15},
                    ClampCase{"Settings", "MS Wait for Reply", 50, &BrowserSettings::msWaitForReply, 50},
                    ClampCase{"Settings", "Max Server Retries", 0, &BrowserSettings::maxServerRetries, 0}));

// Every field is set away from its default. A field that save or load skips would then differ in
// the comparison of the whole struct.
TEST_F(SettingsStore, EverySettingSurvivesSaveAndLoad)
{
    BrowserState state = loadBrowserState(registry);
    BrowserSettings& s = state.settings;
    s.autoloadLastFile = false;
    s.quakeOnDoubleClick = false;
    s.rulesWindow = false;
    s.showPorts = true;
    s.showAddresses = true;
    s.usePlayerProfiles = true;
    s.refreshSeconds = 42;
    s.refreshThreads = 3;
    s.getFullConsole = false;
    s.consoleAutoRefresh = false;
    s.consoleAutoRefreshSeconds = 25;
    s.maxServerRetries = 4;
    s.msWaitForReply = 700;
    s.confirmDeletion = false;
    s.confirmKick = false;
    s.findWholeWord = true;
    s.findServers = false;
    s.findPlayers = false;
    s.findMatchCase = true;
    s.enableFilters = true;
    s.deleteBadResponse = false;
    s.doMaxPing = false;
    s.maxPing = 250;
    s.doNoResponse = false;
    s.noFullServers = true;
    s.noEmptyServer = true;
    s.noTooFullServers = true;
    s.noTooEmptyServers = true;
    s.minPlayers = 2;
    s.maxPlayers = 9;
    // Only game row 1 is changed. Every other row still carries its default folder, which
    // saveBrowserState writes as well.
    state.games[1].gameFolder = "/home/me/quake";
    state.games[1].commandLines = {"ezquake-linux-x86_64", "ezquake -window"};
    state.recentFiles = {"/home/me/a.plx", "/home/me/b.plx"};
    ASSERT_EQ(saveBrowserState(registry, state), -1);
    const BrowserState back = loadBrowserState(registry);
    EXPECT_EQ(back.settings, s);
    EXPECT_EQ(back.games[1].gameFolder, "/home/me/quake");
    EXPECT_EQ(back.games[1].commandLines, state.games[1].commandLines);
    EXPECT_EQ(back.recentFiles, state.recentFiles);
    // The default folders were written too, so every folder now counts as known.
    EXPECT_TRUE(back.allFoldersKnown);

    // The mode is checked on the file that the store itself reports, after a full save.
    struct stat st {};
    ASSERT_EQ(::stat(registry.storePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // passwords and paths: owner only
}

// saveConsoleSettings writes only into the tree handed to it inside registry.update, and only the
// console fields.
TEST_F(SettingsStore, ConsoleChoicesAloneWrittenOnTheirOwn)
{
    // Defaults: auto refresh on, every 10 seconds.
    BrowserState state = loadBrowserState(registry);
    EXPECT_TRUE(state.settings.consoleAutoRefresh);
    EXPECT_EQ(state.settings.consoleAutoRefreshSeconds, 10);
    BrowserSettings s = state.settings;
    s.getFullConsole = false;
    s.consoleAutoRefresh = false;
    s.consoleAutoRefreshSeconds = 4;
    s.refreshThreads = 3;  // not one of them: stays unwritten
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) { saveConsoleSettings(t, s); }), -1);
    const BrowserSettings back = loadBrowserState(registry).settings;
    EXPECT_FALSE(back.getFullConsole);
    EXPECT_FALSE(back.consoleAutoRefresh);
    EXPECT_EQ(back.consoleAutoRefreshSeconds, 4);
    EXPECT_EQ(back.refreshThreads, state.settings.refreshThreads);
    // The seconds value is stored under its own value name in the Settings section, as a number.
    EXPECT_EQ(registry.getNumber("Software\\Ambrel\\Pellix\\Settings", "Console Auto Refresh Sec"), 4u);
}

// Command-line values are loaded in store order whatever their names, and values that are not
// strings are skipped. A save drops the old names.
TEST_F(SettingsStore, CommandLinesAreReadWhateverTheirNamesAndRewrittenAsLn)
{
    const std::string key = "SOFTWARE\\Ambrel\\Pellix\\Quake\\Command Lines";
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) {
        t.setString(key, "x", "ostrand.exe pellix|");
        // A numeric value inside the command-line key is not taken as a line.
        t.setNumber(key, "not a line", 5);
        t.setString(key, "y", "q95.bat -window");
        t.setString("SOFTWARE\\Ambrel\\Pellix\\Quake", "Directory", "/games/quake");
    }),
              -1);
    BrowserState state = loadBrowserState(registry);
    // folderSet comes from the Directory value written for the same game.
    EXPECT_TRUE(state.games[0].folderSet);
    EXPECT_EQ(state.games[0].commandLines, (std::vector<std::string>{"ostrand.exe pellix|", "q95.bat -window"}));
    ASSERT_EQ(saveBrowserState(registry, state), -1);
    // After the save, only the rewritten names L0 and L1 remain, in list order. The old names x
    // and y are gone.
    EXPECT_EQ(registry.valueNames(key), (std::vector<std::string>{"L0", "L1"}));
    EXPECT_EQ(registry.getString(key, "L1"), "q95.bat -window");

    // An emptied list is saved empty; the next start has the default line again.
    state.games[0].commandLines.clear();
    ASSERT_EQ(saveBrowserState(registry, state), -1);
    EXPECT_TRUE(registry.valueNames(key).empty());
    // An empty stored list is treated as no list. Loading rebuilds the default lines from the
    // engines detected on this machine, so the expected value depends on that machine too.
    EXPECT_EQ(loadBrowserState(registry).games[0].commandLines,
              defaultCommandLines(gameTable()[0], platform::detectInstalledEngines()));
    // Whatever engines are found, the game's own built-in line comes last.
    EXPECT_EQ(loadBrowserState(registry).games[0].commandLines.back(), "q95.bat");
}

// defaultCommandLines keeps the found engines whose join flags include the game, in the order they
// were found, and quotes a path that contains a space. The game's built-in line always comes last.
// Row 3 gets only its built-in line because no engine here joins it.
TEST(DefaultCommandLines, StartWithTheEnginesFoundThatJoinTheGame)
{
    using platform::EngineFamily;
    const std::vector<platform::FoundEngine> found = {
        {"/usr/games/quakespasm", EngineFamily::QuakeSpasm, platform::kJoinsQuake},
        {"/opt/my engines/fteqw", EngineFamily::FteQw, platform::kJoinsQuake | platform::kJoinsQuakeWorld},
        {"/usr/bin/ezquake", EngineFamily::EzQuake, platform::kJoinsQuakeWorld},
    };
    EXPECT_EQ(defaultCommandLines(gameTable()[0], found),
              (std::vector<std::string>{"/usr/games/quakespasm", "\"/opt/my engines/fteqw\"", "q95.bat"}));
    EXPECT_EQ(defaultCommandLines(gameTable()[1], found),
              (std::vector<std::string>{"\"/opt/my engines/fteqw\"", "/usr/bin/ezquake", "qwcl.exe"}));
    EXPECT_EQ(defaultCommandLines(gameTable()[3], found), std::vector<std::string>{"quake2.exe"});
    EXPECT_EQ(defaultCommandLines(gameTable()[0], {}), std::vector<std::string>{"q95.bat"});
}

TEST_F(SettingsStore, FolderQuestionOncePerRunWhileAFolderIsUnknown)
{
    // Every game except Hexen II gets a folder, so exactly one folder is still unknown.
    for (const auto& game : gameTable()) {
        if (game.kind != kHexen2) {
            ASSERT_EQ(registry.setString(gameKeyPath(game), "Directory", "/games"), -1);
        }
    }
    BrowserState state = loadBrowserState(registry);
    EXPECT_FALSE(state.allFoldersKnown);
    // The question is due once per loaded state. The second call on the same state returns false.
    EXPECT_TRUE(state.shouldAskForFolders());
    EXPECT_FALSE(state.shouldAskForFolders());

    // Setting the last folder and loading again gives a state with nothing left to ask.
    ASSERT_EQ(registry.setString(gameKeyPath(*gameByKind(kHexen2)), "Directory", "/games/hexen2"), -1);
    state = loadBrowserState(registry);
    EXPECT_TRUE(state.allFoldersKnown);
    EXPECT_FALSE(state.shouldAskForFolders());
    // The data folder is the game folder joined with the row's dataFolder. For example,
    // "/games/hexen2" and "data1" give "/games/hexen2/data1".
    EXPECT_EQ(dataFolderPath(*gameByKind(kHexen2), state.games[2]), "/games/hexen2/data1");
    EXPECT_EQ(dataFolderPath(*gameByKind(kQuake2), state.games[3]), "/games/baseq2");
}

TEST_F(SettingsStore, MastersDefaultsSaveAndDeletion)
{
    // A store with no masters gets today's four, by host name.
    auto masters = loadBrowserState(registry).masters;
    ASSERT_EQ(masters.size(), 4u);
    std::vector<std::string> typed;
    for (const auto& m : masters)
        typed.push_back(masterAddressText(m));
    EXPECT_EQ(typed, (std::vector<std::string>{"master.quakeworld.nu:27000", "master.quakeservers.net:27000",
                                               "qwmaster.ocrana.de:27000", "qwmaster.fodquake.net:27000"}));
    // Only the first default is kept, and a master with port 0 is added by address.
    masters.erase(masters.begin() + 1, masters.end());
    masters.push_back({ipFromOctets(10, 0, 0, 9), 0, "Port zero"});
    // Saving the four defaults first shows that the next save replaces the list: the subkeys of
    // the three dropped defaults disappear.
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) { saveMasters(t, defaultMasters()); }), -1);
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) { saveMasters(t, masters); }), -1);
    // Stored as typed: the host name, not an address looked up for it.
    EXPECT_EQ(registry.subkeys(kMastersKey), (std::vector<std::string>{"master.quakeworld.nu:27000", "10.0.0.9"}));
    auto back = loadBrowserState(registry).masters;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, "QuakeWorld.nu");
    EXPECT_EQ(back[0].host, "master.quakeworld.nu");
    // A master named by host loads with address 0, so no lookup happens at load.
    EXPECT_EQ(back[0].ip, 0u);
    EXPECT_EQ(back[1].port, 27000);  // a name without a port reads as 27000
    EXPECT_EQ(back[1].name, "Port zero");

    // Deleting every master leaves no subkey: the next start has the defaults again.
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) { saveMasters(t, {}); }), -1);
    EXPECT_TRUE(registry.subkeys(kMastersKey).empty());
    EXPECT_EQ(loadBrowserState(registry).masters.size(), 4u);
}

// A player's stored list, written by address in the old way, loads as it was: the
// defaults do not replace it.
TEST_F(SettingsStore, OldAddressKeyedMastersStillLoad)
{
    // Each former default is written under its numeric address text with only an Alias value. This
    // gives a non-empty list, so the defaults are not applied.
    for (const auto& m : formerDefaultMasters())
        ASSERT_EQ(registry.setString(std::string(kMastersKey) + "\\" + addressEntryNumericText(m), "Alias", m.name),
                  -1);
    const auto masters = loadBrowserState(registry).masters;
    ASSERT_EQ(masters.size(), formerDefaultMasters().size());
    for (const auto& m : masters) {
        EXPECT_TRUE(m.host.empty());
        EXPECT_NE(m.ip, 0u);
    }
}

// A subkey that is a host name is a master named by host; one that is neither an address
// nor a name loads with address 0 and port 27000.
TEST_F(SettingsStore, MasterSubkeyThatIsNotAnAddress)
{
    // The second subkey contains a space and a "!", so it is neither an address nor a host name.
    ASSERT_EQ(registry.setString(std::string(kMastersKey) + "\\master.example.org", "Alias", "Named"), -1);
    ASSERT_EQ(registry.setString(std::string(kMastersKey) + "\\not a name!", "Alias", "Bad"), -1);
    auto masters = loadBrowserState(registry).masters;
    ASSERT_EQ(masters.size(), 2u);
    // The masters are sorted by name so that the checks do not depend on the order the store
    // returns subkeys.
    std::sort(masters.begin(), masters.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    EXPECT_EQ(masters[0].name, "Bad");
    EXPECT_EQ(masters[0].ip, 0u);
    EXPECT_EQ(masters[0].port, 27000);
    EXPECT_TRUE(masters[0].host.empty());
    EXPECT_EQ(masters[1].name, "Named");
    EXPECT_EQ(masters[1].host, "master.example.org");
    EXPECT_EQ(masters[1].port, 27000);
}

// Slots are Str0 to Str19. An empty string and missing numbers are skipped on load, and Str20 is
// outside the 20 slots, so only three items load.
TEST_F(SettingsStore, TextHistories)
{
    const std::string key = "Software\\Ambrel\\Pellix\\Find Strings";
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) {
        t.setString(key, "Str0", "");
        t.setString(key, "Str1", "quad");
        t.setString(key, "Str5", "rocket");
        t.setString(key, "Str19", "last");
        t.setString(key, "Str20", "beyond");
    }),
              -1);
    MruTextList list = loadBrowserState(registry).findStrings;
    EXPECT_EQ(list.items, (std::vector<std::string>{"quad", "rocket", "last"}));
    // current starts as the first loaded item.
    EXPECT_EQ(list.current, "quad");

    // Remembering text already in the list moves it to the front instead of adding a duplicate.
    rememberMruText(list, "rocket");
    EXPECT_EQ(list.items, (std::vector<std::string>{"rocket", "quad", "last"}));
    // The save fills Str0 to Str2 from the three items.
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) { saveMruTexts(t, "Find Strings", list.items); }), -1);
    EXPECT_EQ(registry.getString(key, "Str0"), "rocket");
    EXPECT_EQ(registry.getString(key, "Str2"), "last");
    EXPECT_EQ(registry.getString(key, "Str5"), "rocket");  // beyond the list: left as it was

    // Thirty new texts push the list to its cap of 20, with the newest first.
    for (int i = 0; i < 30; ++i)
        rememberMruText(list, "text " + std::to_string(i));
    EXPECT_EQ(list.items.size(), 20u);
    EXPECT_EQ(list.items.front(), "text 29");
}

// The eight built-in names come first. Stored names follow in their stored order, skipping any
// already present. So timelimit is dropped and the second *gamedir is dropped, which gives 10
// names.
TEST_F(SettingsStore, KnownRulesJoinBuiltInAndStoredNamesOnce)
{
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) {
        t.setString("Software\\Ambrel\\Pellix\\Rules42", "Known Rules", "timelimit, *gamedir, maxclients, *gamedir");
        t.setNumber("Software\\Ambrel\\Pellix\\Rules42", "maxclients", 0);
    }),
              -1);
    BrowserState state = loadBrowserState(registry);
    ASSERT_EQ(state.knownRules.size(), 10u);
    EXPECT_EQ(state.knownRules[8].name, "*gamedir");
    EXPECT_EQ(state.knownRules[9].name, "maxclients");
    // A rule's value is read from a number stored under its name in the same key. A name with no
    // number, such as fraglimit, gets 1.
    EXPECT_EQ(state.knownRules[9].value, 0);
    EXPECT_EQ(state.knownRules[0].value, 1);
    ASSERT_EQ(saveBrowserState(registry, state), -1);
    // On save, all names are written back as one ", "-separated string, built-ins first.
    EXPECT_EQ(registry.getString("Software\\Ambrel\\Pellix\\Rules42", "Known Rules"),
              "fraglimit, timelimit, teamplay, deathmatch, noexit, samelevel, dq, dr, *gamedir, maxclients");
}

TEST(StartupDocument, CommandLineThenMostRecent)
{
    BrowserSettings s;
    // A path given on the command line wins over the recent files.
    EXPECT_EQ(startupDocument("/x.plx", s, {"/recent.plx"}), "/x.plx");
    EXPECT_EQ(startupDocument(std::nullopt, s, {"/recent.plx"}), "/recent.plx");
    EXPECT_EQ(startupDocument(std::nullopt, s, {}), std::nullopt);
    s.autoloadLastFile = false;
    // With autoload off and no command-line path, nothing opens even when recent files exist.
    EXPECT_EQ(startupDocument(std::nullopt, s, {"/recent.plx"}), std::nullopt);

    // Trace of the recent-files list, which holds 4 entries. After /a through /e it is e, d, c, b,
    // because /a is dropped. The repeated /c then moves to the front, giving c, e, d, b.
    std::vector<std::string> recent;
    for (const char* f : {"/a", "/b", "/c", "/d", "/e", "/c"})
        rememberRecentFile(recent, f);
    EXPECT_EQ(recent, (std::vector<std::string>{"/c", "/e", "/d", "/b"}));
}

TEST(GameTable, RowsByKind)
{
    // Game kinds 0 to 3 have rows. Kind 4 has none, so gameByKind returns nullptr.
    ASSERT_NE(gameByKind(kQuakeWorld), nullptr);
    EXPECT_STREQ(gameByKind(kQuakeWorld)->familyName, "Quake");
    EXPECT_STREQ(gameByKind(kHexen2)->dataFolder, "data1");
    EXPECT_EQ(gameByKind(kQuake2)->defaultPort, 27910);
    EXPECT_FALSE(gameByKind(kQuake2)->writesColor);
    EXPECT_TRUE(gameByKind(kQuake2)->playerVarsUseSet);
    EXPECT_EQ(gameByKind(4), nullptr);
    // Each row's kindBit matches what kindBit computes from the row's kind.
    for (const auto& g : gameTable())
        EXPECT_EQ(g.kindBit, kindBit(g.kind));
}

}  // namespace
}  // namespace pellix
