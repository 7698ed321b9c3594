#pragma once
// TolvaneClient: the browser's side of the agent protocol over one UdpEngine. Every
// operation blocks its thread for the exchange and leaves lastError() set; it succeeds
// when the agent answered with status 1.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/join/credential_block.h"
#include "browser/join/tolvane_protocol.h"
#include "browser/model/game_kind.h"

namespace pellix {

class UdpEngine;
struct Datagram;

// Replies of another command to one exchange that are ignored before they start to
// count as spent cycles (an agent that always answers with another code must not keep
// an exchange going forever).
inline constexpr int kMaxUncountedReplies = 8;
// Datagrams taken in one wait-for-all round (console pages, user details).
inline constexpr int kMaxDatagramsPerRound = 256;
inline constexpr int kConsoleReadAttempts = 3;

class TolvaneClient {
public:
    explicit TolvaneClient(UdpEngine& engine) : engine_(engine) {}

    // The agent's UDP port (27777; tests and tools may point elsewhere).
    void setAgentPort(std::uint16_t port) { agentPort_ = port; }
    std::uint16_t agentPort() const { return agentPort_; }
    // The constant of the credential blocks (kDefaultCredentialKey unless set).
    void setCredentialKey(std::uint32_t key) { credentialKey_ = key; }

    std::int32_t lastError() const { return lastError_; }
    std::uint32_t lastReplyWord() const { return lastReplyWord_; }
    // Set (and lastError -1) when the client refused a request before sending it, for
    // example a password that does not fit the credential block; empty otherwise.
    const std::string& lastRefusal() const { return lastRefusal_; }
    // The last datagram from the agent during the operation that answered something
    // else (another command, or too short for a reply); empty when none came.
    const std::vector<std::uint8_t>& lastStrayReply() const { return lastStray_; }
    // The text of the last failure for a box or a message: the refusal when the client
    // refused, else the error code's text, and after a failure without the answer the
    // agent's stray reply, if one came, escaped (strayReplyText).
    std::string lastFailureText() const;

    // The client's address as the agent sees it (network order); this host's first
    // address when the agent does not say. Error code 0 means this client is logged on.
    bool QueryLogonState(std::uint32_t address, std::uint16_t port, std::uint32_t& clientAddress);
    // user.name in; rights and allowed ports out on success.
    bool Logon(std::uint32_t address, TolvaneUser& user, std::string_view password, std::uint32_t multiplier,
               std::uint16_t port);
    bool Logoff(std::uint32_t address, std::uint16_t port);
    bool ServerRunning(std::uint32_t address, std::uint16_t port);
    // At most 255 characters.
    bool ConsoleCommand(std::uint32_t address, std::string_view text, std::uint16_t port);
    // Pages first..last (0..4) joined in page order, one final "\n" dropped, translated
    // for display (line ends kept).
    bool ReadConsole(std::uint32_t address, int first, int last, std::uint16_t port, std::string& text);
    // The same, as the agent sent it (Quake character set).
    bool ReadConsoleRaw(std::uint32_t address, int first, int last, std::uint16_t port, std::string& text);
    bool StartServer(std::uint32_t address, std::string_view commandLine, std::uint32_t startParameter,
                     std::uint16_t port);
    bool StopServer(std::uint32_t address, std::uint16_t port);
    bool ListPorts(std::uint32_t address, std::uint16_t port, std::vector<std::uint16_t>& ports);
    // Reads (store == nullptr) or stores the port's launch settings; reply filled either way.
    bool LaunchSettings(std::uint32_t address, std::uint16_t port, const LaunchSettingsRecord* store,
                        LaunchSettingsReply& reply);
    bool RemovePort(std::uint32_t address, std::uint16_t port);
    bool SystemInfo(std::uint32_t address, std::uint16_t port, SystemInfoReply& reply);
    bool Vitals(std::uint32_t address, std::uint16_t port, VitalsReply& reply);
    bool ListUsers(std::uint32_t address, std::vector<std::string>& names);
    // Fills every user of the list (names in); succeeds when all have answered.
    bool UserDetails(std::uint32_t address, std::vector<TolvaneUser>& users);
    bool UpdateUser(std::uint32_t address, const TolvaneUser& user, std::uint32_t operation, std::string_view password,
                    std::uint32_t multiplier);

private:
    // One request, one reply of the same command; false without a reply (lastError 11
    // or 13). The caller checks the status.
    bool exchange(std::uint32_t address, const AgentBytes& request, Datagram& reply);
    // exchange plus status 1.
    bool simple(std::uint32_t address, const AgentBytes& request, Datagram& reply);
    bool refuse(std::string text);
    // The next datagram from address: 1 a reply to command (header filled), 2 anything
    // else, 0 when the wait ran out at `end`, -1 on stop (lastError 13).
    int nextReply(std::uint32_t address, std::uint32_t command, Datagram& d, ReplyHeader& header,
                  std::chrono::steady_clock::time_point end);
    void keepStray(const Datagram& d);
    // simple, then parse(reply bytes); a reply parse refuses is "Unknown response.".
    template <typename Parse> bool simpleParsed(std::uint32_t address, const AgentBytes& request, Parse&& parse);
    void begin();

    UdpEngine& engine_;
    std::uint16_t agentPort_ = kAgentPort;
    std::uint32_t credentialKey_ = kDefaultCredentialKey;
    std::int32_t lastError_ = 0;
    std::uint32_t lastReplyWord_ = 0;
    std::uint32_t lastStatus_ = 0;
    std::string lastRefusal_;
    std::vector<std::uint8_t> lastStray_;
};

// The warning box of an error code, captioned "Tolvane Error".
class JoinSink;
void ShowTolvaneError(JoinSink& sink, std::int32_t code);
// The client's last failure: its refusal text when it refused, else ShowTolvaneError.
void ShowClientError(JoinSink& sink, const TolvaneClient& client);

}  // namespace pellix
