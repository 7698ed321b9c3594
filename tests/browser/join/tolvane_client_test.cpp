// Every agent command against the test agent over UDP on loopback, and the exchange
// rules: replies from another port, replies of another command, silence, stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "browser/join/agent_flows.h"
#include "browser/model/quake_text.h"
#include "platform/host_address.h"
#include "platform/registry.h"
#include "platform/udp.h"
#include "tests/browser/join/agent_fixture.h"
#include "tests/browser/join/recording_join_sink.h"
#include "tests/platform/temp_folder.h"

namespace pellix {
namespace {

using namespace std::chrono_literals;
using test::AgentFixture;

class Client : public AgentFixture {};

// QueryLogonState succeeds whether or not a user is logged on. The logon state itself comes back
// in lastError: kErrNotLoggedIn before the logon, kErrNone after it.
TEST_F(Client, LogonStateReportsTheAddressTheAgentSees)
{
    std::uint32_t seen = 0;
    ASSERT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(seen, loopback);
    EXPECT_EQ(client.lastError(), kErrNotLoggedIn);
    EXPECT_EQ(client.lastReplyWord(), kTolvaneMagic);
    ASSERT_TRUE(logOn("admin", "adminpw"));
    ASSERT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(client.lastError(), kErrNone);

    // When the agent reports address zero, the client puts the first IPv4 address of this host in
    // its place.
    peers::AgentBehaviour zero;
    zero.reportZeroAddress = true;
    agent.setBehaviour(zero);
    ASSERT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(seen, platform::firstHostIpv4());
}

// A successful Logon fills the rights and allowed ports into the user object it was given.
TEST_F(Client, LogonCarriesScrambledCredentialsAndReturnsRightsAndPorts)
{
    TolvaneUser bob;
    bob.name = "bob";
    ASSERT_TRUE(client.Logon(loopback, bob, "bobpw", credentialMultiplier(loopback), 27500));
    EXPECT_EQ(client.lastError(), kErrNone);
    EXPECT_EQ(bob.rights, 0x204u);
    EXPECT_EQ(bob.allowedPorts(), (std::vector<std::uint16_t>{27500, 27501}));
    EXPECT_EQ(agent.loggedOnUser(loopback), "bob");
    // The password never travels as plain text.
    for (const auto& r : agent.requests()) {
        std::string bytes(r.bytes.begin(), r.bytes.end());
        EXPECT_EQ(bytes.find("bobpw"), std::string::npos);
    }
}

// The agent's failure code is kept in lastError: access denied for a wrong password, user not
// found for an unknown name.
TEST_F(Client, LogonFailuresCarryTheAgentsCode)
{
    TolvaneUser user;
    user.name = "bob";
    EXPECT_FALSE(client.Logon(loopback, user, "wrong", credentialMultiplier(loopback), 26000));
    EXPECT_EQ(client.lastError(), kErrAccessDenied);
    user.name = "nobody";
    EXPECT_FALSE(client.Logon(loopback, user, "x", credentialMultiplier(loopback), 26000));
    EXPECT_EQ(client.lastError(), kErrUserNotFound);
    // A multiplier the agent does not share scrambles the texts beyond recognition.
    user.name = "bob";
    // The multiplier here is derived from a different address than the agent's, so the agent
    // cannot read the credentials and no logon is recorded.
    EXPECT_FALSE(client.Logon(loopback, user, "bobpw", credentialMultiplier(platform::ipv4(10, 1, 1, 1)), 26000));
    EXPECT_TRUE(agent.loggedOnUser(loopback).empty());
}

TEST_F(Client, CredentialsWithoutRoomAreRefusedBeforeAnythingIsSent)
{
    TolvaneUser user;
    user.name = "admin";
    // 15 characters is one over the password limit and 31 is one over the name limit. Each is
    // refused locally, with text in lastRefusal, and no logon request is counted at the agent.
    EXPECT_FALSE(client.Logon(loopback, user, std::string(15, 'p'), credentialMultiplier(loopback), 26000));
    EXPECT_EQ(client.lastRefusal(), "The password is too long: the agent accepts at most 14 characters.");
    user.name = std::string(31, 'u');
    EXPECT_FALSE(client.Logon(loopback, user, "pw", credentialMultiplier(loopback), 26000));
    EXPECT_EQ(client.lastRefusal(), "The user name is too long: the agent accepts at most 30 characters.");
    EXPECT_EQ(agent.requestsOf(kCmdLogon), 0);

    test::RecordingJoinSink sink;
    // ShowClientError shows the local refusal text, not an agent code.
    ShowClientError(sink, client);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Tolvane Error");
    EXPECT_EQ(sink.boxes[0].text, client.lastRefusal());
}

// An agent set up with a credential key of its own: only a client given the same key
// (the "Credential Key" setting) can log on.
class OwnKeyClient : public AgentFixture {
protected:
    static constexpr std::uint32_t kOwnKey = 0x0BADF00D;
    // The standard test configuration, with only the credential key replaced.
    OwnKeyClient() : AgentFixture(withKey(kOwnKey)) {}
    static peers::AgentConfig withKey(std::uint32_t key)
    {
        auto c = test::standardAgentConfig();
        c.credentialKey = key;
        return c;
    }
};

TEST_F(OwnKeyClient, LogonNeedsTheAgentsKey)
{
    // The client still uses the default key, so the logon fails.
    EXPECT_FALSE(logOn("bob", "bobpw"));
    EXPECT_TRUE(agent.loggedOnUser(loopback).empty());

    platform::testing::TempFolder folder;
    platform::Registry registry{folder / "registry"};
    // With nothing stored in the registry, LoadCredentialKey returns the default.
    EXPECT_EQ(LoadCredentialKey(registry), kDefaultCredentialKey);
    // Storing the agent's key and loading it into the client lets the same logon succeed.
    ASSERT_TRUE(registry.setNumber(kTolvaneKey, kCredentialKeyValue, kOwnKey));
    client.setCredentialKey(LoadCredentialKey(registry));
    ASSERT_TRUE(logOn("bob", "bobpw"));
    EXPECT_EQ(client.lastError(), kErrNone);
    EXPECT_EQ(agent.loggedOnUser(loopback), "bob");
}

// A port count field above 10 is not trusted. The user gets no allowed ports and a portCount of 0,
// while the logon itself still succeeds.
TEST_F(Client, LogonPortCountAboveTenGivesNoAllowedPorts)
{
    peers::AgentBehaviour b;
    b.logonPortCountField = 11;
    agent.setBehaviour(b);
    TolvaneUser bob;
    bob.name = "bob";
    ASSERT_TRUE(client.Logon(loopback, bob, "bobpw", credentialMultiplier(loopback), 26000));
    EXPECT_TRUE(bob.allowedPorts().empty());
    EXPECT_EQ(bob.portCount, 0u);
}

// The user is already logged on from another address. Logon still returns true, with a non-zero
// code in lastError.
TEST_F(Client, UserLoggedOnElsewhereIsASuccessWithACode)
{
    agent.logOn(platform::ipv4(10, 0, 0, 9), "admin");
    ASSERT_TRUE(logOn("admin", "adminpw"));
    EXPECT_NE(client.lastError(), kErrNone);
}

// Before any logon, both commands fail with kErrNotLoggedIn.
TEST_F(Client, CommandsNeedALogon)
{
    EXPECT_FALSE(client.ConsoleCommand(loopback, "status\n", 26000));
    EXPECT_EQ(client.lastError(), kErrNotLoggedIn);
    std::string text;
    EXPECT_FALSE(client.ReadConsole(loopback, 4, 4, 26000, text));
    EXPECT_EQ(client.lastError(), kErrNotLoggedIn);
}

TEST_F(Client, ServerCommandsRoundTrip)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    EXPECT_TRUE(client.ServerRunning(loopback, 26000));
    // A port with no running server gives false but leaves lastError at kErrNone, so "not running"
    // is an answer and not an error.
    EXPECT_FALSE(client.ServerRunning(loopback, 27500));
    EXPECT_EQ(client.lastError(), kErrNone);

