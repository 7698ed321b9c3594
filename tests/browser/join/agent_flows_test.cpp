// The document's agent flows against the test agent (and a fake game server for the
// kick by number): host records, status texts, boxes and what reaches the agent.
#include <gtest/gtest.h>

#include <thread>

#include "browser/join/agent_flows.h"
#include "browser/model/cq_player.h"
#include "browser/model/cq_server.h"
#include "platform/registry.h"
#include "tests/browser/join/agent_fixture.h"
#include "tests/browser/join/recording_join_sink.h"
#include "tests/peers/gameservers/fake_game_server.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

class Flows : public test::AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        // hosts is default-constructed, so its sink is attached here, before any test changes a
        // record.
        hosts.setSink(&sink);
    }

    // The text of every kCmdConsoleCommand the agent received, in order. The kick tests compare
    // these to see exactly what was sent.
    std::vector<std::string> consoleCommands()
    {
        std::vector<std::string> texts;
        for (const auto& r : agent.requests())
            if (r.command == kCmdConsoleCommand)
                texts.push_back(r.text);
        return texts;
    }

    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
    test::RecordingJoinSink sink;
    TolvaneHostRecords hosts;
    AgentContext ctx{client, hosts, sink, registry};
    CQServer server{platform::ipv4(127, 0, 0, 1), 26000, kQuake};
};

// The first check posts the zero-padded status line and reports one host change. It also sets
// agentState to the address's credential multiplier.
TEST_F(Flows, AgentCheckCreatesAndRemovesTheHostRecord)
{
    EXPECT_TRUE(CheckForTolvaneAgent(client, server, hosts, sink));
    EXPECT_TRUE(hosts.hasAgent(loopback));
    EXPECT_FALSE(hosts.loggedOn(loopback));
    ASSERT_FALSE(sink.statuses.empty());
    EXPECT_EQ(sink.statuses[0], "127.000.000.001: Checking for Tolvane Agent...");
    EXPECT_EQ(sink.changedHosts, (std::vector<std::uint32_t>{loopback}));
    EXPECT_EQ(std::uint32_t(server.agentState.load()), credentialMultiplier(loopback));

    // A second answer changes nothing.
    EXPECT_TRUE(CheckForTolvaneAgent(client, server, hosts, sink));
    // The record already existed, so no second change is reported.
    EXPECT_EQ(sink.changedHosts.size(), 1u);

    // The agent drops far more requests than the engine's two attempts send, so the check gets no
    // answer, removes the record and reports a second change.
    peers::AgentBehaviour silent;
    silent.ignoreNext = 1000;
    agent.setBehaviour(silent);
    EXPECT_FALSE(CheckForTolvaneAgent(client, server, hosts, sink));
    EXPECT_FALSE(hosts.hasAgent(loopback));
    EXPECT_EQ(sink.changedHosts.size(), 2u);
}

// Any answer counts as an agent being present, even an error reply such as kErrVersionMismatch.
TEST_F(Flows, AgentCheckAnsweredWithAnErrorStillFindsAnAgent)
{
    peers::AgentBehaviour b;
    b.forcedError[kCmdQueryLogonState] = kErrVersionMismatch;
    agent.setBehaviour(b);
    EXPECT_TRUE(CheckForTolvaneAgent(client, server, hosts, sink));
    EXPECT_TRUE(hosts.hasAgent(loopback));
}

// With the engine stopped the check returns false, but the record made by ensure is not removed.
TEST_F(Flows, CancelledAgentCheckKeepsTheRecord)
{
    hosts.ensure(loopback);
    engine.stop();
    EXPECT_FALSE(CheckForTolvaneAgent(client, server, hosts, sink));
    EXPECT_TRUE(hosts.hasAgent(loopback));
}

