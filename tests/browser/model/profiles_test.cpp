// Player profiles and server preferences in a real store file.
#include <gtest/gtest.h>

#include "browser/model/game_kind.h"
#include "browser/model/ipv4.h"
#include "browser/model/player_profiles.h"
#include "browser/model/server_prefs_store.h"
#include "platform/registry.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

// Each test gets its own temporary folder and a registry file inside it, so stored profiles do not
// carry over between tests. folder is declared first, so it exists when registry is built from its
// path.
class ProfileStore : public testing::Test {
protected:
    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
    // gameByKind returns a pointer that is dereferenced here, so these kinds must be known.
    const GameInfo& qw = *gameByKind(kQuakeWorld);
    const GameInfo& q2 = *gameByKind(kQuake2);
    const GameInfo& h2 = *gameByKind(kHexen2);
};

// With nothing stored, every family loads a single default profile, with index 0 as the default.
TEST_F(ProfileStore, FirstUseGivesOneDefaultProfilePerFamily)
{
    const ProfileFamily quake = LoadProfileFamily(registry, qw);
    ASSERT_EQ(quake.profiles.size(), 1u);
    EXPECT_EQ(quake.defaultIndex, 0);
    const PlayerProfile& p = quake.profiles[0];
    EXPECT_EQ(p.name, "Player");
    EXPECT_EQ(p.skin, "base");
    EXPECT_EQ(p.vars,
              (std::map<std::string, std::string>{
                  {"noaim", "0"}, {"noskins", "0"}, {"rate", "2500"}, {"team", "cool"}, {"pushlatency", "-50"}}));
    EXPECT_EQ(LoadProfileFamily(registry, q2).profiles[0].vars, (std::map<std::string, std::string>{{"hand", "0"}}));
    EXPECT_EQ(LoadProfileFamily(registry, q2).profiles[0].skin, "male/grunt");
    EXPECT_TRUE(LoadProfileFamily(registry, h2).profiles[0].vars.empty());
    // The defaults come from code, and loading never creates the key.
    EXPECT_FALSE(registry.keyExists(kProfilesKey));  // loading writes nothing

    // OK on the page: the keys appear with those values.
    ASSERT_EQ(SaveProfileFamily(registry, qw, quake), -1);
    // Profiles of qw live under this family key, with one numbered subkey per profile.
    const std::string key = std::string(kProfilesKey) + "\\Quake";
    EXPECT_EQ(registry.getNumber(key, "Default Profile"), 0u);
    EXPECT_EQ(registry.getString(key + "\\0", "Name"), "Player");
    // Each var is one entry of the multi-string "Vars": five defaults give five entries.
    EXPECT_EQ(registry.getMultiString(key + "\\0", "Vars")->size(), 5u);
    // Quake and QuakeWorld share the family.
    EXPECT_EQ(DefaultProfile(registry, *gameByKind(kQuake)).name, "Player");
}