    // The console text reaches the agent unchanged, together with the port it was sent for.
    ASSERT_TRUE(client.ConsoleCommand(loopback, "kick \"Bob\"\n", 26000));
    EXPECT_EQ(agent.requests().back().text, "kick \"Bob\"\n");
    EXPECT_EQ(agent.requests().back().port, 26000);

    ASSERT_TRUE(client.StartServer(loopback, "qwsv.exe +map dm4", kStartParameter, 27500));
    EXPECT_TRUE(agent.gamePort(27500).running);
    EXPECT_EQ(agent.gamePort(27500).commandLine, "qwsv.exe +map dm4");
    // Starting a running server gives kErrAlreadyRunning. After a stop, an empty command line
    // gives kErrStartFailed.
    EXPECT_FALSE(client.StartServer(loopback, "qwsv.exe", kStartParameter, 27500));
    EXPECT_EQ(client.lastError(), kErrAlreadyRunning);
    ASSERT_TRUE(client.StopServer(loopback, 27500));
    EXPECT_FALSE(agent.gamePort(27500).running);
    EXPECT_FALSE(client.StartServer(loopback, "", kStartParameter, 27500));
    EXPECT_EQ(client.lastError(), kErrStartFailed);

    std::vector<std::uint16_t> ports;
    ASSERT_TRUE(client.ListPorts(loopback, 26000, ports));
    EXPECT_EQ(ports, (std::vector<std::uint16_t>{26000, 27500}));
}

TEST_F(Client, LaunchSettingsReadStoreAndRemove)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    LaunchSettingsReply reply;
    // A null record only reads the settings; a record pointer stores it first and then returns the
    // result.
    ASSERT_TRUE(client.LaunchSettings(loopback, 27500, nullptr, reply));
    EXPECT_TRUE(reply.known);
    EXPECT_EQ(reply.port, 27500);
    EXPECT_EQ(reply.commandLine, "qwsv.exe");
    EXPECT_EQ(reply.dailyStart, 1u);
    EXPECT_EQ(reply.dailyStartSeconds, 6u * 3600);
    EXPECT_EQ(reply.startParameter, 32u);

