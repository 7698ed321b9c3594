// Agent datagrams: every request's length and fields, and the reply parsers' length
// checks and caps.
#include <gtest/gtest.h>

#include <cstring>

#include "browser/join/tolvane_protocol.h"

namespace pellix {
namespace {

std::uint32_t u32(const AgentBytes& b, std::size_t at)
{
    return std::uint32_t(b.at(at)) | std::uint32_t(b.at(at + 1)) << 8 | std::uint32_t(b.at(at + 2)) << 16 |
           std::uint32_t(b.at(at + 3)) << 24;
}
std::uint16_t u16(const AgentBytes& b, std::size_t at) { return std::uint16_t(b.at(at) | b.at(at + 1) << 8); }
std::string text(const AgentBytes& b, std::size_t at)
{
    std::string s;
    while (at < b.size() && b[at])
        s.push_back(char(b[at++]));
    return s;
}

struct RequestCase {
    const char* name;
    AgentBytes bytes;
    std::uint32_t command;
    std::size_t length;
    std::uint16_t port;
};

class Requests : public testing::TestWithParam<RequestCase> {};

TEST_P(Requests, CarryHeaderLengthAndCommand)
{
    const RequestCase& c = GetParam();
    ASSERT_EQ(c.bytes.size(), c.length);
    EXPECT_EQ(u32(c.bytes, 0), 0x01207777u);
    EXPECT_EQ(u16(c.bytes, 4), c.port);
    EXPECT_EQ(u16(c.bytes, 6), c.length);
    EXPECT_EQ(u32(c.bytes, 8), c.command);
}

std::array<std::uint8_t, 400> block()
{
    std::array<std::uint8_t, 400> b;
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = std::uint8_t(i * 7);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Requests,
    testing::Values(RequestCase{"ConsoleCommand", *consoleCommandRequest("status\n", 26000), 0x100, 276, 26000},
                    RequestCase{"ReadConsole", readConsoleRequest(4, 26001), 0x101, 24, 26001},
                    RequestCase{"StopServer", requestHeaderOnly(kCmdStopServer, 27500), 0x102, 20, 27500},
                    RequestCase{"StartServer", *startServerRequest("qwsv.exe +map e1m1", 32, 27500), 0x103, 25 + 18,
                                27500},
                    RequestCase{"ServerRunning", requestHeaderOnly(kCmdServerRunning, 1), 0x104, 20, 1},
                    RequestCase{"QueryLogonState", queryLogonStateRequest(26000), 0x105, 28, 26000},
                    RequestCase{"ListPorts", requestHeaderOnly(kCmdListPorts, 26000), 0x107, 20, 26000},
                    RequestCase{"Vitals", requestHeaderOnly(kCmdVitals, 26000), 0x108, 20, 26000},
                    RequestCase{"SystemInfo", requestHeaderOnly(kCmdSystemInfo, 26000), 0x109, 20, 26000},
                    RequestCase{"LaunchSettings", launchSettingsRequest(kLaunchRead, 26000), 0x110, 308, 26000},
                    RequestCase{"UpdateUser", updateUserRequest(TolvaneUser{}, kUserCreate, block()), 0x111, 452, 0},
                    RequestCase{"UserDetails", *userDetailsRequest("admin"), 0x112, 26, 0},
                    RequestCase{"ListUsers", requestHeaderOnly(kCmdListUsers, 0), 0x113, 20, 0},
                    RequestCase{"Logoff", requestHeaderOnly(kCmdLogoff, 26000), 0xF001, 20, 26000},
                    RequestCase{"Logon", logonRequest(block(), 26000), 0xF003, 420, 26000}),
    [](const testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(RequestFields, TextsAndNumbersSitAtTheirOffsets)
{
    auto console = *consoleCommandRequest("kick # 3\n", 1);
    EXPECT_EQ(text(console, 20), "kick # 3\n");
    EXPECT_EQ(u32(readConsoleRequest(3, 1), 20), 3u);
    auto start = *startServerRequest("qwsv", 32, 1);
    EXPECT_EQ(u32(start, 20), 32u);
    EXPECT_EQ(text(start, 24), "qwsv");
    EXPECT_EQ(start.back(), 0);
    auto logon = queryLogonStateRequest(1);
    EXPECT_EQ(u32(logon, 20), 0u);
    EXPECT_EQ(text(*userDetailsRequest("bob"), 20), "bob");

    LaunchSettingsRecord record{true, true, 3600, false, 7200, "qwsv.exe -port 27500"};
    auto store = launchSettingsRequest(kLaunchStore, 27500, &record);
    EXPECT_EQ(u32(store, 20), 1u);
    EXPECT_EQ(u32(store, 28), 1u);
    EXPECT_EQ(u32(store, 32), 1u);
    EXPECT_EQ(u32(store, 36), 3600u);
    EXPECT_EQ(u32(store, 40), 0u);
    EXPECT_EQ(u32(store, 44), 7200u);
    EXPECT_EQ(u32(store, 48), 32u);
    EXPECT_EQ(text(store, 52), "qwsv.exe -port 27500");
    auto read = launchSettingsRequest(kLaunchRead, 27500);
    EXPECT_EQ(u32(read, 20), 0u);
    EXPECT_EQ(u32(read, 48), 32u);
    EXPECT_EQ(u32(launchSettingsRequest(kLaunchRemove, 27500), 20), 0xFFFFFFFFu);

    TolvaneUser user;
    user.rights = 0x204;
    user.setAllowedPorts({27500, 27501});
    auto update = updateUserRequest(user, kUserModify | kUserNewPassword, block());
    EXPECT_EQ(u32(update, 20), 0x204u);
    EXPECT_EQ(u32(update, 24), 0x1Cu);
    EXPECT_EQ(u32(update, 28), 2u);
    EXPECT_EQ(u16(update, 32), 27500);
    EXPECT_EQ(u16(update, 34), 27501);
    EXPECT_EQ(u16(update, 36), 0);
    EXPECT_EQ(update[52], block()[0]);
    EXPECT_EQ(update[451], block()[399]);
    EXPECT_EQ(logonRequest(block(), 1)[20 + 140], block()[140]);
}

TEST(RequestFields, TextsWithoutRoomAreRefused)
{
    EXPECT_TRUE(consoleCommandRequest(std::string(255, 'a'), 1));
    EXPECT_FALSE(consoleCommandRequest(std::string(256, 'a'), 1));
    EXPECT_TRUE(startServerRequest(std::string(255, 'a'), 32, 1));
    EXPECT_FALSE(startServerRequest(std::string(256, 'a'), 32, 1));
    EXPECT_FALSE(userDetailsRequest(std::string(100, 'a')));
}

// A reply of `size` bytes with the header filled.
AgentBytes reply(std::size_t size, std::uint32_t command, std::uint32_t status = 1, std::int32_t error = 0)
{
    AgentBytes b(size, 0);
    auto put = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    put(0, 0x01207777);
    put(8, command);
    put(12, status);
    put(16, std::uint32_t(error));
    return b;
}
void put32(AgentBytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + std::size_t(i)) = std::uint8_t(v >> (8 * i));
}
void put16(AgentBytes& b, std::size_t at, std::uint16_t v)
{
    b.at(at) = std::uint8_t(v);
    b.at(at + 1) = std::uint8_t(v >> 8);
}

TEST(Replies, HeaderNeedsTwentyBytes)
{
    auto b = reply(20, 0x105, 1, -1);
    auto h = parseReplyHeader(b);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->word0, 0x01207777u);
    EXPECT_EQ(h->command, 0x105u);
    EXPECT_EQ(h->status, 1u);
    EXPECT_EQ(h->error, -1);
    b.pop_back();
    EXPECT_FALSE(parseReplyHeader(b));
}

TEST(Replies, LogonPortCountAboveTenGivesNoPorts)
{
    auto b = reply(48, 0xF003);
    put32(b, 20, 0x7F);
    put32(b, 24, 2);
    put16(b, 28, 26000);
    put16(b, 30, 26001);
    TolvaneUser user;
    ASSERT_TRUE(parseLogonReply(b, user));
    EXPECT_EQ(user.rights, 0x7Fu);
    EXPECT_EQ(user.allowedPorts(), (std::vector<std::uint16_t>{26000, 26001}));
    put32(b, 24, 11);
    ASSERT_TRUE(parseLogonReply(b, user));
    EXPECT_EQ(user.portCount, 0u);
    EXPECT_TRUE(user.allowedPorts().empty());
    // Ports promised but cut off.
    put32(b, 24, 10);
    b.resize(40);
    EXPECT_FALSE(parseLogonReply(b, user));
    EXPECT_FALSE(parseLogonReply(reply(27, 0xF003), user));
}

TEST(Replies, ListPortsCountIsCappedByTheLimitAndTheDatagram)
{
    auto b = reply(424, 0x107);
    put32(b, 20, 0xFFFFFFFF);
    for (std::size_t i = 0; i < 200; ++i)
        put16(b, 24 + 2 * i, std::uint16_t(1000 + i));
    std::vector<std::uint16_t> ports;
    ASSERT_TRUE(parseListPortsReply(b, ports));
    EXPECT_EQ(ports.size(), 200u);
    EXPECT_EQ(ports.back(), 1199);
    b.resize(30);
    ASSERT_TRUE(parseListPortsReply(b, ports));
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{1000, 1001, 1002}));
    EXPECT_FALSE(parseListPortsReply(reply(23, 0x107), ports));
}

