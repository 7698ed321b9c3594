/*
 * Command-line front end of pellix-cli. run answers --version and "COMMAND --help" itself, hands
 * refresh, rebuild, join and agent to their own parsers, and otherwise parses shared Options for
 * query, master and scan-url. Each runner writes results to out and messages to err and returns
 * kExitOk, kExitUsage or kExitNoResponse; query keeps the highest code met across its hosts. Any
 * parse problem or unknown command prints the message and the full usage with kExitUsage.
 */
#include "browser/cli/cli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "browser/cli/agent_command.h"
#include "browser/cli/join_command.h"
#include "browser/cli/output.h"
#include "browser/cli/parallel_query.h"
#include "browser/cli/refresh_command.h"
#include "browser/doc/refresh_scheduler.h"
#include "browser/model/address_entry.h"
#include "browser/model/cq_server.h"
#include "browser/model/cq_server_group.h"
#include "browser/model/quake_text.h"
#include "browser/net/event_sink.h"
#include "browser/net/game_query.h"
#include "browser/net/master_query.h"
#include "browser/net/web_list.h"
#include "ost_version.h"
#include "platform/http.h"

namespace pellix::cli {

namespace {

// Default master ports when the address has none: QuakeWorld and Quake II masters, and the
// getservers master used for quake.
constexpr std::uint16_t kDefaultMasterPort = 27000;
constexpr std::uint16_t kDefaultQuake2MasterPort = 27900;
constexpr std::uint16_t kDefaultGetserversMasterPort = 27950;

// Options common to query, master and scan-url; kindGiven records whether --game appeared, which
// master needs to choose its default.
struct Options {
    std::string command;
    int kind = kQuake;
    bool kindGiven = false;
    bool json = false;
    bool verbose = false;
    int waitMs = 1500;
    int attempts = 3;
    int threads = kMaxRefreshWorkers;
    std::vector<std::string> operands;
};

// Accepts each game's full name from gameName plus the short forms qw, q2 and h2.
std::optional<int> parseKind(const std::string& text)
{
    for (int kind : {kQuake, kQuakeWorld, kHexen2, kQuake2})
        if (text == gameName(kind))
            return kind;
    if (text == "qw")
        return kQuakeWorld;
    if (text == "q2")
        return kQuake2;
    if (text == "h2")
        return kHexen2;
    return std::nullopt;
}

// Digits only and at most six of them, so a sign, spaces or an int overflow can't occur; "08080"
// with 1..65535 gives 8080.
std::optional<int> parseNumber(const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

// Returns an error text, empty when the arguments are fine.
std::string parse(const std::vector<std::string>& args, Options& o)
{
    if (args.empty())
        return "no command given";
    o.command = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following argument when there is one; at the end of the list it returns
        // nullopt and the option reports its own error.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (a == "--json") {
            o.json = true;
        } else if (a == "--verbose" || a == "-v") {
            o.verbose = true;
        } else if (a == "--game" || a == "-g") {
            auto v = value();
            auto kind = v ? parseKind(*v) : std::nullopt;
            if (!kind)
                return "--game takes quake, quakeworld, hexen2 or quake2";
            o.kind = *kind;
            o.kindGiven = true;
        } else if (a == "--timeout") {
            auto v = value();
            auto ms = v ? parseNumber(*v, 100, 5000) : std::nullopt;
            if (!ms)
                return "--timeout takes milliseconds from 100 to 5000";
            o.waitMs = *ms;
        } else if (a == "--threads") {
            auto v = value();
            auto n = v ? parseNumber(*v, 1, kMaxRefreshWorkers) : std::nullopt;
            if (!n)
                return "--threads takes a number from 1 to 20";
            o.threads = *n;
        } else if (a == "--retries") {
            auto v = value();
            auto n = v ? parseNumber(*v, 1, 10) : std::nullopt;
            if (!n)
                return "--retries takes a number from 1 to 10";
            o.attempts = *n;
        } else if (a.size() > 1 && a[0] == '-') {
            return "unknown option " + terminalText(a);
        } else {
            o.operands.push_back(a);
        }
    }
    return {};
}

// Why a host text cannot be used, and whether that makes it a bad argument (rather than a
// host that is not there).
struct TargetProblem {
    // Empty means the host was resolved and ep is filled.
    std::string text;  // empty: usable
    bool badArgument = false;
};

// "host[:port]" -> address. The texts of problems are safe for a terminal.
TargetProblem resolveTarget(const std::string& text, std::uint16_t defaultPort, platform::Ipv4Endpoint& ep)
{
    const std::string shown = terminalText(text);
    // "[::1]:26000", "::1", "fe80::1": more than one colon or a bracket is an IPv6 text.
    if (text.starts_with('[') || std::count(text.begin(), text.end(), ':') > 1)
        return {"'" + shown + "': IPv6 addresses are not supported", true};
    std::string host = text;
    ep.port = defaultPort;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        auto port = parseNumber(text.substr(colon + 1), 1, 65535);
        if (!port)
            return {"bad port in '" + shown + "'", true};
        ep.port = std::uint16_t(*port);
    }
    if (host.empty())
        return {"no host in '" + shown + "'", true};
    // A name that does not resolve is not a usage error, so query exits with kExitNoResponse for
    // it.
    if (!platform::resolveIpv4(host, ep.address))
        return {"cannot resolve '" + terminalText(host) + "'", false};
    return {};
}