    // An unknown port fails with kErrServerNotFound. The reply still carries the port asked for,
    // with known false.
    EXPECT_FALSE(client.LaunchSettings(loopback, 27600, nullptr, reply));
    EXPECT_EQ(client.lastError(), kErrServerNotFound);
    EXPECT_FALSE(reply.known);
    EXPECT_EQ(reply.port, 27600);

    LaunchSettingsRecord record{true, false, 0, true, 23 * 3600, "qwsv.exe -port 27600"};
    // Storing a record for an unknown port creates that port at the agent.
    ASSERT_TRUE(client.LaunchSettings(loopback, 27600, &record, reply));
    EXPECT_EQ(reply.commandLine, "qwsv.exe -port 27600");
    EXPECT_EQ(reply.startWithAgent, 1u);
    EXPECT_EQ(reply.dailyStopSeconds, 23u * 3600);
    EXPECT_TRUE(agent.hasGamePort(27600));

    ASSERT_TRUE(client.StartServer(loopback, "qwsv.exe -port 27600", kStartParameter, 27600));
    ASSERT_TRUE(client.LaunchSettings(loopback, 27600, nullptr, reply));
    EXPECT_EQ(reply.running, 1u);
    EXPECT_EQ(reply.startedBy, loopback);
    EXPECT_GT(reply.lastStart, 116444736000000000ull);

    // A command line the agent's 256-byte field cannot hold is refused before sending.
    const int sent = agent.requestsOf(kCmdLaunchSettings);
    // The limit is 255 characters. 256 are refused locally with no request counted; 255 are sent
    // and come back unchanged.
    LaunchSettingsRecord tooLong{false, false, 0, false, 0, std::string(256, 'x')};
    EXPECT_FALSE(client.LaunchSettings(loopback, 27600, &tooLong, reply));
    EXPECT_EQ(client.lastRefusal(), "The command line is too long: the agent accepts at most 255 characters.");
    EXPECT_EQ(agent.requestsOf(kCmdLaunchSettings), sent);
    tooLong.commandLine.pop_back();
    EXPECT_TRUE(client.LaunchSettings(loopback, 27600, &tooLong, reply));
    EXPECT_EQ(reply.commandLine, tooLong.commandLine);

    // Removing the same port a second time fails with kErrServerNotFound.
    ASSERT_TRUE(client.RemovePort(loopback, 27600));
    EXPECT_FALSE(agent.hasGamePort(27600));
    EXPECT_FALSE(client.RemovePort(loopback, 27600));
    EXPECT_EQ(client.lastError(), kErrServerNotFound);
}