// The sink answers the logon prompt with bob's name and password. The first prompt comes prefilled
// with "admin". The accepted name is stored in the registry as the default user name. The host
// record takes the rights and ports the agent reports for bob. No status line may contain the
// password.
TEST_F(Flows, LogonRemembersTheUserNameAndMarksTheHost)
{
    sink.logonUser = "bob";
    sink.logonPassword = "bobpw";
    ASSERT_TRUE(LogonFlow(ctx, server));
    EXPECT_EQ(sink.prefilledUser, "admin");
    EXPECT_EQ(registry.getString("SOFTWARE\\Ambrel\\Tolvane", "Default Username"), "bob");
    EXPECT_TRUE(hosts.loggedOn(loopback));
    auto record = hosts.find(loopback);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->user.name, "bob");
    EXPECT_EQ(record->user.rights, 0x204u);
    EXPECT_EQ(record->user.allowedPorts(), (std::vector<std::uint16_t>{27500, 27501}));
    EXPECT_EQ(sink.statuses.back(), "Logon successful");
    EXPECT_TRUE(sink.boxes.empty());
    for (const auto& s : sink.statuses)
        EXPECT_EQ(s.find("bobpw"), std::string::npos);

    // Logged on and the agent agrees: no second prompt.
    sink.prefilledUser.clear();
    ASSERT_TRUE(LogonFlow(ctx, server));
    EXPECT_TRUE(sink.prefilledUser.empty());
    EXPECT_EQ(agent.requestsOf(kCmdLogon), 1);

    // The agent forgot the logon: the prompt comes back, prefilled with the last name.
    ASSERT_TRUE(client.Logoff(loopback, 26000));
    sink.logonUser.clear();
    ASSERT_TRUE(LogonFlow(ctx, server));
    EXPECT_EQ(sink.prefilledUser, "bob");
}

// A declined prompt sends no logon and stores no name. A wrong password shows the agent's "Access
// denied." in an error box. A 20-character password is refused with the message that at most 14
// are accepted.
TEST_F(Flows, LogonRefusedOrCancelled)
{
    sink.logonAccepted = false;
    EXPECT_FALSE(LogonFlow(ctx, server));
    EXPECT_EQ(agent.requestsOf(kCmdLogon), 0);
    EXPECT_FALSE(registry.getString("SOFTWARE\\Ambrel\\Tolvane", "Default Username"));

    sink.logonAccepted = true;
    sink.logonPassword = "wrong";
    EXPECT_FALSE(LogonFlow(ctx, server));
    EXPECT_FALSE(hosts.loggedOn(loopback));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Tolvane Error");
    EXPECT_EQ(sink.boxes[0].text, "Access denied.");

    sink.logonPassword = std::string(20, 'p');
    EXPECT_FALSE(LogonFlow(ctx, server));
    EXPECT_EQ(sink.lastBoxText(), "The password is too long: the agent accepts at most 14 characters.");
}

// The agent already has admin logged on from 10.0.0.7. The flow still returns true and shows an
// information box, but loopback is only marked as having an agent, not as logged on.
TEST_F(Flows, LogonOfAUserLoggedOnElsewhereIsNotMarked)
{
    agent.logOn(platform::ipv4(10, 0, 0, 7), "admin");
    sink.logonPassword = "adminpw";
    EXPECT_TRUE(LogonFlow(ctx, server));
    EXPECT_FALSE(hosts.loggedOn(loopback));
    EXPECT_TRUE(hosts.hasAgent(loopback));
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].kind, "information");
    EXPECT_EQ(sink.boxes[0].caption, "Tolvane Logon");
    EXPECT_EQ(sink.boxes[0].text, "User already logged on.");
}

// The host starts marked logged on. With a silent agent the flow fails, clears the mark and shows
// "No response." before any prompt appears.
TEST_F(Flows, LogonWithoutAnAgentShowsNoResponse)
{
    hosts.setLoggedOn(loopback, true);
    peers::AgentBehaviour silent;
    silent.ignoreNext = 1000;
    agent.setBehaviour(silent);
    EXPECT_FALSE(LogonFlow(ctx, server));
    EXPECT_FALSE(hosts.loggedOn(loopback));
    EXPECT_EQ(sink.lastBoxText(), "No response.");
    EXPECT_TRUE(sink.prefilledUser.empty());
}

