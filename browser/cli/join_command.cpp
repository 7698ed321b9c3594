#include "browser/cli/join_command.h"

#include <ostream>

#include "browser/cli/join_args.h"
#include "browser/cli/output.h"
#include "browser/join/game_command_line.h"
#include "browser/join/join_server.h"
#include "browser/model/browser_settings.h"
#include "browser/model/cq_server.h"
#include "browser/net/game_query.h"
#include "browser/net/udp_engine.h"
#include "platform/registry.h"

namespace pellix::cli {

namespace {

// Boxes become lines on stderr; questions are answered No (nobody to ask).
class StderrSink : public JoinSink {
public:
    explicit StderrSink(std::ostream& err) : err_(err) {}
    void warning(const std::string& caption, const std::string& text) override { say(caption, text); }
    void information(const std::string& caption, const std::string& text) override { say(caption, text); }
    bool askYesNo(const std::string& caption, const std::string& text) override
    {
        say(caption, text);
        return false;
    }
    void openGeneralSettings() override {}
    void setStatus(const std::string&) override {}
    void hostChanged(std::uint32_t) override {}
    bool promptLogon(std::string&, std::string&) override { return false; }
    bool confirmKick(const std::string&, bool, KickMode&) override { return false; }
    void refreshServerLater(CQServer&, int) override {}

private:
    void say(const std::string& caption, const std::string& text)
    {
        // One line: the text may carry a server's name.
        err_ << "pellix-cli: " << caption << ": " << peerText(text) << "\n";
    }
    std::ostream& err_;
};

}  // namespace

std::string joinUsage() { return "       pellix-cli join [--game GAME] [--observe] [--command-line N] HOST[:PORT]\n"; }

int runJoin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    int kind = kQuake;
    bool observe = false;
    int index = 0;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : std::string(); };
        if (a == "--game" || a == "-g") {
            auto k = parseGameKind(value());
            if (!k) {
                err << "pellix-cli: --game takes quake, quakeworld, hexen2 or quake2\n";
                return 2;
            }
            kind = *k;
        } else if (a == "--observe") {
            observe = true;
        } else if (a == "--command-line") {
            auto n = parseBoundedNumber(value(), 0, 1000);
            if (!n) {
                err << "pellix-cli: --command-line takes a list position from 0\n";
                return 2;
            }
            index = *n;
        } else if (a.size() > 1 && a[0] == '-') {
            err << "pellix-cli: unknown option " << terminalText(a) << "\n";
            return 2;
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 1) {
        err << "pellix-cli: join needs exactly one HOST[:PORT]\n";
        return 2;
    }
    platform::Ipv4Endpoint ep;
    if (std::string problem = resolveHostPort(operands[0], defaultQueryPort(kind), ep); !problem.empty()) {
        err << "pellix-cli: " << problem << "\n";
        return problem.rfind("cannot resolve", 0) == 0 ? 1 : 2;
    }

    // The server's rules ("needpass") come from a query, as a refresh would bring them.
    CQServer server(ep.address, ep.port, kind);
    UdpEngine engine;
    engine.setAttempts(3);
    engine.setWait(1500);
    if (!engine.open() || queryServer(engine, server, true, false) != 1)
        err << "pellix-cli: " << server.addressLabel(true, false) << ": no response; joining without its rules\n";
    engine.stop();

    platform::Registry registry = platform::Registry::forCurrentUser();
    const BrowserState state = loadBrowserState(registry);
    StderrSink sink(err);
    JoinContext ctx{registry, state.games, state.settings.usePlayerProfiles, sink};
    const std::string commandLine = BuildGameCommandLine(ctx, server, index);
    if (!JoinServer(ctx, server, observe, index))
        return kExitJoinStopped;
    out << commandLine << "\n";
    return 0;
}

}  // namespace pellix::cli
