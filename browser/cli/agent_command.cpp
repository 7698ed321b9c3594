/*
 * Runs the "agent" subcommand against a Tolvane agent. parseAgentArgs fills AgentOptions and
 * resolveHostPort turns the target into an endpoint. A UdpEngine with the chosen retries and wait
 * carries a TolvaneClient, which asks for the logon state, logs on with a password from the
 * environment or a prompt, and hands over to report for the one requested view. Exit codes are 2
 * for bad arguments or no password, 1 for network or agent failures and 0 otherwise. A logon that
 * existed before the command is left in place; one made here is logged off afterwards.
 */
#include "browser/cli/agent_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "browser/cli/join_args.h"
#include "browser/cli/output.h"
#include "browser/join/agent_flows.h"
#include "browser/join/agent_texts.h"
#include "browser/join/tolvane_client.h"
#include "browser/model/game_kind.h"
#include "browser/model/quake_text.h"
#include "browser/net/udp_engine.h"
#include "platform/registry.h"
#include "platform/terminal.h"

namespace pellix::cli {

namespace {

// Defaults: Quake, the standard agent port, a 1500 ms wait and 3 attempts.
struct AgentOptions {
    std::string user;
    std::string what;
    std::string target;
    int kind = kQuake;
    std::uint16_t agentPort = kAgentPort;
    bool lastLines = false;
    int waitMs = 1500;
    int attempts = 3;
};

// Returns an error text, empty when the options are usable; args[0] is the word "agent" and is
// skipped.
std::string parseAgentArgs(const std::vector<std::string>& args, AgentOptions& o)
{
    static const char* const whats[] = {"status", "console", "ports", "users", "vitals", "sysinfo"};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A missing value yields an empty string, which the number and game parsers reject; for
        // --user it leaves the name empty, so the check after the loop reports it.
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--user") {
            o.user = value();
        } else if (a == "--password" || a.rfind("--password=", 0) == 0) {
            return std::string("passwords are not taken from the command line; set ") + kAgentPasswordVariable +
                   " or answer the prompt";
        } else if (a == "--game" || a == "-g") {
            auto k = parseGameKind(value());
            if (!k)
                return "--game takes quake, quakeworld, hexen2 or quake2";
            o.kind = *k;
        } else if (a == "--agent-port") {
            auto p = parseBoundedNumber(value(), 1, 65535);
            if (!p)
                return "--agent-port takes a port number";
            o.agentPort = std::uint16_t(*p);
        } else if (a == "--last") {
            o.lastLines = true;
        } else if (a == "--timeout") {
            auto ms = parseBoundedNumber(value(), 100, 5000);
            if (!ms)
                return "--timeout takes milliseconds from 100 to 5000";
            o.waitMs = *ms;
        } else if (a == "--retries") {
            auto n = parseBoundedNumber(value(), 1, 10);
            if (!n)
                return "--retries takes a number from 1 to 10";
            o.attempts = *n;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + terminalText(a);
        } else if (o.target.empty()) {
            o.target = a;
        } else if (o.what.empty()) {
            o.what = a;
        } else {
            return "unexpected argument " + terminalText(a);
        }
    }
    if (o.target.empty())
        return "agent needs HOST[:PORT]";
    if (o.user.empty())
        return "agent needs --user NAME";
    // Also catches a missing view, since an empty string is not in the list.
    if (std::find(std::begin(whats), std::end(whats), o.what) == std::end(whats))
        return "agent needs one of status, console, ports, users, vitals, sysinfo";
    return {};
}