TEST(Replies, VitalsProcessorCountIsCapped)
{
    auto b = reply(72, 0x108);
    put32(b, 20, 1 << 30);
    put32(b, 24, 1 << 29);
    put32(b, 28, 50);
    for (std::size_t i = 0; i < 10; ++i)
        put32(b, 32 + 4 * i, std::uint32_t(i * 10));
    VitalsReply v;
    ASSERT_TRUE(parseVitalsReply(b, v));
    EXPECT_EQ(v.totalMemory, 1u << 30);
    EXPECT_EQ(v.availableMemory, 1u << 29);
    EXPECT_EQ(v.processorLoad.size(), 10u);
    b.resize(40);
    ASSERT_TRUE(parseVitalsReply(b, v));
    EXPECT_EQ(v.processorLoad, (std::vector<std::uint32_t>{0, 10}));
    EXPECT_FALSE(parseVitalsReply(reply(31, 0x108), v));
}

TEST(Replies, SystemInfoSplitsNameAndProcessorAndNeverReadsPastTheEnd)
{
    auto b = reply(1096, 0x109);
    put32(b, 20, 5);
    put32(b, 24, 1);
    put32(b, 28, 2600);
    put32(b, 32, 2);
    put32(b, 36, 0);
    put32(b, 40, 0x40000000);
    put32(b, 44, 2);
    const std::string vendor = "AuthenticAMD";
    std::copy(vendor.begin(), vendor.end(), b.begin() + 48);
    put32(b, 60, 1400);
    put32(b, 64, 1u << 23);
    put32(b, 68, 0x6A3);
    const std::string body = "FRAGHOST\nAMD Athlon";
    std::copy(body.begin(), body.end(), b.begin() + 72);
    SystemInfoReply s;
    ASSERT_TRUE(parseSystemInfoReply(b, s));
    EXPECT_EQ(s.majorVersion, 5u);
    EXPECT_EQ(s.buildNumber, 2600u);
    EXPECT_EQ(s.vendor, "AuthenticAMD");
    EXPECT_EQ(s.speedMhz, 1400u);
    EXPECT_EQ(s.featureFlags, 1u << 23);
    EXPECT_EQ(s.signature, 0x6A3u);
    EXPECT_EQ(s.computerName, "FRAGHOST");
    EXPECT_EQ(s.processorDescription, "AMD Athlon");
    EXPECT_TRUE(s.hasDescription);
    // Text without a zero byte up to the end of a short datagram.
    b.resize(72 + 4);
    ASSERT_TRUE(parseSystemInfoReply(b, s));
    EXPECT_EQ(s.computerName, "FRAG");
    EXPECT_FALSE(s.hasDescription);
    EXPECT_FALSE(parseSystemInfoReply(reply(71, 0x109), s));
}