// The first logoff follows a real logon, so one kCmdLogoff is sent and the agent drops the user.
TEST_F(Flows, LogoffSendsLogoffOnlyWhenLoggedOn)
{
    sink.logonPassword = "adminpw";
    ASSERT_TRUE(LogonFlow(ctx, server));
    ASSERT_TRUE(LogoffFlow(ctx, server));
    EXPECT_EQ(agent.requestsOf(kCmdLogoff), 1);
    EXPECT_EQ(sink.statuses.back(), "Logoff successful");
    EXPECT_FALSE(hosts.loggedOn(loopback));
    EXPECT_TRUE(agent.loggedOnUser(loopback).empty());

    // Only the local record says logged on. The flow sends no logoff, clears the mark and still
    // succeeds.
    hosts.setLoggedOn(loopback, true);  // the agent no longer agrees
    ASSERT_TRUE(LogoffFlow(ctx, server));
    EXPECT_EQ(agent.requestsOf(kCmdLogoff), 1);
    EXPECT_FALSE(hosts.loggedOn(loopback));
}

// For a kQuakeWorld server the question offers only the by-number kick, preselected. The command
// uses player.number, as "kick 17", and goes to the server's port 27500, which the agent must list
// as a game port. Afterwards one refresh of that server is requested with 1000.
TEST_F(Flows, KickOnQuakeWorldIsByUserId)
{
    agent.logOn(loopback, "admin");
    peers::AgentGamePort qw;
    qw.port = 27500;
    qw.running = true;
    agent.addGamePort(qw);
    CQServer world(loopback, 27500, kQuakeWorld);
    world.name = "Fragfest";
    CQPlayer player;
    player.name = std::string("\xC2ob", 3);
    player.number = 17;
    // A fourth argument of true asks the kick question first; false skips it.
    ASSERT_TRUE(KickFlow(ctx, world, player, true, engine));
    EXPECT_EQ(sink.kickText, "Kick Bob from Fragfest?");
    EXPECT_FALSE(sink.kickByNameEnabled);
    EXPECT_EQ(sink.kickPreselected, KickMode::ByNumber);
    EXPECT_EQ(consoleCommands(), (std::vector<std::string>{"kick 17\n"}));
    EXPECT_EQ(agent.requests().back().port, 27500);
    ASSERT_EQ(sink.refreshes.size(), 1u);
    EXPECT_EQ(sink.refreshes[0].first, &world);
    EXPECT_EQ(sink.refreshes[0].second, 1000);
}

// A by-name kick quotes the name, as "kick \"Ranger\"", both with and without the question. When
// the question is declined, the flow returns false and nothing more is sent.
TEST_F(Flows, KickOnQuakeByNameWithAndWithoutConfirmation)
{
    agent.logOn(loopback, "admin");
    CQPlayer player;
    player.name = "Ranger";
    player.number = 3;
    ASSERT_TRUE(KickFlow(ctx, server, player, false, engine));
    ASSERT_TRUE(KickFlow(ctx, server, player, true, engine));
    EXPECT_TRUE(sink.kickByNameEnabled);
    EXPECT_EQ(sink.kickPreselected, KickMode::ByName);
    EXPECT_EQ(consoleCommands(), (std::vector<std::string>{"kick \"Ranger\"\n", "kick \"Ranger\"\n"}));

    sink.kickConfirmed = false;
    EXPECT_FALSE(KickFlow(ctx, server, player, true, engine));
    EXPECT_EQ(consoleCommands().size(), 2u);
}

// A quote or a newline in the name would end the quoted argument or the command line early. The
// flow refuses such names before sending anything and shows kKickNameUnsafe.
TEST_F(Flows, NameThatWouldBreakOutOfTheCommandIsNotSent)
{
    agent.logOn(loopback, "admin");
    for (const char* name : {"x\";rcon_password \"owned", "line\nquit"}) {
        CQPlayer player;
        player.name = name;
        EXPECT_FALSE(KickFlow(ctx, server, player, false, engine));
    }
    EXPECT_TRUE(consoleCommands().empty());
    EXPECT_EQ(sink.lastBoxText(), kKickNameUnsafe);
}