// Output longer than 255 characters is cut off by snprintf; the formats used here stay far below
// that.
std::string fmt(const char* format, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

std::string display(const std::string& quakeText) { return peerText(quakeText, true); }

void printLaunch(std::ostream& out, const LaunchSettingsReply& r)
{
    out << r.port << "  " << (r.running ? "running" : "stopped") << "  auto start " << (r.startWithAgent ? "yes" : "no")
        << "  start at " << (r.dailyStart ? agentClockText(r.dailyStartSeconds) : std::string("not used"))
        << "  stop at " << (r.dailyStop ? agentClockText(r.dailyStopSeconds) : std::string("not used"))
        << "  started by " << startedByText(r.startedBy) << "  " << peerText(r.commandLine) << "\n";
}

// Returns 0 after printing the requested view, or 1 after printing the client's last failure text.
int report(const AgentOptions& o, TolvaneClient& client, std::uint32_t host, std::uint16_t port,
           const TolvaneUser& user, std::ostream& out, std::ostream& err)
{
    auto failed = [&]() {
        const std::string text = client.lastFailureText();
        err << "pellix-cli: Tolvane Error: " << peerText(text, true) << "\n";
        return 1;
    };
    if (o.what == "status") {
        out << "user " << terminalText(user.name) << fmt("  rights 0x%08X", user.rights);
        for (auto p : user.allowedPorts())
            out << " " << p;
        out << "\n";
        // A false answer counts as a failure only when the client also records an error; otherwise
        // it just means the server is stopped.
        const bool running = client.ServerRunning(host, port);
        if (!running && client.lastError() != kErrNone)
            return failed();
        LaunchSettingsReply launch;
        // kErrServerNotFound means the agent has no launch settings for the port yet, which is
        // printed instead of failing.
        if (client.LaunchSettings(host, port, nullptr, launch))
            printLaunch(out, launch);
        else if (client.lastError() == kErrServerNotFound)
            out << port << "  not yet used with Tolvane\n";
        else
            return failed();
        return 0;
    }
    if (o.what == "console") {
        std::string text;
        if (!client.ReadConsoleRaw(host, o.lastLines ? 4 : 0, 4, port, text))
            return failed();
        out << display(text) << "\n";
        return 0;
    }
    if (o.what == "ports") {
        std::vector<std::uint16_t> ports;
        if (!client.ListPorts(host, port, ports))
            return failed();
        // Sorted so the listing does not depend on the order the agent sent.
        std::sort(ports.begin(), ports.end());
        for (auto p : ports) {
            LaunchSettingsReply launch;
            if (client.LaunchSettings(host, p, nullptr, launch))
                printLaunch(out, launch);
            else if (client.lastError() == kErrServerNotFound)
                out << p << "  not yet used with Tolvane\n";
            else
                return failed();
        }
        return 0;
    }
    if (o.what == "users") {
        std::vector<std::string> names;
        if (!client.ListUsers(host, names))
            return failed();
        // The agent lists names first; UserDetails then fills in rights and ports for each of them
        // in one request.
        std::vector<TolvaneUser> users;
        for (const auto& n : names) {
            TolvaneUser u;
            u.name = n;
            users.push_back(u);
        }
        if (!client.UserDetails(host, users))
            return failed();
        for (const auto& u : users) {
            out << peerText(u.name) << "  admin " << (u.rights == kRightsAdministrator ? "yes" : "no")
                << fmt("  rights 0x%08X  ports", u.rights);
            // The all-ports bit is printed as " all" ahead of any individually allowed ports.
            if (u.rights & kRightAllPorts)
                out << " all";
            for (auto p : u.allowedPorts())
                out << " " << p;
            out << "\n";
        }
        return 0;
    }
    if (o.what == "vitals") {
        VitalsReply v;
        if (!client.Vitals(host, port, v))
            return failed();
        // A total of zero means the agent reported no memory figure, which is shown as Unknown
        // rather than divided.
        if (v.totalMemory)
            out << "memory " << v.totalMemory / 1024 << " KB, available " << v.availableMemory / 1024 << " KB ("
                << availableMemoryPercent(v) << "% available)\n";
        else
            out << "memory Unknown\n";
        for (std::size_t i = 0; i < v.processorLoad.size(); ++i)
            out << "cpu " << i << "  " << processorLoadText(v.processorLoad[i]) << "\n";
        return 0;
    }
    // sysinfo is the only view left, since parsing accepts just these six names.
    SystemInfoReply s;
    if (!client.SystemInfo(host, port, s))
        return failed();
    const SystemInfoTexts t = systemInfoTexts(s);  // the agent's names already as UTF-8
    out << "system " << t.operatingSystem << " " << t.version << " build " << t.build << "\n"
        << "computer " << terminalText(t.computerName) << "\n"
        << "processor " << terminalText(t.processorDescription) << "\n"
        << "memory " << s.physicalMemory / 1024 << " KB\n"
        << "processors " << t.processorCount << "\n"
        << "speed " << t.speed << "\n"
        << "vendor " << terminalText(t.vendor) << "\n"
        << "mmx " << t.mmx << "\n"
        << "version " << t.model << "\n";
    return 0;
}

}  // namespace

