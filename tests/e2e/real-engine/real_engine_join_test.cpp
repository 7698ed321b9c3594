// A join from the browser with quakespasm as the player's engine, every program a real
// process: pellix-cli joins a fake Quake server, writes id1/Pellix.cfg and starts the
// installed launcher, which starts quakespasm (chosen in the store; the game folder has
// no engine files) with boost.cfg and the join script. The game folder's name and the
// server's game folder hold spaces; quakespasm finds scripts only by their exact names.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "browser/model/server_prefs_store.h"
#include "launcher/core/settings.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "tests/e2e/common/launcher_fixture.h"
#include "tests/e2e/real-engine/real_engine.h"
#include "tests/peers/gameservers/fake_game_server.h"

namespace {

using namespace std::chrono_literals;
namespace re = peers::real_engine;

class RealEngineJoin : public ost::e2e::LauncherFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LauncherFixture::SetUp());
        environment.unset("DISPLAY");
        ASSERT_NO_FATAL_FAILURE(InstallKit(game));
        engine = re::prepare(game, root + "/bin", std::chrono::seconds(8));
        if (!engine.error.empty())
            GTEST_SKIP() << engine.error;
        WriteSettings(game, ost::EncodeSettings(DefaultSettings()));
        // The player's choice for both engines: with it no engine file is missing.
        platform::Registry store = platform::Registry::forCurrentUser();
        for (const char* value : {"OpenGL", "Software"})
            ASSERT_EQ(store.setString("Software\\Ambrel\\Ostrand\\Engines", value, engine.program), platform::kSuccess);
        ASSERT_EQ(RunLauncher(game), 0) << Read(game + "/ostrand/startup.log");  // seeds the browser's store
        ASSERT_NE(Read(game + "/ostrand/startup.log").find("All required files found."), std::string::npos);

        peers::FakeServerConfig config;
        config.game = peers::FakeGame::Quake;
        config.hostName = "Real Engine";
        server = std::make_unique<peers::FakeGameServer>(config);
        ASSERT_TRUE(server->start());
    }
    void TearDown() override
    {
        if (server)
            server->stop();
    }
    int Join()
    {
        return ost::e2e::RunProgram({game + "/pellix-cli", "join", "127.0.0.1:" + std::to_string(server->port())},
                                    {.workingFolder = root, .stdoutPath = root + "/join.out"}, 60s);
    }
    std::string Diagnostics() const { return Read(root + "/join.out") + Read(game + "/ostrand/startup.log"); }

    const std::string game = root + "/My Game";
    re::Engine engine;
    std::unique_ptr<peers::FakeGameServer> server;
};

TEST_F(RealEngineJoin, QuakespasmExecutesBoostAndTheJoinScript)
{
    ASSERT_EQ(Join(), 0) << Diagnostics();
    const std::string log = re::waitForLog(engine, {"execing boost.cfg", "execing Pellix.cfg"});
    EXPECT_NE(log.find("execing boost.cfg"), std::string::npos) << log << Diagnostics();
    EXPECT_NE(log.find("execing Pellix.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("Connecting to 127.0.0.1:" + std::to_string(server->port())), std::string::npos) << log;
    EXPECT_EQ(re::failedExecs(log), std::vector<std::string>{}) << log;
    // The run log names the program with its full path, and its options are the family's.
    const std::string runLog = Read(game + "/ostrand/startup.log");
    EXPECT_NE(runLog.find("Engine for glvarn.exe: " + engine.program + " (quakespasm options)"), std::string::npos)
        << runLog;
    EXPECT_EQ(log.find("-gamma"), std::string::npos) << log;
}

TEST_F(RealEngineJoin, ServerGameFolderWithSpacesReachesTheEngineWhole)
{
    ASSERT_EQ(platform::makeDir(game + "/My Mod"), platform::kSuccess);
    platform::Registry store = platform::Registry::forCurrentUser();
    ASSERT_EQ(pellix::saveServerPrefs(store, server->endpoint().address, server->port(),
                                      pellix::ServerPrefs{"echo post connect", "my mod", "", ""}),
              platform::kSuccess);
    ASSERT_EQ(Join(), 0) << Diagnostics();
    const std::string log = re::waitForLog(engine, {"execing Pellix.cfg", "post connect"});
    EXPECT_NE(log.find("-game My Mod +exec Pellix.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("execing boost.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("execing Pellix.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("post connect"), std::string::npos) << log;
    EXPECT_EQ(re::failedExecs(log), std::vector<std::string>{}) << log;
    EXPECT_EQ(log.find("gamedir should be"), std::string::npos) << log;
}

}  // namespace