TEST_F(Client, HostFactsRoundTrip)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    VitalsReply vitals;
    // The expected values are those of the test agent's configuration, as the client decodes them
    // from the replies.
    ASSERT_TRUE(client.Vitals(loopback, 26000, vitals));
    EXPECT_EQ(vitals.totalMemory, 512u << 20);
    EXPECT_EQ(vitals.availableMemory, 128u << 20);
    EXPECT_EQ(vitals.processorLoad, (std::vector<std::uint32_t>{12, 101}));

    SystemInfoReply info;
    ASSERT_TRUE(client.SystemInfo(loopback, 26000, info));
    EXPECT_EQ(info.majorVersion, 5u);
    EXPECT_EQ(info.platform, 2u);
    EXPECT_EQ(info.processorCount, 2u);
    EXPECT_EQ(info.vendor, "AuthenticAMD");
    EXPECT_EQ(info.speedMhz, 1400u);
    EXPECT_EQ(info.computerName, "FRAGHOST");
    EXPECT_EQ(info.processorDescription, "AMD Athlon(tm) Processor");
}

// Whether a command is allowed for this user is decided by the agent's reply code. Here SystemInfo
// is denied and Vitals allowed under the same logon.
TEST_F(Client, RightsAreTheAgentsToEnforce)
{
    ASSERT_TRUE(logOn("bob", "bobpw"));
    SystemInfoReply info;
    EXPECT_FALSE(client.SystemInfo(loopback, 27500, info));
    EXPECT_EQ(client.lastError(), kErrAccessDenied);
    VitalsReply vitals;
    EXPECT_TRUE(client.Vitals(loopback, 27500, vitals));
}

TEST_F(Client, UsersAreListedDetailedCreatedChangedAndDeleted)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    std::vector<std::string> names;
    ASSERT_TRUE(client.ListUsers(loopback, names));
    EXPECT_EQ(names, (std::vector<std::string>{"admin", "bob", "viewer"}));

    std::vector<TolvaneUser> users;
    for (const auto& n : names)
        users.push_back(TolvaneUser{n});
    // A name the agent does not know does not fail UserDetails; that entry's rights stay 0.
    users.push_back(TolvaneUser{"ghost"});
    ASSERT_TRUE(client.UserDetails(loopback, users));
    EXPECT_EQ(users[0].rights, 0xFFFFFFFFu);
    EXPECT_EQ(users[1].rights, 0x204u);
    EXPECT_EQ(users[1].allowedPorts(), (std::vector<std::uint16_t>{27500, 27501}));
    EXPECT_EQ(users[2].allowedPorts(), (std::vector<std::uint16_t>{26000}));
    EXPECT_EQ(users[3].rights, 0u);  // no such user

    const std::uint32_t multiplier = credentialMultiplier(loopback);
    TolvaneUser carol{"carol"};
    carol.rights = kRightsNewUser;
    carol.setAllowedPorts({26000, 26001});
    ASSERT_TRUE(client.UpdateUser(loopback, carol, kUserCreate, "first", multiplier));
    carol.rights = 0x7F;
    // kUserModify without kUserNewPassword leaves the stored password as it was. Adding
    // kUserNewPassword at 755 replaces it.
    ASSERT_TRUE(client.UpdateUser(loopback, carol, kUserModify, "", multiplier));  // password unchanged
    // Returns an empty AgentUser when the name is missing, so an empty name after the delete means
    // the user is gone.
    auto find = [&](const std::string& name) {
        for (const auto& u : agent.users())
            if (u.name == name)
                return u;
        return peers::AgentUser{};
    };
    EXPECT_EQ(find("carol").rights, 0x7Fu);
    EXPECT_EQ(find("carol").password, "first");
    EXPECT_EQ(find("carol").ports, (std::vector<std::uint16_t>{26000, 26001}));
    ASSERT_TRUE(client.UpdateUser(loopback, carol, kUserModify | kUserNewPassword, "second", multiplier));
    EXPECT_EQ(find("carol").password, "second");

    ASSERT_TRUE(client.UpdateUser(loopback, carol, kUserDelete, "", multiplier));
    EXPECT_TRUE(find("carol").name.empty());
    // Deleting the same user again fails with kErrUserNotFound.
    EXPECT_FALSE(client.UpdateUser(loopback, carol, kUserDelete, "", multiplier));
    EXPECT_EQ(client.lastError(), kErrUserNotFound);
}

TEST_F(Client, LogoffEndsTheLogon)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    // After Logoff, the state query reports not logged on again.
    ASSERT_TRUE(client.Logoff(loopback, 26000));
    std::uint32_t seen = 0;
    ASSERT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(client.lastError(), kErrNotLoggedIn);
}