// No user is logged on at the agent, so the console command is refused. Its error text is shown
// and no refresh is requested.
TEST_F(Flows, KickRejectedByTheAgentShowsItsError)
{
    CQPlayer player;
    player.name = "Ranger";
    EXPECT_FALSE(KickFlow(ctx, server, player, false, engine));
    EXPECT_EQ(sink.lastBoxText(), "User not logged in.");
    EXPECT_TRUE(sink.refreshes.empty());
}

// A fake game server with Alpha, Ranger and Gamma runs on a port the agent lists. admin is logged
// on from loopback, and the sink answers the kick question with by-number.
class KickByNumber : public Flows {
protected:
    void SetUp() override
    {
        Flows::SetUp();
        peers::FakeServerConfig config;
        config.game = peers::FakeGame::Quake;
        for (const char* name : {"Alpha", "Ranger", "Gamma"}) {
            peers::FakePlayer p;
            p.name = name;
            config.players.push_back(p);
        }
        game = std::make_unique<peers::FakeGameServer>(config);
        ASSERT_TRUE(game->start());
        peers::AgentGamePort port;
        port.port = game->port();
        port.running = true;
        agent.addGamePort(port);
        agent.logOn(loopback, "admin");
        quake = std::make_unique<CQServer>(loopback, game->port(), kQuake);
        sink.kickByNumber = true;
    }
    std::unique_ptr<peers::FakeGameServer> game;
    std::unique_ptr<CQServer> quake;
};

// Before kicking by number the flow queries the server again. Ranger is second in that answer, so
// "kick # 2" is sent, not the stale 9.
TEST_F(KickByNumber, UsesTheSlotOfTheFreshQuery)
{
    CQPlayer player;
    player.name = "Ranger";
    player.number = 9;  // stale: the server has moved the player
    ASSERT_TRUE(KickFlow(ctx, *quake, player, true, engine));
    EXPECT_EQ(consoleCommands(), (std::vector<std::string>{"kick # 2\n"}));
}

// A name missing from the fresh query sends no kick. The flow shows kKickPlayerGone and requests a
// refresh with 0 instead of 1000.
TEST_F(KickByNumber, PlayerWhoLeftIsNotKicked)
{
    CQPlayer player;
    player.name = "Ghost";
    EXPECT_FALSE(KickFlow(ctx, *quake, player, true, engine));
    EXPECT_TRUE(consoleCommands().empty());
    EXPECT_EQ(sink.lastBoxText(), kKickPlayerGone);
    EXPECT_EQ(sink.boxes.back().caption, "Pellix");
    ASSERT_EQ(sink.refreshes.size(), 1u);
    EXPECT_EQ(sink.refreshes[0].second, 0);
}

// Several players after one question: one fresh query serves them all; a player who
// has left is reported and the others are still kicked.
TEST_F(KickByNumber, EverySelectedPlayerAfterOneQuestion)
{
    // In the fresh query Gamma is third and Alpha first, and they are kicked in selection order.
    // Ghost is missing, so it is reported and the flow returns false even though the others were
    // kicked.
    std::vector<CQPlayer> players(3);
    players[0].name = "Gamma";
    players[1].name = "Ghost";
    players[2].name = "Alpha";
    const int queriesBefore = game->totalRequests();
    ASSERT_FALSE(
        KickPlayersFlow(ctx, *quake, {&players[0], &players[1], &players[2]}, true, kKickSelectedPlayers, engine));
    EXPECT_EQ(sink.kickText, kKickSelectedPlayers);
    EXPECT_EQ(consoleCommands(), (std::vector<std::string>{"kick # 3\n", "kick # 1\n"}));
    EXPECT_EQ(sink.lastBoxText(), kKickPlayerGone);
    // Server info and the three players' requests of one query.
    EXPECT_EQ(game->totalRequests() - queriesBefore, 4);
    ASSERT_FALSE(sink.refreshes.empty());
    EXPECT_EQ(sink.refreshes.back().second, 1000);

    // Declining the one question kicks nobody.
    sink.kickConfirmed = false;
    EXPECT_FALSE(KickPlayersFlow(ctx, *quake, {&players[0]}, true, kKickSelectedPlayers, engine));
    EXPECT_EQ(consoleCommands().size(), 2u);
}

