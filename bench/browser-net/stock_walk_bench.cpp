// The full NetQuake walk (server info, every rule, every player) of a stock darkplaces
// server (flood protection on: one server-info or player request per address and second)
// with 3 and with 8 bots: queryServer in-process (a fresh server object, so nothing is
// known of the server's window; then the same object again, window known), pellix-cli
// query as a process, and quakestat -P -qs beside it, with the players each got.
//   bench_stock_walk [PELLIX_CLI] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/timed_child.h"
#include "browser/model/cq_server.h"
#include "browser/net/game_query.h"
#include "tests/peers/realservers/game_data.h"
#include "tests/peers/realservers/real_server.h"

using namespace peers;
using namespace std::chrono;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int countOf(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string readAll(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void benchBots(const std::string& dp, const std::string& fteqcc, const std::string& cli, const std::string& quakestat,
               int bots, int runs)
{
    auto server = startDarkplaces(dp, fteqcc, {"+set", "bots", std::to_string(bots), "+maxplayers", "16"});
    if (!server->error.empty()) {
        std::fprintf(stderr, "%s\n", server->error.c_str());
        std::exit(1);
    }
    const std::string address = "127.0.0.1:" + std::to_string(server->port);
    pellix::UdpEngine engine;
    engine.open();
    std::this_thread::sleep_for(milliseconds(1500));  // the bots join
    std::vector<double> fresh, known, ours, oursAgain, theirs;
    int freshPlayers = 0, knownPlayers = 0, cliPlayers = 0, cliAgainPlayers = 0, qsPlayers = 0, rules = 0;
    pellix::CQServer same(platform::ipv4(127, 0, 0, 1), server->port, pellix::kQuake);
    for (int i = 0; i < runs; ++i) {
        std::this_thread::sleep_for(milliseconds(1100));  // the last walk's window closes
        pellix::CQServer s(platform::ipv4(127, 0, 0, 1), server->port, pellix::kQuake);
        auto t0 = steady_clock::now();
        pellix::queryServer(engine, s, true, true);
        fresh.push_back(duration<double, std::milli>(steady_clock::now() - t0).count());
        freshPlayers = int(s.playerList.size());
        rules = int(s.rules.size());

        // The same server object twice in a row: the second walk knows the window its
        // first one left open and waits it out.
        std::this_thread::sleep_for(milliseconds(1100));
        pellix::queryServer(engine, same, true, true);
        t0 = steady_clock::now();
        pellix::queryServer(engine, same, true, true);
        known.push_back(duration<double, std::milli>(steady_clock::now() - t0).count());
        knownPlayers = int(same.playerList.size());

        std::this_thread::sleep_for(milliseconds(1100));
        const std::string out = server->folder.path() + "/cli.json";
        bench::TimedChildOptions options;
        options.stdoutPath = out;
        bench::TimedChild run = bench::runTimedChild({cli, "query", "--json", address}, options);
        ours.push_back(run.ms);
        cliPlayers = countOf(readAll(out), "\"address\":\"botclient\"");
        // A second run right after: its first request falls inside the window the first
        // run left open, which this process cannot know.
        run = bench::runTimedChild({cli, "query", "--json", address}, options);
        oursAgain.push_back(run.ms);
        cliAgainPlayers = countOf(readAll(out), "\"address\":\"botclient\"");

        std::this_thread::sleep_for(milliseconds(1100));
        const std::string qsOut = server->folder.path() + "/qs.txt";
        options.stdoutPath = qsOut;
        run = bench::runTimedChild({quakestat, "-P", "-qs", address}, options);
        theirs.push_back(run.ms);
        qsPlayers = countOf(readAll(qsOut), "\t#");  // one "\t#N" line per player
    }
    std::printf("darkplaces, %d bots, %d rules, %d runs (medians):\n", bots, rules, runs);
    std::printf("  queryServer, window closed            %8.1f ms  players %d/%d\n", median(fresh), freshPlayers, bots);
    std::printf("  queryServer, right after its own walk %8.1f ms  players %d/%d\n", median(known), knownPlayers, bots);
    std::printf("  pellix-cli query                      %8.1f ms  players %d/%d\n", median(ours), cliPlayers, bots);
    std::printf("  pellix-cli query, right after another %8.1f ms  players %d/%d\n", median(oursAgain), cliAgainPlayers,
                bots);
    std::printf("  quakestat -P -qs                      %8.1f ms  players %d/%d\n", median(theirs), qsPlayers, bots);
    std::printf("  the server's own limit: %d requests 1 s apart after the first, %d ms\n", bots, bots * 1000);
    std::fflush(stdout);  // before the next child is forked
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string cli = argc > 1 ? argv[1] : PELLIX_CLI;
    const int runs = argc > 2 ? std::max(1, std::min(50, std::atoi(argv[2]))) : 5;
    const std::string dp = findProgram("darkplaces-server"), fteqcc = findProgram("fteqcc"),
                      quakestat = findProgram("quakestat");
    if (dp.empty() || fteqcc.empty() || quakestat.empty()) {
        std::fprintf(stderr, "darkplaces-server, fteqcc and quakestat are needed\n");
        return 1;
    }
    for (int bots : {3, 8})
        benchBots(dp, fteqcc, cli, quakestat, bots, runs);
    return 0;
}