class Console : public AgentFixture {
protected:
    // Logs on as viewer, then clears the agent's request log so that pagesAsked sees only the
    // requests of the read under test.
    void SetUp() override
    {
        AgentFixture::SetUp();
        ASSERT_TRUE(logOn("viewer", "look"));
        agent.clearRequests();
    }
    // Takes the page number from the byte at offset 20 of each console-read request, in request
    // order, so repeats show up as extra entries.
    std::vector<std::uint32_t> pagesAsked()
    {
        std::vector<std::uint32_t> pages;
        for (const auto& r : agent.requests())
            if (r.command == kCmdReadConsole)
                pages.push_back(r.bytes[20]);
        return pages;
    }
};

// Reading from page 4 to page 4 sends a single request.
TEST_F(Console, LastFiveLinesAskForPageFourOnly)
{
    std::string text;
    ASSERT_TRUE(client.ReadConsole(loopback, 4, 4, 26000, text));
    EXPECT_EQ(text, "Bob: hi\n");  // one of the two final line ends is dropped
    EXPECT_EQ(pagesAsked(), (std::vector<std::uint32_t>{4}));
}

// The agent sends pages twice here. The text still holds each page once, in page order, and each
// page is asked for once.
TEST_F(Console, FullReadJoinsThePagesInPageOrder)
{
    peers::AgentBehaviour b;
    b.duplicatePages = true;
    agent.setBehaviour(b);
    std::string text;
    ASSERT_TRUE(client.ReadConsole(loopback, 0, 4, 26000, text));
    EXPECT_EQ(text, "]status\nmap: e1m1\nplayers: 3\nBob entered the game\nBob: hi\n");
    EXPECT_EQ(pagesAsked(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(client.lastError(), kErrNone);
}

// Page 2 arrives only when asked for a second time. The client asks again after the first round of
// pages 0 to 4, and the read succeeds.
TEST_F(Console, PageMissingOnceIsAskedForAgain)
{
    peers::AgentBehaviour b;
    b.lateOncePages = {2};
    agent.setBehaviour(b);
    std::string text;
    ASSERT_TRUE(client.ReadConsole(loopback, 0, 4, 26000, text));
    EXPECT_EQ(text.substr(0, 18), "]status\nmap: e1m1\n");
    EXPECT_EQ(pagesAsked(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 2}));
}

// Page 3 never arrives. It is asked for in the first round and twice more, three times in all, and
// then the read fails with kErrPacketsMissing.
TEST_F(Console, PageNeverSentIsError12AfterThreeAttempts)
{
    peers::AgentBehaviour b;
    b.silentPages = {3};
    agent.setBehaviour(b);
    std::string text;
    EXPECT_FALSE(client.ReadConsole(loopback, 0, 4, 26000, text));
    EXPECT_EQ(client.lastError(), kErrPacketsMissing);
    EXPECT_EQ(pagesAsked(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 3, 3}));
}

// An error code from the agent on a page ends the read, and that code is kept in lastError.
TEST_F(Console, FailedPageEndsTheReadWithItsCode)
{
    peers::AgentBehaviour b;
    b.forcedError[kCmdReadConsole] = kErrServerNotFound;
    agent.setBehaviour(b);
    std::string text;
    EXPECT_FALSE(client.ReadConsole(loopback, 4, 4, 26000, text));
    EXPECT_EQ(client.lastError(), kErrServerNotFound);
}

// Ranges ending past 4, starting below 0, or with start after end fail before any request is sent.
TEST_F(Console, PagesOutsideZeroToFourFailAtOnce)
{
    std::string text;
    EXPECT_FALSE(client.ReadConsole(loopback, 3, 5, 26000, text));
    EXPECT_FALSE(client.ReadConsole(loopback, -1, 2, 26000, text));
    EXPECT_FALSE(client.ReadConsole(loopback, 3, 2, 26000, text));
    EXPECT_TRUE(pagesAsked().empty());
}

class QuakeTextAgent : public AgentFixture {
protected:
    static peers::AgentConfig config()
    {
        auto c = test::standardAgentConfig();
        // Page 4 holds bytes above the ASCII range and ends with a line end; 11 bytes in all.
        c.console[4] = std::string("\x90gold\x91 \xC2ob\n", 11);
        return c;
    }
    QuakeTextAgent() : AgentFixture(config()) {}
};

