// The agent check wired into the document's refresh workers: a refresh with request
// flag 8 asks the test agent on the worker's own engine and keeps the host records.
#include <gtest/gtest.h>

#include "browser/join/tolvane_agent_check.h"
#include "tests/browser/join/recording_join_sink.h"
#include "tests/browser/doc/refresh_fixture.h"
#include "tests/peers/agent/test_agent.h"

namespace {

using namespace refreshtest;

// The core's agent check factory points at the test agent's port. Worker checks therefore write to
// hosts, and hosts reports changes to sink. The farm serves one server in the "Agents" group.
TEST(AgentCheckRefresh, FlagEightRecordsTheAgentOfTheServersHost)
{
    peers::AgentConfig config;
    config.credentialKey = pellix::kDefaultCredentialKey;
    peers::TestAgent agent(config);
    ASSERT_TRUE(agent.start());

    DocumentModel doc;
    RecordingView view;
    FakeFarm farm;
    farm.add(quakeWorldServer("agent host"));
    farm.addTo(addGroup(doc, "Agents"), kQuakeWorld);
    pellix::test::RecordingJoinSink sink;
    pellix::TolvaneHostRecords hosts(&sink);
    PellixDocCore core(doc, fastSettings(2), view);
    core.setAgentCheckFactory(pellix::MakeTolvaneAgentCheckFactory(hosts, agent.port()));
    core.start();
    core.buildTree(false);
    // The first server node under the first group, built by buildTree.
    TreeNode& node = *core.tree().root().children.at(0)->children.at(0);
    const std::uint32_t host = doc.groups[0]->servers[0]->ip();

    // One flagged refresh sends exactly one kCmdQueryLogonState. The host gets a record marked not
    // logged on, and the sink hears of one changed host.
    core.refreshItem(node, RequestFlag::AgentCheck, true);
    EXPECT_TRUE(hosts.hasAgent(host));
    EXPECT_FALSE(hosts.loggedOn(host));
    EXPECT_EQ(agent.requestsOf(pellix::kCmdQueryLogonState), 1);
    EXPECT_EQ(sink.changedHosts, (std::vector<std::uint32_t>{host}));
    ASSERT_TRUE(runUntilIdle(core));
    // The view's statuses are checked only after runUntilIdle. The address is shown zero-padded.
    bool shown = false;
    for (const auto& s : view.statuses)
        shown |= s == "127.000.000.001: Checking for Tolvane Agent...";
    EXPECT_TRUE(shown);

    // A plain refresh leaves the agent alone.
    core.refreshItem(node, {}, true);
    EXPECT_EQ(agent.requestsOf(pellix::kCmdQueryLogonState), 1);

    // With the agent stopped, the check removes the host record, while the ServerInfo part still
    // reaches the server and leaves responded true.
    agent.stop();
    core.refreshItem(node, RequestFlag::AgentCheck | RequestFlag::ServerInfo, true);
    EXPECT_FALSE(hosts.hasAgent(host));
    EXPECT_TRUE(doc.groups[0]->servers[0]->responded);
    ASSERT_TRUE(runUntilIdle(core));
}

}  // namespace