// Every host is asked, up to --threads at once, whatever happened to the others; each
// failure is reported for its host, and the results come in the order of the arguments
// (--json: always one array with an entry per host).
int runQuery(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.operands.empty()) {
        err << "pellix-cli: query needs at least one HOST[:PORT]\n";
        return kExitUsage;
    }
    int exit = kExitOk;
    auto worsen = [&exit](int code) { exit = std::max(exit, code); };
    // Indexed like operands; servers[i] stays null for a target that did not resolve, and only
    // resolved ones go into asked.
    std::vector<TargetProblem> problems(o.operands.size());
    std::vector<std::unique_ptr<CQServer>> servers(o.operands.size());
    std::vector<CQServer*> asked;
    for (std::size_t i = 0; i < o.operands.size(); ++i) {
        platform::Ipv4Endpoint ep;
        problems[i] = resolveTarget(o.operands[i], defaultQueryPort(o.kind), ep);
        if (!problems[i].text.empty())
            continue;
        servers[i] = std::make_unique<CQServer>(ep.address, ep.port, o.kind);
        asked.push_back(servers[i].get());
    }
    // results holds one entry per asked server in push order, so next below walks them alongside
    // the operands that have a server.
    const std::vector<HostResult> results = queryServers(asked, o.threads, o.attempts, o.waitMs);

    // Nothing reaches out until every host is handled, so the JSON array is written whole.
    std::ostringstream text;  // written once
    if (o.json)
        text << "[";
    std::size_t next = 0;
    for (std::size_t i = 0; i < o.operands.size(); ++i) {
        if (o.json && i)
            text << ",";
        if (!servers[i]) {
            err << "pellix-cli: " << problems[i].text << "\n";
            // worsen keeps the highest exit code seen, so one bad host does not hide another's
            // code.
            worsen(problems[i].badArgument ? kExitUsage : kExitNoResponse);
            if (o.json)
                printErrorJson(text, o.operands[i], o.kind, problems[i].text);
            continue;
        }
        const CQServer& server = *servers[i];
        const HostResult& result = results[next++];
        const bool answered = server.responded;
        const std::string label = server.addressLabel(true, false);
        if (!answered) {
            err << "pellix-cli: " << label << ": no response\n";
            worsen(kExitNoResponse);
        } else if (!server.complete) {
            // Answered: what came is printed and marked; the exit status stays 0.
            err << "pellix-cli: " << label << ": answer incomplete ("
                << (result.cutShort ? "cut short by the query's time" : "some requests were never answered") << ")\n";
        }
        // Printed for unanswered hosts too, with answered telling the printer that no reply came.
        if (o.json)
            printServerJson(text, server, answered);
        else
            printServerText(text, server, answered);
    }
    if (o.json)
        text << "]\n";
    out << text.str();
    return exit;
}

int runMaster(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.operands.size() != 1) {
        err << "pellix-cli: master needs exactly one HOST[:PORT]\n";
        return kExitUsage;
    }
    // Without --game the master is a QuakeWorld master; quake asks a getservers master,
    // quake2 a Quake II master. A host name is kept as typed and resolved when asked.
    MasterAsk ask;
    // masterKindOf maps the game to its master type; Hexen II is refused just below.
    ask.kind = o.kindGiven ? masterKindOf(o.kind) : MasterKind::QuakeWorld;
    ask.attempts = o.attempts;
    ask.waitMs = o.waitMs;
    if (o.kindGiven && o.kind == kHexen2) {
        err << "pellix-cli: Hexen II has no masters; --game takes quakeworld, quake or quake2 here\n";
        return kExitUsage;
    }
    const std::uint16_t defaultPort = ask.kind == MasterKind::Quake2       ? kDefaultQuake2MasterPort
                                      : ask.kind == MasterKind::Getservers ? kDefaultGetserversMasterPort
                                                                           : kDefaultMasterPort;
    // Returns nothing for text that is not HOST[:PORT]; the host name stays unresolved until
    // fetchMasterList asks.
    std::optional<AddressEntry> typed = parseMasterAddress(o.operands[0], defaultPort);
    if (!typed) {
        err << "pellix-cli: '" << terminalText(o.operands[0]) << "' is not a master address (HOST[:PORT])\n";
        return kExitUsage;
    }
    AddressEntry entry = std::move(*typed);
    MasterResult result = fetchMasterList(entry, ask);
    if (!result.ok) {
        err << "pellix-cli: " << peerText(masterErrorMessage(entry, result.errorText), true) << "\n";
        return kExitNoResponse;
    }
    if (o.json)
        printAddressesJson(out, result.servers);
    else
        printAddressesText(out, result.servers);
    return kExitOk;
}

