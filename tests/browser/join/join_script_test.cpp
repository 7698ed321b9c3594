// Pellix.cfg as a join writes it into a real game folder, compared with golden files.
// PELLIX_UPDATE_GOLDEN=1 rewrites the golden files from the current output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "browser/join/join_server.h"
#include "browser/model/cq_server.h"
#include "browser/model/player_profiles.h"
#include "browser/model/server_prefs_store.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "tests/browser/join/recording_join_sink.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

struct ScriptCase {
    const char* golden;
    int kind;
    std::uint16_t port;
    const char* needpass;  // nullptr: the server sent no such rule
    bool observe;
    bool profiles;
    ServerPrefs prefs;
    bool customProfile;  // a saved profile with a cfg, colours and a skin
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c) { return out << c.golden; }

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class JoinScript : public testing::TestWithParam<ScriptCase> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(platform::makeDir(folder / "game"), platform::kSuccess);
        for (const char* sub : {"id1", "data1", "baseq2"})
            ASSERT_EQ(platform::makeDir(folder / ("game/" + std::string(sub))), platform::kSuccess);
        for (auto& g : games)
            g.gameFolder = folder / "game";
    }

    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
    std::array<GameSettings, 4> games;
    test::RecordingJoinSink sink;
};

TEST_P(JoinScript, MatchesGoldenFile)
{
    const ScriptCase& c = GetParam();
    const std::uint32_t ip = platform::ipv4(10, 0, 0, 5);
    CQServer server(ip, c.port, c.kind);
    if (c.needpass)
        server.rules.set("needpass", c.needpass);
    ASSERT_EQ(saveServerPrefs(registry, ip, c.port, c.prefs), platform::kSuccess);
    if (c.customProfile) {
        const GameInfo& game = *gameByKind(c.kind);
        ProfileFamily family;
        PlayerProfile first = newPlayerProfile(game);
        PlayerProfile chosen = newPlayerProfile(game);
        chosen.name = "Ranger";
        chosen.top = 4;
        chosen.bottom = 12;
        chosen.skin = "ranger";
        chosen.cfg = "duel.cfg";
        chosen.vars["rate"] = "10000";
        family.profiles = {first, chosen};
        family.defaultIndex = 1;
        ASSERT_EQ(SaveProfileFamily(registry, game, family), platform::kSuccess);
    }
    JoinContext ctx{registry, games, c.profiles, sink};
    ASSERT_TRUE(WriteJoinConfig(ctx, server, c.observe));

    const GameInfo& game = *gameByKind(c.kind);
    const std::string written = readAll(folder / ("game/" + std::string(game.dataFolder) + "/Pellix.cfg"));
    const std::string goldenPath = std::string(JOIN_GOLDEN_DIR) + "/" + c.golden + ".cfg";
    if (std::getenv("PELLIX_UPDATE_GOLDEN")) {
        std::ofstream(goldenPath, std::ios::binary) << written;
    }
    EXPECT_EQ(written, readAll(goldenPath)) << goldenPath;
    EXPECT_TRUE(sink.boxes.empty());
}