// Three profiles are saved with "two" as the default. The middle one is then removed.
TEST_F(ProfileStore, DeletingAProfileRewritesTheSubkeysAndDropsTheLast)
{
    ProfileFamily family;
    for (const char* name : {"zero", "one", "two"}) {
        PlayerProfile p = newPlayerProfile(qw);
        p.name = name;
        family.profiles.push_back(p);
    }
    family.profiles[2].top = 12;
    family.profiles[2].bottom = 3;
    family.profiles[2].cfg = "duel.cfg";
    family.defaultIndex = 2;
    ASSERT_EQ(SaveProfileFamily(registry, qw, family), -1);
    // The round trip must keep every field, including top, bottom and cfg on profile 2.
    EXPECT_EQ(LoadProfileFamily(registry, qw), family);

    family.profiles.erase(family.profiles.begin() + 1);
    // After the erase, "two" sits at index 1, so the default moves with it.
    family.defaultIndex = 1;
    ASSERT_EQ(SaveProfileFamily(registry, qw, family), -1);
    const std::string key = std::string(kProfilesKey) + "\\Quake";
    // Saving renumbers the remaining profiles 0 and 1 and removes the old subkey "2".
    EXPECT_EQ(registry.subkeys(key), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(registry.getString(key + "\\1", "Name"), "two");
    const ProfileFamily back = LoadProfileFamily(registry, qw);
    EXPECT_EQ(back, family);
    EXPECT_EQ(DefaultProfile(registry, qw).cfg, "duel.cfg");
}

// The key is written directly, as another tool might write it. The tests then check how loading
// copes with what it finds.
TEST_F(ProfileStore, DefaultIndexOutOfRangeAndVarsSplitAtTheFirstEquals)
{
    const std::string key = std::string(kProfilesKey) + "\\Quake II";
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) {
        // Only three profiles exist, so 7 is out of range and loads as 0.
        t.setNumber(key, "Default Profile", 7);
        for (const char* sub : {"0", "1", "2"})
            t.setString(key + "\\" + sub, "Name", sub);
        // "a=b=c" splits at the first '=' into a and "b=c". "novalue" has no '=' and is dropped.
        // "=empty name" gives an empty name.
        t.setMultiString(key + "\\1", "Vars", {"a=b=c", "novalue", "=empty name", "rate=25000"});
        // 0xFFFFFFFF read back as a signed value is -1.
        t.setNumber(key + "\\2", "Top", 0xFFFFFFFFu);
    }),
              -1);
    const ProfileFamily family = LoadProfileFamily(registry, q2);
    ASSERT_EQ(family.profiles.size(), 3u);
    EXPECT_EQ(family.defaultIndex, 0);
    EXPECT_EQ(family.profiles[1].vars,
              (std::map<std::string, std::string>{{"a", "b=c"}, {"", "empty name"}, {"rate", "25000"}}));
    EXPECT_TRUE(family.profiles[0].vars.empty());  // no "Vars": the map is emptied
    // A profile with only a Name still gets the family's default skin.
    EXPECT_EQ(family.profiles[0].skin, "male/grunt");
    EXPECT_EQ(family.profiles[2].top, -1);

    ASSERT_EQ(registry.setNumber(key, "Default Profile", 0xFFFFFFFFu), -1);  // -1
    // A negative index is out of range too and falls back to 0.
    EXPECT_EQ(LoadProfileFamily(registry, q2).defaultIndex, 0);
    ASSERT_EQ(registry.setNumber(key, "Default Profile", 2), -1);
    // The default index selects subkey "2", whose stored Name is also "2".
    EXPECT_EQ(DefaultProfile(registry, q2).name, "2");
}

// Subkey names are compared as numbers, so "10" and "11" follow "9" rather than "1".
TEST_F(ProfileStore, MoreThanTenProfilesKeepTheirOrder)
{
    ProfileFamily family;
    for (int i = 0; i < 12; ++i) {
        PlayerProfile p = newPlayerProfile(h2);
        p.name = "p" + std::to_string(i);
        family.profiles.push_back(p);
    }
    // Write them out of order, as another tool might have.
    ASSERT_EQ(registry.update([&](platform::RegistryTree& t) {
        for (int i : {10, 2, 11, 0, 1, 3, 4, 5, 6, 7, 8, 9})
            t.setString(std::string(kProfilesKey) + "\\Hexen II\\" + std::to_string(i), "Name",
                        "p" + std::to_string(i));
    }),
              -1);
    const ProfileFamily back = LoadProfileFamily(registry, h2);
    ASSERT_EQ(back.profiles.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back.profiles[static_cast<std::size_t>(i)].name, "p" + std::to_string(i));
}

TEST(DefaultPlayerVars, PairsOfLines)
{
    // Lines alternate name and value. A trailing newline adds no entry, and a name with no value
    // line maps to "".
    EXPECT_EQ(parseDefaultPlayerVars("hand\n0\n"), (std::map<std::string, std::string>{{"hand", "0"}}));
    EXPECT_EQ(parseDefaultPlayerVars("a\n1\nb"), (std::map<std::string, std::string>{{"a", "1"}, {"b", ""}}));
    EXPECT_TRUE(parseDefaultPlayerVars("").empty());
}

// The key uses the unpadded dotted address and the port, so port 27501 is a separate entry that
// loads as empty prefs.
TEST_F(ProfileStore, ServerPrefsLiveUnderTheAddressAndPort)
{
    const std::uint32_t ip = ipFromOctets(10, 0, 0, 5);
    EXPECT_EQ(serverPrefsKeyName(ip, 27500), "10.0.0.5:27500");
    EXPECT_EQ(loadServerPrefs(registry, ip, 27500), ServerPrefs{});
    // Text with a newline must survive the round trip unchanged.
    ServerPrefs prefs{"say hi\nteam red", "ctf", "secret", "watch"};
    ASSERT_EQ(saveServerPrefs(registry, ip, 27500, prefs), -1);
    EXPECT_EQ(loadServerPrefs(registry, ip, 27500), prefs);
    EXPECT_EQ(loadServerPrefs(registry, ip, 27501), ServerPrefs{});
    EXPECT_EQ(registry.getString("SOFTWARE\\Ambrel\\Pellix\\Server Prefs\\10.0.0.5:27500", "Player Password"),
              "secret");
}

}  // namespace
}  // namespace pellix
