// The launcher's plain start and its demo playback with quakespasm as the player's
// OpenGL engine, in a game folder whose name holds a space: quakespasm refuses a "-game"
// path and finds scripts only by their exact names, so its log shows that every name the
// launcher handed over was right.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "launcher/launching/actions.h"
#include "launcher/launching/engine_choice.h"
#include "launcher/launching/engine_command.h"
#include "platform/process.h"
#include "tests/e2e/real-engine/real_engine.h"
#include "tests/launcher/launching/launching_fixture.h"

namespace ost {
namespace {

namespace re = peers::real_engine;

class RealEngine : public testing::GameFolderTest {
protected:
    std::string GameFolderName() const override { return "My Game"; }
    void SetUp() override
    {
        GameFolderTest::SetUp();
        engine = re::prepare(game, root + "/bin", std::chrono::seconds(6));
        if (!engine.error.empty())
            GTEST_SKIP() << engine.error;
        SaveEngineChoice({engine.program, ""});
        settings.HidePlainStartNote = 1;
        StartRunLog();
    }
    void TearDown() override
    {
        // The engine would run out its time; it is ended with its test.
        if (pid > 0)
            ::kill(pid, SIGTERM);
        for (int i = 0; i < 200 && pid > 0 && platform::isProcessRunning(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        GameFolderTest::TearDown();
    }
    re::Engine engine;
    int pid = 0;
};

TEST_F(RealEngine, PlainStartRunsTheBoostScript)
{
    pid = PlainStart(context, {});
    ASSERT_GT(pid, 0) << ::testing::PrintToString(dialogs.titles());
    const std::string log = re::waitForLog(engine, {"execing boost.cfg"});
    EXPECT_NE(log.find("execing autoexec.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("execing boost.cfg"), std::string::npos) << log;
    EXPECT_EQ(re::failedExecs(log), std::vector<std::string>{}) << log;
    EXPECT_EQ(log.find("gamedir should be"), std::string::npos) << log;
    // The run log names the program with its full path.
    EXPECT_NE(LogText().find("\r\n" + engine.program + " -width 640"), std::string::npos) << LogText();
}

TEST_F(RealEngine, DemoWithSpacesPlaysFromAGameFolderOfItsOwn)
{
    Write(Id1Folder("Team Tourney FINAL.dem"), "demo");
    // The demo list and the launcher's demo word hand the name over as they found it.
    pid = ViewDemoInWindow(context, "team tourney final.dem");
    ASSERT_GT(pid, 0) << ::testing::PrintToString(dialogs.titles());
    const std::string log = re::waitForLog(engine, {"execing playdem.cfg"});
    EXPECT_NE(log.find("-game ostrand_demplay"), std::string::npos) << log;
    EXPECT_NE(log.find("execing boost.cfg"), std::string::npos) << log;
    EXPECT_NE(log.find("execing playdem.cfg"), std::string::npos) << log;
    EXPECT_EQ(re::failedExecs(log), std::vector<std::string>{}) << log;
    EXPECT_EQ(log.find("gamedir should be"), std::string::npos) << log;
    EXPECT_TRUE(Read(GameFolder("ostrand_demplay/playdem.cfg")).ends_with("\r\nplaydemo \"Team Tourney FINAL.dem\""));
}

}  // namespace
}  // namespace ost
