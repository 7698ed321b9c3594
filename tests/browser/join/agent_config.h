#pragma once
// The test agent's standard set-up: three users (an administrator, a user of two ports
// with rights 0x204, a console viewer), two game ports, five console pages, vital
// statistics with one processor value out of range, and system facts.
#include "browser/join/credential_block.h"
#include "tests/peers/agent/test_agent.h"

namespace pellix::test {

inline peers::AgentConfig standardAgentConfig()
{
    peers::AgentConfig c;
    c.credentialKey = kDefaultCredentialKey;
    c.users = {
        {"admin", "adminpw", 0xFFFFFFFF, {}},
        {"bob", "bobpw", 0x204, {27500, 27501}},
        {"viewer", "look", 0x040, {26000}},
    };
    peers::AgentGamePort quake;
    quake.port = 26000;
    quake.running = true;
    quake.commandLine = "quake.exe -dedicated 16";
    peers::AgentGamePort qw;
    qw.port = 27500;
    qw.commandLine = "qwsv.exe";
    qw.dailyStart = true;
    qw.dailyStartSeconds = 6 * 3600;
    c.ports = {quake, qw};
    c.console = {"]status\n", "map: e1m1\n", "players: 3\n", "Bob entered the game\n", "Bob: hi\n\n"};
    c.totalMemory = 512u << 20;
    c.availableMemory = 128u << 20;
    c.processorLoad = {12, 101};
    c.physicalMemory = 512u << 20;
    c.processorCount = 2;
    c.speedMhz = 1400;
    c.featureFlags = 1u << 23;
    c.signature = 0x6A3;
    c.vendor = "AuthenticAMD";
    c.systemText = "FRAGHOST\nAMD Athlon(tm) Processor";
    return c;
}

}  // namespace pellix::test