ServerPrefs prefs(const char* post, const char* game, const char* player, const char* observer)
{
    return ServerPrefs{post, game, player, observer};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JoinScript,
    testing::Values(
        // QuakeWorld, default profile, no needpass rule: name, colours, skin, spectator 0,
        // the five default variables; no alias and no port line; connect with the port.
        ScriptCase{"qw_default_profile", 1, 27500, nullptr, false, true, {}, false},
        // Quake on 26000: alias without port, "port 26000", bare connect address.
        ScriptCase{"quake_26000", 0, 26000, nullptr, false, false, {}, false},
        // Quake elsewhere: the alias carries the port; a Quake join writes only name and
        // colours of the profile (and the profile's cfg exec).
        ScriptCase{"quake_26001_profile", 0, 26001, "0", false, true, {}, true},
        // Observe with needpass 2 and an observer password: spectator line with it, no
        // password line.
        ScriptCase{"qw_observe_needpass2", 1, 27500, "2", true, true, prefs("", "", "", "watchme"), false},
        // needpass 3, joining with a player password: password line, then spectator 0.
        ScriptCase{"qw_join_needpass3", 1, 27500, "3", false, true, prefs("", "", "letmein", "watchme"), false},
        // The same with profiles off: neither line.
        ScriptCase{"qw_join_needpass3_no_profiles", 1, 27500, "3", false, false, prefs("", "", "letmein", "watchme"),
                   false},
        // Observing with profiles off writes what a join writes.
        ScriptCase{"qw_join_needpass3_no_profiles", 1, 27500, "3", true, false, prefs("", "", "letmein", "watchme"),
                   false},
        // Quake II: "set" variables, a skin and no colour line; port in the connect address.
        ScriptCase{"q2_custom_profile", 3, 27910, nullptr, false, true, {}, true},
        // Hexen II: alias with its port, a port line, the post-connect commands as stored.
        ScriptCase{"hexen2_post_commands", 2, 26900, nullptr, false, false,
                   prefs("say hello\nwait\nsay \"all\"", "", "", ""), false},
        // The Game preference changes the command line, never the script.
        ScriptCase{"quake_26000", 0, 26000, nullptr, false, false, prefs("", "ctf", "", ""), false}),
    [](const testing::TestParamInfo<ScriptCase>& info) {
        return std::string(info.param.golden) + "_" + std::to_string(info.index);
    });

class JoinScriptFile : public JoinScript {};

TEST_F(JoinScriptFile, ScriptWithAPasswordIsForItsOwnerOnly)
{
    const std::uint32_t ip = platform::ipv4(10, 0, 0, 5);
    CQServer server(ip, 27500, kQuakeWorld);
    server.rules.set("needpass", "1");
    ASSERT_EQ(saveServerPrefs(registry, ip, 27500, prefs("", "", "secret", "")), platform::kSuccess);
    const std::string path = folder / "game/id1/Pellix.cfg";
    ASSERT_EQ(platform::writeFile(path, "old"), platform::kSuccess);
    ::chmod(path.c_str(), 0644);
    JoinContext ctx{registry, games, true, sink};
    ASSERT_TRUE(WriteJoinConfig(ctx, server, false));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readAll(path).find("password \"secret\"\n"), std::string::npos);
}

TEST_F(JoinScriptFile, ExistingScriptIsTruncatedWhateverTheCaseOfItsName)
{
    CQServer server(platform::ipv4(10, 0, 0, 5), 26000, kQuake);
    ASSERT_EQ(platform::writeFile(folder / "game/id1/pellix.cfg", std::string(5000, 'x')), platform::kSuccess);
    JoinContext ctx{registry, games, false, sink};
    ASSERT_TRUE(WriteJoinConfig(ctx, server, false));
    const std::string text = readAll(folder / "game/id1/pellix.cfg");
    EXPECT_EQ(text.rfind("//*** Pellix.cfg Generated by Pellix ****\n", 0), 0u);
    EXPECT_EQ(text.find("xxxx"), std::string::npos);
    EXPECT_EQ(platform::listFolder(folder / "game/id1", "*").size(), 1u);  // no second script
}

TEST_F(JoinScriptFile, MissingDataFolderAsksToChangeTheFolder)
{
    for (bool yes : {false, true}) {
        test::RecordingJoinSink local;
        local.answerYes = yes;
        std::array<GameSettings, 4> wrong = games;
        wrong[kQuake].gameFolder = folder / "nowhere";
        JoinContext ctx{registry, wrong, false, local};
        CQServer server(platform::ipv4(10, 0, 0, 5), 26000, kQuake);
        EXPECT_FALSE(WriteJoinConfig(ctx, server, false));
        ASSERT_EQ(local.boxes.size(), 1u);
        EXPECT_EQ(local.boxes[0].kind, "question");
        EXPECT_EQ(local.boxes[0].caption, "Pellix");
        EXPECT_EQ(local.boxes[0].text, "Can't create Pellix.cfg.\n\nIf '" + (folder / "nowhere") +
                                           "' is not the folder for Quake, you can change the folder in the "
                                           "General Options dialog.\n\nWould you like to change the folder for "
                                           "Quake now?");
        EXPECT_EQ(local.settingsOpened, yes ? 1 : 0);
        EXPECT_FALSE(platform::exists(folder / "nowhere"));
    }
}

}  // namespace
}  // namespace pellix