TEST_F(QuakeTextAgent, ConsoleTextIsTranslatedKeepingLineEnds)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    std::string raw, shown;
    // The raw read keeps the bytes as they are, minus the last line end (11 bytes become 10). The
    // shown text is exactly translateQuakeText in MultiLine mode applied to the raw text.
    ASSERT_TRUE(client.ReadConsoleRaw(loopback, 4, 4, 26000, raw));
    EXPECT_EQ(raw, std::string("\x90gold\x91 \xC2ob", 10));
    ASSERT_TRUE(client.ReadConsole(loopback, 4, 4, 26000, shown));
    EXPECT_EQ(shown, translateQuakeText(raw, QuakeTextMode::MultiLine));
    EXPECT_EQ(shown.substr(1, 4), "gold");
    EXPECT_EQ(shown[7], 'B');
}

class Exchange : public AgentFixture {};

// The reply comes from a source port other than the one the request went to, and the client still
// accepts it.
TEST_F(Exchange, ReplyFromAnotherSourcePortIsAccepted)
{
    peers::AgentBehaviour b;
    b.replyFromOtherPort = true;
    agent.setBehaviour(b);
    std::uint32_t seen = 0;
    EXPECT_TRUE(client.QueryLogonState(loopback, 26000, seen));
}

// Each reply of another command makes the client send again instead of ending the exchange, so
// three foreign replies give four requests.
TEST_F(Exchange, ReplyOfAnotherCommandDoesNotEndTheExchange)
{
    peers::AgentBehaviour b;
    b.foreignReplies = 3;
    agent.setBehaviour(b);
    std::uint32_t seen = 0;
    ASSERT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(seen, loopback);
    EXPECT_EQ(agent.requestsOf(kCmdQueryLogonState), 4);  // three repeats, then the answer
}

// An agent that only answers other commands ends in kErrNoResponse. The number of requests is
// bounded by kMaxUncountedReplies plus the engine's attempts.
TEST_F(Exchange, AgentThatOnlyAnswersOtherCommandsIsBounded)
{
    peers::AgentBehaviour b;
    b.onlyForeignReplies = true;
    agent.setBehaviour(b);
    std::uint32_t seen = 0;
    EXPECT_FALSE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(client.lastError(), kErrNoResponse);
    EXPECT_EQ(agent.requestsOf(kCmdQueryLogonState), kMaxUncountedReplies + 1 + engine.attempts() - 1);
}

// One unanswered request is repeated within the same cycle, and the second one is answered.
TEST_F(Exchange, UnansweredSendIsRepeatedWithinTheCycle)
{
    peers::AgentBehaviour b;
    b.ignoreNext = 1;
    agent.setBehaviour(b);
    std::uint32_t seen = 0;
    EXPECT_TRUE(client.QueryLogonState(loopback, 26000, seen));
    EXPECT_EQ(agent.requestsOf(kCmdQueryLogonState), 2);
}

// With the agent silent, the requests number the engine's attempts squared before kErrNoResponse;
// with 3 attempts, 9 requests. ShowTolvaneError turns that code into the text "No response.".
TEST_F(Exchange, SilenceIsNoResponseAfterAttemptsTimesCycles)
{
    peers::AgentBehaviour b;
    b.ignoreNext = 1000;
    agent.setBehaviour(b);
    EXPECT_FALSE(client.ServerRunning(loopback, 26000));
    EXPECT_EQ(client.lastError(), kErrNoResponse);
    EXPECT_EQ(agent.requestsOf(kCmdServerRunning), engine.attempts() * engine.attempts());
    test::RecordingJoinSink sink;
    ShowTolvaneError(sink, client.lastError());
    EXPECT_EQ(sink.lastBoxText(), "No response.");
}

// With a 5000 ms wait, stopping the engine from another thread after 100 ms makes the call return
// kErrCancelled well before the waits would run out.
TEST_F(Exchange, StopDuringTheWaitIsRequestCancelled)
{
    peers::AgentBehaviour b;
    b.ignoreNext = 1000;
    agent.setBehaviour(b);
    engine.setWait(5000);
    std::thread stopper([&] {
        std::this_thread::sleep_for(100ms);
        engine.stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.ServerRunning(loopback, 26000));
    stopper.join();
    EXPECT_EQ(client.lastError(), kErrCancelled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

// Code 14 stays in lastError as it came, but it has no known text, so the box says "Unknown
// response.".
TEST_F(Exchange, UnknownCodeIsShownAsUnknownResponse)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    peers::AgentBehaviour b;
    b.forcedError[kCmdServerRunning] = 14;
    agent.setBehaviour(b);
    EXPECT_FALSE(client.ServerRunning(loopback, 26000));
    EXPECT_EQ(client.lastError(), 14);
    test::RecordingJoinSink sink;
    ShowClientError(sink, client);
    ASSERT_EQ(sink.boxes.size(), 1u);
    EXPECT_EQ(sink.boxes[0].caption, "Tolvane Error");
    EXPECT_EQ(sink.boxes[0].text, "Unknown response.");
}

// 255 characters are sent; 256 are refused locally with a refusal text and no further request
// counted at the agent.
TEST_F(Exchange, ConsoleTextBeyond255CharactersIsRefusedBeforeSending)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    EXPECT_TRUE(client.ConsoleCommand(loopback, std::string(255, 'a'), 26000));
    const int sent = agent.requestsOf(kCmdConsoleCommand);
    EXPECT_FALSE(client.ConsoleCommand(loopback, std::string(256, 'a'), 26000));
    EXPECT_FALSE(client.lastRefusal().empty());
    EXPECT_EQ(agent.requestsOf(kCmdConsoleCommand), sent);
}

}  // namespace
}  // namespace pellix