TEST(Replies, LaunchSettingsFieldsAndShortReplies)
{
    auto b = reply(328, 0x110);
    put32(b, 20, 1);
    put32(b, 24, 0x89ABCDEF);
    put32(b, 28, 0x01234567);
    b[32] = 10, b[33] = 0, b[34] = 0, b[35] = 7;
    put32(b, 44, 0xFFFFFFFE);
    put32(b, 48, 1);
    put32(b, 56, 3600);
    put32(b, 68, 32);
    std::fill(b.begin() + 72, b.end(), 'c');  // a command line without a zero byte
    LaunchSettingsReply r;
    ASSERT_TRUE(parseLaunchSettingsReply(b, r));
    EXPECT_EQ(r.running, 1u);
    EXPECT_EQ(r.lastStart, 0x0123456789ABCDEFull);
    EXPECT_EQ(r.startedBy & 0xFF, 10u);  // network order: first octet first
    EXPECT_EQ(r.stoppedBy, 0xFFFFFFFEu);
    EXPECT_EQ(r.startWithAgent, 1u);
    EXPECT_EQ(r.dailyStartSeconds, 3600u);
    EXPECT_EQ(r.startParameter, 32u);
    EXPECT_EQ(r.commandLine, std::string(256, 'c'));
    EXPECT_FALSE(parseLaunchSettingsReply(reply(71, 0x110), r));
}

