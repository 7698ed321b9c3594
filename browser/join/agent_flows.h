#pragma once
// The document's agent commands: the agent check of a refresh, logon, logoff, kick and
// the first steps of Manage. They run on the thread that calls them (a refresh worker
// for the check, the user-interface thread for the rest) and report through the sink.
#include <cstdint>
#include <string>
#include <vector>

#include "browser/join/tolvane_client.h"
#include "browser/join/tolvane_hosts.h"

namespace platform {
class Registry;
}

namespace pellix {

class CQServer;
struct CQPlayer;
class JoinSink;
class UdpEngine;

struct AgentContext {
    TolvaneClient& client;
    TolvaneHostRecords& hosts;
    JoinSink& sink;
    platform::Registry& registry;  // "Default Username"
};

inline constexpr const char* kDefaultUsernameValue = "Default Username";
inline constexpr const char* kDefaultUsername = "admin";
inline constexpr const char* kLogonCaption = "Tolvane Logon";
inline constexpr const char* kAlreadyLoggedOn = "User already logged on.";
inline constexpr const char* kKickRefreshFailed = "Unable to refresh server prior to deleting player by number.";
inline constexpr const char* kKickPlayerGone =
    "After refreshing the server, the player could not be found.\n\nTry refreshing the server again before "
    "attemping to kick another player by number7.";
inline constexpr const char* kKickSelectedPlayers = "Kick the currently selected players?";
inline constexpr const char* kKickNameUnsafe =
    "This player's name contains quotes or line breaks and cannot be used in a kick command.\n\nKick the player "
    "by number instead.";

// The constant of the credential blocks from the store, the default when unset.
std::uint32_t LoadCredentialKey(const platform::Registry& registry);

// The agent check of a refresh with the AgentCheck request flag, on the worker's own client: an
// answer creates the host record (without logon), no answer removes it. A cancelled
// exchange changes nothing. Returns whether the host answered.
bool RecordTolvaneAgent(TolvaneClient& client, CQServer& server, TolvaneHostRecords& hosts);
// The same after the status text "%s: Checking for Tolvane Agent...".
bool CheckForTolvaneAgent(TolvaneClient& client, CQServer& server, TolvaneHostRecords& hosts, JoinSink& sink);

// The Tolvane menu's Logon and Logoff commands. True when logged on (or logged off).
bool LogonFlow(const AgentContext& ctx, CQServer& server);
bool LogoffFlow(const AgentContext& ctx, CQServer& server);

// The Kick Selected Player command for one player. `queryEngine` serves the fresh query of a kick by number.
// True when the kick command was sent and the agent accepted it.
bool KickFlow(const AgentContext& ctx, CQServer& server, const CQPlayer& player, bool confirmKick,
              UdpEngine& queryEngine);
// Kicks every player of the list after one confirmation that asks `question` (when
// confirmKick is set). True when every player was kicked and the agent accepted each command.
bool KickPlayersFlow(const AgentContext& ctx, CQServer& server, const std::vector<const CQPlayer*>& players,
                     bool confirmKick, const std::string& question, UdpEngine& queryEngine);

// Manage Server via Tolvane, up to its sheet: an agent check when the host has no record yet, then
// the logon flow. True when the sheet may open with the host record's user.
bool PrepareManage(const AgentContext& ctx, CQServer& server);

// The port a management sheet works on: the server's, unless the user may only use
// listed ports, has some, and this is not one of them; then the first listed.
std::uint16_t ManagedPort(const TolvaneUser& user, std::uint16_t serverPort);

}  // namespace pellix