namespace pellix {
namespace {

using namespace std::chrono_literals;
using test::AgentFixture;

// Datagrams of no use sent to the client's port from the agent's address, one every
// `every`, until stopped (at most 2,000).
class JunkSender {
public:
    JunkSender(std::uint16_t toPort, std::chrono::milliseconds every)
    {
        EXPECT_TRUE(socket_.open());
        thread_ = std::thread([this, toPort, every] {
            const platform::Ipv4Endpoint to{platform::ipv4(127, 0, 0, 1), toPort};
            for (int n = 0; n < 2000 && !stop_; ++n) {
                socket_.sendTo(to, "junk", 4);
                std::this_thread::sleep_for(every);
            }
        });
    }
    ~JunkSender()
    {
        stop_ = true;
        thread_.join();
    }

private:
    platform::UdpSocket socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class TimeBudget : public AgentFixture {
protected:
    // The engine's local port, which is where the junk is aimed.
    std::uint16_t clientPort() const { return engine.localEndpoint().port; }
};

// Junk arriving more often than the wait used to start the wait again for every
// datagram (minutes for one read); each round now lasts one wait from its sends.
TEST_F(TimeBudget, JunkDoesNotStretchAConsoleRead)
{
    ASSERT_TRUE(logOn("viewer", "look"));
    peers::AgentBehaviour b;
    // Page 3 never arrives, so the read goes through its retry rounds while junk keeps coming in.
    b.silentPages = {3};
    agent.setBehaviour(b);
    JunkSender junk(clientPort(), 50ms);
    const auto start = std::chrono::steady_clock::now();
    std::string text;
    EXPECT_FALSE(client.ReadConsole(loopback, 0, 4, 26000, text));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(client.lastError(), kErrPacketsMissing);
    // Three rounds of one 200 ms wait each; without the bound, 3 x 256 junk datagrams.
    EXPECT_LT(took, 5s);
    // lastFailureText adds a description of the last datagram that was not a reply.
    EXPECT_EQ(client.lastFailureText(), "Not all packets were received.\n\n"
                                        "The agent sent something that is no reply (4 bytes): \"junk\".");
}

TEST_F(TimeBudget, JunkDoesNotStretchUserDetails)
{
    ASSERT_TRUE(logOn("admin", "adminpw"));
    peers::AgentBehaviour b;
    // No real reply ever comes, so only the bound on each round keeps UserDetails from waiting on
    // the junk.
    b.ignoreNext = 1000;
    agent.setBehaviour(b);
    JunkSender junk(clientPort(), 50ms);
    std::vector<TolvaneUser> users(2);
    users[0].name = "admin";
    users[1].name = "viewer";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.UserDetails(loopback, users));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(client.lastError(), kErrNoResponse);
    EXPECT_LT(took, 5s);
}

// An "agent" on 127.0.0.1 that answers every request with the same bytes.
class FixedReplyAgent {
public:
    explicit FixedReplyAgent(std::string reply) : reply_(std::move(reply))
    {
        // Port 0 lets the system choose a free port, which port() then reports.
        EXPECT_TRUE(socket_.open({platform::ipv4(127, 0, 0, 1), 0}));
        thread_ = std::thread([this] {
            char buffer[2048];
            for (int n = 0; n < 1000 && !stop_; ++n) {
                std::size_t length = 0;
                platform::Ipv4Endpoint from;
                // Each receive waits at most 100 ms, so stop_ is checked at least that often. Any
                // status other than Ok or Timeout ends the loop.
                const auto status = socket_.receive(buffer, sizeof buffer, length, from, 100);
                if (status == platform::UdpSocket::Status::Ok)
                    socket_.sendTo(from, reply_.data(), reply_.size());
                else if (status != platform::UdpSocket::Status::Timeout)
                    break;
            }
        });
    }
    ~FixedReplyAgent()
    {
        stop_ = true;
        thread_.join();
    }
    std::uint16_t port() const { return socket_.localEndpoint().port; }

private:
    std::string reply_;
    platform::UdpSocket socket_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Builds kHeaderSize zero bytes, with the command in bytes 8 to 11 (lowest byte first) and 1 at
// byte 12. For kCmdListUsers, shown as 275, bytes 8 and 9 become \x13 and \x01, as in the
// AnotherCommand expected text.
std::string replyHeaderBytes(std::uint32_t command)
{
    std::string bytes(kHeaderSize, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<char>(command >> (8 * i));
    bytes[12] = 1;  // status 1
    return bytes;
}

struct WrongReplyCase {
    const char* name;
    std::string reply;
    std::string shown;  // what the box says after "No response."
};

class WrongReply : public ::testing::TestWithParam<WrongReplyCase> {};

// A reply that is none was shown as plain silence; the box now says what came, with
// everything but printable ASCII escaped.
TEST_P(WrongReply, IsNamedInTheErrorTextEscaped)
{
    const auto& c = GetParam();
    FixedReplyAgent fake(c.reply);
    UdpEngine engine;
    // A short wait and two attempts keep each case brief. setAgentPort aims the client at the fake
    // agent's port.
    engine.setWait(100);
    engine.setAttempts(2);
    ASSERT_TRUE(engine.open());
    TolvaneClient client(engine);
    client.setAgentPort(fake.port());
    EXPECT_FALSE(client.ServerRunning(platform::ipv4(127, 0, 0, 1), 26000));
    EXPECT_EQ(client.lastError(), kErrNoResponse);
    // The last stray datagram is kept byte for byte.
    EXPECT_EQ(client.lastStrayReply(), std::vector<std::uint8_t>(c.reply.begin(), c.reply.end()));
    EXPECT_EQ(client.lastFailureText(), "No response.\n\n" + c.shown);
    test::RecordingJoinSink sink;
    ShowClientError(sink, client);
    EXPECT_EQ(sink.lastBoxText(), "No response.\n\n" + c.shown);
}

// Printable ASCII is shown as it is. Other bytes, and the double quote and backslash, are shown as
// \x with two upper-case hex digits. A count of one says "byte". 19 bytes are too few to be read
// as a header, so they are "no reply". The 20-byte header naming another command is described with
// that command's number.
INSTANTIATE_TEST_SUITE_P(
    Table, WrongReply,
    ::testing::Values(WrongReplyCase{"OneByte", "A", "The agent sent something that is no reply (1 byte): \"A\"."},
                      WrongReplyCase{"TerminalControls", std::string("\x1b]0;owned\x07\xff\"\\", 13),
                                     "The agent sent something that is no reply (13 bytes): "
                                     "\"\\x1B]0;owned\\x07\\xFF\\x22\\x5C\"."},
                      WrongReplyCase{"PrintableJunk", std::string(19, 'z'),
                                     "The agent sent something that is no reply (19 bytes): \"zzzzzzzzzzzzzzzzzzz\"."},
                      WrongReplyCase{
                          "AnotherCommand", replyHeaderBytes(kCmdListUsers),
                          "The agent answered another command (275) instead (20 bytes): "
                          "\"\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x13\\x01\\x00\\x00\\x01\\x00\\x00\\x00"
                          "\\x00\\x00\\x00\\x00\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// 40 bytes show as the first 32 followed by "...", and bytes 8 to 11 are read as the command
// number. An empty reply gives a count of 0 and empty quotes.
TEST(StrayReplyText, ShowsAtMost32BytesThenAnEllipsis)
{
    const std::string long40(40, 'q');
    const std::vector<std::uint8_t> bytes(long40.begin(), long40.end());
    // 40 bytes carry a header: read as the reply of command 0x71717171.
    EXPECT_EQ(strayReplyText(bytes), "The agent answered another command (1903260017) instead (40 bytes): \"" +
                                         std::string(32, 'q') + "...\".");
    EXPECT_EQ(strayReplyText({}), "The agent sent something that is no reply (0 bytes): \"\".");
}

}  // namespace
}  // namespace pellix