// With the game server stopped the fresh query fails, so nothing is sent and the refresh failure
// is shown.
TEST_F(KickByNumber, UnreachableServerIsNotKicked)
{
    game->stop();
    CQPlayer player;
    player.name = "Ranger";
    EXPECT_FALSE(KickFlow(ctx, *quake, player, true, engine));
    EXPECT_EQ(sink.lastBoxText(), "Unable to refresh server prior to deleting player by number.");
    EXPECT_TRUE(consoleCommands().empty());
}

// PrepareManage runs the agent check first, so the check's status line comes before anything else.
// It then logs on.
TEST_F(Flows, ManageChecksForTheAgentThenLogsOn)
{
    sink.logonPassword = "adminpw";
    ASSERT_TRUE(PrepareManage(ctx, server));
    EXPECT_TRUE(hosts.loggedOn(loopback));
    EXPECT_EQ(sink.statuses.front(), "127.000.000.001: Checking for Tolvane Agent...");

    // With the records cleared and a silent agent, the check fails and the manage step stops
    // without creating a record.
    hosts.clear();
    peers::AgentBehaviour silent;
    silent.ignoreNext = 1000;
    agent.setBehaviour(silent);
    EXPECT_FALSE(PrepareManage(ctx, server));
    EXPECT_FALSE(hosts.hasAgent(loopback));
}

// A user with listed ports who asks for an unlisted port (26000) gets the first listed port,
// 27500. A listed port is kept. Adding kRightAllPorts keeps any port. A user with no listed ports
// keeps the requested port.
TEST(ManagedPort, ListedPortsOnlyUnlessAllPorts)
{
    TolvaneUser user;
    user.rights = 0x204;
    user.setAllowedPorts({27500, 27501});
    EXPECT_EQ(ManagedPort(user, 26000), 27500);
    EXPECT_EQ(ManagedPort(user, 27501), 27501);
    user.rights |= kRightAllPorts;
    EXPECT_EQ(ManagedPort(user, 26000), 26000);
    TolvaneUser none;
    none.rights = 0x204;
    EXPECT_EQ(ManagedPort(none, 26000), 26000);
}

// setLoggedOn alone makes a record for host 2. clear() empties the records and reports every host
// it held, here 1 then 2, so each one is redrawn.
TEST(HostRecords, ClearingTheDocumentRedrawsEveryHost)
{
    test::RecordingJoinSink sink;
    TolvaneHostRecords hosts(&sink);
    hosts.ensure(1);
    hosts.setLoggedOn(2, true);
    sink.changedHosts.clear();
    hosts.clear();
    EXPECT_EQ(hosts.size(), 0u);
    EXPECT_EQ(sink.changedHosts, (std::vector<std::uint32_t>{1, 2}));
}

// Four threads each run 500 rounds of ensure, setLoggedOn and remove over hosts 0 to 15 at the
// same time. Afterwards at most 16 records can remain.
TEST(HostRecords, WorkersAndTheInterfaceMayChangeThemAtOnce)
{
    test::RecordingJoinSink sink;
    TolvaneHostRecords hosts(&sink);
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < 500; ++i) {
                hosts.ensure(i % 16);
                hosts.setLoggedOn(i % 16, (i + t) % 2 == 0);
                if (i % 7 == t)
                    hosts.remove(i % 16);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_LE(hosts.size(), 16u);
}

}  // namespace
}  // namespace pellix
