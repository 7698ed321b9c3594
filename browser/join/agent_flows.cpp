/*
 * Carries out the agent commands against a Tolvane client: the agent check, logon, logoff, kicking
 * players and the steps before Manage. Logon and logoff first ask the agent for the logon state
 * through queryLogonState, which stores a value derived from the reported address in the server's
 * agentState; Logon later passes that value back. TolvaneHostRecords notes which hosts have an
 * agent, whether they are logged on and with which user. Prompts, errors and later refreshes go
 * through the JoinSink.
 */
#include "browser/join/agent_flows.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "browser/join/join_sink.h"
#include "browser/model/cq_player.h"
#include "browser/model/cq_server.h"
#include "browser/net/game_query.h"
#include "browser/model/quake_text.h"
#include "browser/net/udp_engine.h"
#include "platform/registry.h"

namespace pellix {

namespace {

std::string hostLabel(const CQServer& server) { return server.addressLabel(false, true); }

// Returns whether the agent answered at all; fills the address it reported.
bool queryLogonState(TolvaneClient& client, CQServer& server, std::uint32_t& clientAddress)
{
    // False only when the query itself fails; on success agentState is overwritten with the value
    // derived from the reported address.
    if (!client.QueryLogonState(server.ip(), server.port(), clientAddress))
        return false;
    server.agentState = std::int32_t(credentialMultiplier(clientAddress));
    return true;
}

bool answered(const TolvaneClient& client)
{
    // An answer means the exchange neither timed out nor was cancelled and no refusal text came
    // back.
    return client.lastError() != kErrNoResponse && client.lastError() != kErrCancelled && client.lastRefusal().empty();
}

}  // namespace

std::uint32_t LoadCredentialKey(const platform::Registry& registry)
{
    return registry.getNumber(kTolvaneKey, kCredentialKeyValue).value_or(kDefaultCredentialKey);
}

bool CheckForTolvaneAgent(TolvaneClient& client, CQServer& server, TolvaneHostRecords& hosts, JoinSink& sink)
{
    sink.setStatus(hostLabel(server) + ": Checking for Tolvane Agent...");
    return RecordTolvaneAgent(client, server, hosts);
}

bool RecordTolvaneAgent(TolvaneClient& client, CQServer& server, TolvaneHostRecords& hosts)
{
    std::uint32_t clientAddress = 0;
    // Any answer, even a failed one, keeps or creates the record; only silence removes it, so a
    // cancelled check leaves the records as they were.
    if (queryLogonState(client, server, clientAddress) || answered(client)) {
        hosts.ensure(server.ip());
        return true;
    }
    if (client.lastError() == kErrNoResponse)
        hosts.remove(server.ip());
    return false;
}

bool LogonFlow(const AgentContext& ctx, CQServer& server)
{
    const std::uint32_t ip = server.ip();
    std::uint32_t clientAddress = 0;
    if (!queryLogonState(ctx.client, server, clientAddress)) {
        ctx.hosts.setLoggedOn(ip, false);
        ShowClientError(ctx.sink, ctx.client);
        return false;
    }
    // The record says logged on and the agent reports no error, so no prompt is needed.
    if (ctx.hosts.loggedOn(ip) && ctx.client.lastError() == kErrNone)
        return true;

    std::string user = ctx.registry.getString(kTolvaneKey, kDefaultUsernameValue).value_or(kDefaultUsername);
    std::string password;
    if (!ctx.sink.promptLogon(user, password))
        return false;
    // The name is stored as the default before the logon is tried, so it stays even when the logon
    // fails.
    ctx.registry.setString(kTolvaneKey, kDefaultUsernameValue, user);

    auto record = ctx.hosts.find(ip);
    // Starts from the stored user so that its other fields are kept; only the name comes from the
    // prompt.
    TolvaneUser account = record ? record->user : TolvaneUser{};
    account.name = user;
    const bool ok = ctx.client.Logon(ip, account, password, std::uint32_t(server.agentState.load()), server.port());
    // Clears the password text once Logon has used it.
    std::fill(password.begin(), password.end(), '\0');
    if (!ok) {
        ctx.hosts.setLoggedOn(ip, false);
        ShowClientError(ctx.sink, ctx.client);
        return false;
    }
    ctx.hosts.setUser(ip, account);
    // Logon can succeed with an error code still set; the user is then told they are already
    // logged on, the record stays logged off, and the flow still returns true.
    if (ctx.client.lastError() == kErrNone) {
        ctx.hosts.setLoggedOn(ip, true);
        ctx.sink.setStatus("Logon successful");
    } else {
        ctx.hosts.setLoggedOn(ip, false);
        ctx.sink.information(kLogonCaption, kAlreadyLoggedOn);
    }
    return true;
}

bool LogoffFlow(const AgentContext& ctx, CQServer& server)
{
    const std::uint32_t ip = server.ip();
    std::uint32_t clientAddress = 0;
    if (!queryLogonState(ctx.client, server, clientAddress)) {
        ctx.hosts.setLoggedOn(ip, false);
        ShowClientError(ctx.sink, ctx.client);
        return false;
    }
    // Logoff is sent only when the state query left no error; either way the record ends up logged
    // off.
    if (ctx.client.lastError() == kErrNone) {
        if (!ctx.client.Logoff(ip, server.port())) {
            ShowClientError(ctx.sink, ctx.client);
            return false;
        }
        ctx.sink.setStatus("Logoff successful");
    }
    ctx.hosts.setLoggedOn(ip, false);
    return true;
}

namespace {

std::string formatNumber(const char* fmt, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, value);
    return buffer;
}

bool nameFitsCommand(const std::string& name)
{
    // A quote would end the quoted name and a line break the command: what follows
    // would run on the game server's console.
    return name.find_first_of(std::string("\"\r\n\0", 4)) == std::string::npos;
}

}  // namespace