// Status lines of the group go to err only with --verbose and a non-negative code; master errors
// are always written.
struct ProgressSink : EventSink {
    ProgressSink(std::ostream& e, bool v) : err(e), verbose(v) {}
    void postRebuildStatus(CQServerGroup& group, int code) override
    {
        if (verbose && code >= 0)
            err << "pellix-cli: " << peerText(group.statusText()) << "\n";
    }
    void sendMasterError(const std::string& text) override { err << "pellix-cli: " << peerText(text, true) << "\n"; }
    std::ostream& err;
    bool verbose;
};

int runScanUrl(const Options& o, std::ostream& out, std::ostream& err)
{
    if (o.operands.size() != 1) {
        err << "pellix-cli: scan-url needs exactly one URL\n";
        return kExitUsage;
    }
    const std::string& url = o.operands[0];
    platform::UrlParts parts;
    // Only plain http URLs are taken; any other scheme or an unparsable URL is a usage error.
    if (!platform::parseUrl(url, parts) || parts.scheme != "http") {
        err << "pellix-cli: not an http URL: " << terminalText(url) << "\n";
        return kExitUsage;
    }
    CQServerGroup group;
    group.rebuildRunning = true;
    ProgressSink sink(err, o.verbose);
    if (!readUrl(group, url, o.kind, &sink)) {
        err << "pellix-cli: " << terminalText(url) << ": " << peerText(group.statusText()) << "\n";
        return kExitNoResponse;
    }
    // Only the addresses read from the page are printed; the servers themselves are not queried.
    std::vector<platform::Ipv4Endpoint> list;
    for (const auto& s : group.servers)
        list.push_back({s->ip(), s->port()});
    if (o.json)
        printAddressesJson(out, list);
    else
        printAddressesText(out, list);
    return kExitOk;
}

}  // namespace

std::string usageText()
{
    return "usage: pellix-cli --version\n"
           "       pellix-cli COMMAND --help\n"
           "       pellix-cli query [--game GAME] [--json] [--timeout MS] [--retries N] [--threads N] HOST[:PORT]...\n"
           "       pellix-cli master [--game quakeworld|quake|quake2] [--json] HOST[:PORT]\n"
           "       pellix-cli scan-url [--game GAME] [--json] [--verbose] URL\n" +
           documentUsageText() + joinUsage() + agentUsage() +
           "GAME is quake (default), quakeworld, hexen2 or quake2.\n";
}

// Picks the lines of usageText for one command: for "master", "pellix-cli master [...]" matches
// while a command named "masterx" would not, because the next character must be a space or the
// end. Parenthesised notes right after a matching line are kept, and the GAME line is added when
// the picked text mentions GAME. An unknown command gives an empty text.
std::string commandUsage(const std::string& command)
{
    std::istringstream lines(usageText());
    std::string usage;
    bool inCommand = false;
    for (std::string line; std::getline(lines, line);) {
        std::string_view text = line;
        if (text.starts_with("usage: "))
            text.remove_prefix(7);
        while (text.starts_with(' '))
            text.remove_prefix(1);
        if (text.starts_with("pellix-cli ")) {
            const std::string_view rest = text.substr(11);
            inCommand = rest.starts_with(command) && (rest.size() == command.size() || rest[command.size()] == ' ');
            if (inCommand)
                usage += (usage.empty() ? "usage: " : "       ") + std::string(text) + "\n";
        } else if (inCommand && text.starts_with('(')) {
            usage += "       " + std::string(text) + "\n";  // a note that belongs to the command
        } else if (text.starts_with("GAME ") && usage.find("GAME") != std::string::npos) {
            usage += std::string(text) + "\n";
        }
    }
    return usage;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (!args.empty() && (args[0] == "--version" || args[0] == "version")) {
        out << "pellix-cli " << ost::version::kText << "\n";
        return kExitOk;
    }
    // "pellix-cli COMMAND --help": that command's usage.
    if (args.size() >= 2 && std::find(args.begin() + 1, args.end(), "--help") != args.end()) {
        if (std::string usage = commandUsage(args[0]); !usage.empty()) {
            out << usage;
            return kExitOk;
        }
    }
    if (!args.empty() && (args[0] == "refresh" || args[0] == "rebuild"))
        return runDocumentCommand(args, out, err);
    // join and agent read options of their own.
    if (!args.empty() && args[0] == "join")
        return runJoin(args, out, err);
    if (!args.empty() && args[0] == "agent")
        return runAgent(args, out, err);
    Options o;
    std::string problem = parse(args, o);
    // help is recognised only after parsing, so "help --bogus" reports the unknown option instead.
    if (problem.empty() && (o.command == "help" || o.command == "--help" || o.command == "-h")) {
        out << usageText();
        return kExitOk;
    }
    if (problem.empty()) {
        if (o.command == "query")
            return runQuery(o, out, err);
        if (o.command == "master")
            return runMaster(o, out, err);
        if (o.command == "scan-url")
            return runScanUrl(o, out, err);
        problem = "unknown command '" + terminalText(o.command) + "'";
    }
    err << "pellix-cli: " << problem << "\n" << usageText();
    return kExitUsage;
}

}  // namespace pellix::cli
