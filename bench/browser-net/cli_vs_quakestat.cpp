// `pellix-cli query` of one real mvdsv server (three players held on it) against
// `quakestat -R -P -qws` on the same server in the same run, alternating, as a ratio.
//   bench_cli_vs_quakestat [PELLIX_CLI] [runs]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/timed_child.h"
#include "tests/peers/realservers/game_data.h"
#include "tests/peers/realservers/real_server.h"

using namespace peers;

// Milliseconds the program took, or -1 when it failed.
static double runOnce(const std::vector<std::string>& argv)
{
    const bench::TimedChild run = bench::runTimedChild(argv);
    // -1 marks a failed run. Real times are never negative, so main can test for it with < 0.
    return run.ok ? run.ms : -1;
}

int main(int argc, char** argv)
{
    std::string cli = argc > 1 ? argv[1] : PELLIX_CLI;
    // The run count is clamped to 1..500, and 50 runs are used when none is given. A non-numeric
    // argument reads as 0 and becomes 1.
    int runs = argc > 2 ? std::max(1, std::min(500, std::atoi(argv[2]))) : 50;
    std::string mvdsv = findProgram("mvdsv"), quakestat = findProgram("quakestat");
    if (mvdsv.empty() || quakestat.empty()) {
        std::fprintf(stderr, "mvdsv and quakestat are needed\n");
        return 1;
    }
    auto server = startMvdsv(mvdsv, "hostname \"bench\"\nmaxclients 8\n");
    if (!server->error.empty()) {
        std::fprintf(stderr, "%s\n", server->error.c_str());
        return 1;
    }
    platform::Ipv4Endpoint at{platform::ipv4(127, 0, 0, 1), server->port};
    // The three clients stay connected for all the runs, so both tools see the same players.
    QuakeWorldClient a, b, c;
    std::string error;
    a.connect(at, {{"name", "one"}, {"skin", "base"}}, error);
    b.connect(at, {{"name", "two"}}, error);
    c.connect(at, {{"name", "\xC1\xE2"}, {"skin", "base"}}, error);
    std::string address = "127.0.0.1:" + std::to_string(server->port);
    std::vector<double> ours, theirs;
    // The two tools alternate within each round, so any drift in the machine's load affects both
    // of them alike.
    for (int i = 0; i < runs; ++i) {
        double t1 = runOnce({cli, "query", "--game", "quakeworld", address});
        double t2 = runOnce({quakestat, "-R", "-P", "-qws", address});
        if (t1 < 0 || t2 < 0) {
            std::fprintf(stderr, "a query failed\n");
            return 1;
        }
        ours.push_back(t1), theirs.push_back(t2);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        // This is the element at index size / 2 of the sorted copy, so with 50 runs it is the 26th
        // smallest.
        return v[v.size() / 2];
    };
    double m1 = median(ours), m2 = median(theirs);
    std::printf("runs %d\npellix-cli median %.2f ms\nquakestat median %.2f ms\nratio pellix-cli/quakestat %.2f\n", runs,
                m1, m2, m1 / m2);
    return 0;
}