bool KickFlow(const AgentContext& ctx, CQServer& server, const CQPlayer& player, bool confirmKick,
              UdpEngine& queryEngine)
{
    std::string question;
    // The question is built only for the confirmation dialog, with the server name read under the
    // server's lock.
    if (confirmKick) {
        std::string serverName;
        {
            std::lock_guard guard(server.lock);
            serverName = server.name;
        }
        question = "Kick " + translateQuakeText(player.name) + " from " + serverName + "?";
    }
    return KickPlayersFlow(ctx, server, {&player}, confirmKick, question, queryEngine);
}

bool KickPlayersFlow(const AgentContext& ctx, CQServer& server, const std::vector<const CQPlayer*>& players,
                     bool confirmKick, const std::string& question, UdpEngine& queryEngine)
{
    if (players.empty())
        return false;
    // QuakeWorld always kicks by its player numbers; other games start by name, and the dialog may
    // switch them to kicking by number.
    const bool quakeWorld = server.kind == kQuakeWorld;
    KickMode mode = quakeWorld ? KickMode::ByNumber : KickMode::ByName;
    if (confirmKick) {
        if (!ctx.sink.confirmKick(question, !quakeWorld, mode))
            return false;
        if (quakeWorld)
            mode = KickMode::ByNumber;
    }

    // Numbers change as players come and go: a kick by number looks them up in a fresh
    // answer of the server, taken once for all of them.
    CQServer fresh(server.ip(), server.port(), server.kind);
    if (!quakeWorld && mode == KickMode::ByNumber) {
        // queryServer gives a negative value when stopped and 1 on success; any other value leaves
        // no fresh list to look numbers up in.
        const int queried = queryServer(queryEngine, fresh, false, true);
        if (queried < 0)
            return false;  // the user stopped it
        if (queried != 1) {
            ctx.sink.warning(kPellixCaption, kKickRefreshFailed);
            return false;
        }
    }

    bool allKicked = true;
    bool anySent = false;
    for (const CQPlayer* player : players) {
        std::string command;
        if (quakeWorld) {
            command = formatNumber("kick %d\n", player->number);
        } else if (mode == KickMode::ByName) {
            // A name with a quote, a line break or a NUL is refused for that player only; the loop
            // goes on with the rest.
            if (!nameFitsCommand(player->name)) {
                ctx.sink.warning(kPellixCaption, kKickNameUnsafe);
                allKicked = false;
                continue;
            }
            command = "kick \"" + player->name + "\"\n";
        } else {
            {
                std::lock_guard guard(fresh.lock);
                // Matches by exact name in the fresh answer; the command carries the list number
                // plus one.
                for (const auto& p : fresh.playerList)
                    if (p && p->name == player->name) {
                        command = formatNumber("kick # %d\n", p->number + 1);
                        break;
                    }
            }
            // A player missing from the fresh list gets a warning and an immediate refresh; the
            // remaining players are still tried.
            if (command.empty()) {
                ctx.sink.warning(kPellixCaption, kKickPlayerGone);
                ctx.sink.refreshServerLater(server, 0);
                allKicked = false;
                continue;
            }
        }
        if (!ctx.client.ConsoleCommand(server.ip(), command, server.port())) {
            // The agent refused or went away: the other players would fare no better.
            ShowClientError(ctx.sink, ctx.client);
            allKicked = false;
            break;
        }
        anySent = true;
    }
    // One delayed refresh (1000) follows when at least one command went out, even if others
    // failed.
    if (anySent)
        ctx.sink.refreshServerLater(server, 1000);
    return allKicked;
}

bool PrepareManage(const AgentContext& ctx, CQServer& server)
{
    // Checks for an agent only when the host has no record yet, and still refuses when no agent
    // turned up.
    if (!ctx.hosts.hasAgent(server.ip()) && !CheckForTolvaneAgent(ctx.client, server, ctx.hosts, ctx.sink))
        return false;
    if (!ctx.hosts.hasAgent(server.ip()))
        return false;
    return LogonFlow(ctx, server);
}

std::uint16_t ManagedPort(const TolvaneUser& user, std::uint16_t serverPort)
{
    // Example: allowed ports {27500, 27501} and server port 27510 give 27500; with an empty list
    // the server port stands.
    if (user.rights & kRightAllPorts)
        return serverPort;
    const auto ports = user.allowedPorts();
    if (ports.empty() || std::find(ports.begin(), ports.end(), serverPort) != ports.end())
        return serverPort;
    return ports.front();
}

}  // namespace pellix
