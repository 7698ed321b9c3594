#pragma once
// A test agent on 127.0.0.1 and a client on its own engine, with short waits.
#include <gtest/gtest.h>

#include "browser/join/tolvane_client.h"
#include "browser/net/udp_engine.h"
#include "platform/udp.h"
#include "tests/browser/join/agent_config.h"
#include "tests/peers/agent/test_agent.h"

namespace pellix::test {

class AgentFixture : public ::testing::Test {
protected:
    explicit AgentFixture(peers::AgentConfig config = standardAgentConfig()) : agent(std::move(config)) {}

    void SetUp() override
    {
        ASSERT_TRUE(agent.start());
        engine.setWait(200);
        engine.setAttempts(2);
        ASSERT_TRUE(engine.open());
        client.setAgentPort(agent.port());
    }

    bool logOn(const std::string& name, const std::string& password)
    {
        TolvaneUser user;
        user.name = name;
        return client.Logon(loopback, user, password, credentialMultiplier(loopback), 26000);
    }

    const std::uint32_t loopback = platform::ipv4(127, 0, 0, 1);
    peers::TestAgent agent;
    UdpEngine engine;
    TolvaneClient client{engine};
};

}  // namespace pellix::test