std::string agentUsage()
{
    return "       pellix-cli agent --user NAME [--game GAME] [--agent-port N] [--last] HOST[:PORT] "
           "(status|console|ports|users|vitals|sysinfo)\n"
           "       (the agent password comes from PELLIX_AGENT_PASSWORD or a prompt)\n";
}

int runAgent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // Uses the terminal's echo-free line reader as the prompt.
    return runAgent(args, out, err, platform::readHiddenLine);
}

int runAgent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const PasswordPrompt& prompt)
{
    AgentOptions o;
    if (std::string problem = parseAgentArgs(args, o); !problem.empty()) {
        err << "pellix-cli: " << problem << "\n";
        return 2;
    }
    platform::Ipv4Endpoint ep;
    if (std::string problem = resolveHostPort(o.target, defaultQueryPort(o.kind), ep); !problem.empty()) {
        err << "pellix-cli: " << problem << "\n";
        // Exit 1 for a name that does not resolve, 2 for a malformed target; the choice depends on
        // the problem text's prefix.
        return problem.rfind("cannot resolve", 0) == 0 ? 1 : 2;
    }
    UdpEngine engine;
    engine.setAttempts(o.attempts);
    engine.setWait(o.waitMs);
    if (!engine.open()) {
        err << "pellix-cli: cannot open a UDP socket\n";
        return 1;
    }
    platform::Registry registry = platform::Registry::forCurrentUser();
    TolvaneClient client(engine);
    client.setAgentPort(o.agentPort);
    client.setCredentialKey(LoadCredentialKey(registry));

    // Filled by QueryLogonState and later turned into the logon's multiplier by
    // credentialMultiplier.
    std::uint32_t seen = 0;
    if (!client.QueryLogonState(ep.address, ep.port, seen)) {
        err << "pellix-cli: Tolvane Error: " << peerText(client.lastFailureText(), true) << "\n";
        return 1;
    }
    // A successful query that leaves lastError at kErrNone counts as an existing logon, which
    // decides whether to log off at the end.
    const bool wasLoggedOn = client.lastError() == kErrNone;
    TolvaneUser user;
    user.name = o.user;
    std::string password;
    // The environment variable wins; the prompt is used only when it is unset, and an empty prompt
    // result aborts with exit 2.
    if (const char* fromEnvironment = std::getenv(kAgentPasswordVariable)) {
        password = fromEnvironment;
    } else {
        auto typed = prompt("Password for " + terminalText(o.user) + ": ");
        if (!typed) {
            err << "pellix-cli: no password: set " << kAgentPasswordVariable << " or run from a terminal\n";
            return 2;
        }
        password = *typed;
    }
    // A fresh logon also when this address is already logged on: it brings the rights.
    const bool ok = client.Logon(ep.address, user, password, credentialMultiplier(seen), ep.port);
    // Overwrites this copy of the password as soon as the logon attempt is over, whether it
    // succeeded or not.
    std::fill(password.begin(), password.end(), '\0');
    if (!ok) {
        const std::string text = client.lastFailureText();
        err << "pellix-cli: Tolvane Error: " << peerText(text, true) << "\n";
        return 1;
    }
    // Logon succeeded but the agent reported an error code: a warning is printed and the report
    // still runs.
    if (client.lastError() != kErrNone)
        err << "pellix-cli: User already logged on.\n";
    const int code = report(o, client, ep.address, ep.port, user, out, err);
    // Leave a logon that was there before (the browser's, from this address) alone.
    if (!wasLoggedOn)
        client.Logoff(ep.address, ep.port);
    return code;
}

}  // namespace pellix::cli