TEST(Replies, UserListEndsAtTheEmptyNameOrTheDatagram)
{
    auto b = reply(20, 0x113);
    for (const char* n : {"admin", "bob", ""}) {
        b.insert(b.end(), n, n + std::strlen(n));
        b.push_back(0);
    }
    b.insert(b.end(), {'x', 0});  // after the end of the list
    std::vector<std::string> names;
    ASSERT_TRUE(parseListUsersReply(b, names));
    EXPECT_EQ(names, (std::vector<std::string>{"admin", "bob"}));
    auto cut = reply(20, 0x113);
    cut.insert(cut.end(), {'a', 0, 'b', 'o'});
    ASSERT_TRUE(parseListUsersReply(cut, names));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "bo"}));
}

TEST(Replies, UserDetailsByStatus)
{
    auto b = reply(148, 0x112, 1);
    put32(b, 20, 0x204);
    put32(b, 24, 1);
    put16(b, 28, 27500);
    b[48] = 'b', b[49] = 'o', b[50] = 'b';
    TolvaneUser u;
    ASSERT_TRUE(parseUserDetailsReply(b, u));
    EXPECT_EQ(u.name, "bob");
    EXPECT_EQ(u.rights, 0x204u);
    EXPECT_EQ(u.allowedPorts(), (std::vector<std::uint16_t>{27500}));
    put32(b, 12, 0);
    TolvaneUser missing;
    ASSERT_TRUE(parseUserDetailsReply(b, missing));
    EXPECT_EQ(missing.rights, 0u);
    EXPECT_FALSE(parseUserDetailsReply(reply(48, 0x112), missing));
}

TEST(Replies, ConsolePageTextStopsAtFourHundredBytes)
{
    auto b = reply(24, 0x101);
    put32(b, 20, 2);
    b.insert(b.end(), 500, 'z');
    ConsolePage page;
    ASSERT_TRUE(parseConsolePage(b, page));
    EXPECT_EQ(page.page, 2u);
    EXPECT_EQ(page.text.size(), 400u);
    EXPECT_FALSE(parseConsolePage(reply(23, 0x101), page));
}

TEST(ErrorTexts, EveryCodeOfTheTableAndTheRest)
{
    const std::pair<std::int32_t, const char*> table[] = {
        {0, "No error."},
        {1, "Reserved 1"},
        {2, "Unsupported request."},
        {3, "Unknown response."},
        {4, "Reserved 4"},
        {5, "Access denied."},
        {6, "User not logged in."},
        {7, "Game server not found."},
        {8, "Game server already running."},
        {9, "Razedo not found."},
        {10, "Failed to start game server."},
        {11, "No response."},
        {12, "Not all packets were received."},
        {13, "Request cancelled."},
        {14, "Unknown response."},
        {15, "Mismatch with server's Tolvane protocol version."},
        {16, "Remote registry call failed."},
        {17, "Tolvane user not found."},
        {18, "Unknown response."},
        {-1, "General failure."},
        {-2, "Unknown response."},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(tolvaneErrorText(code), text) << code;
}

}  // namespace
}  // namespace pellix
