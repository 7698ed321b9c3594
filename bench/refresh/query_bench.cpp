// `pellix-cli query` of many hosts against quakestat of the same hosts, in the same run,
// alternating, as a ratio of medians:
//   1. N QuakeWorld farm servers answering after DELAY ms (the bound is N x DELAY / 20);
//   2. the same plus S addresses that never answer, both tools with 3 sends 500 ms apart
//      (the silent ones bound both at 1.5 s).
//   bench_query [--count N] [--silent S] [--delay MS] [--runs N] [--only 1|2]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/timed_child.h"
#include "platform/udp.h"
#include "tests/peers/gameservers/fake_server_farm.h"

namespace {

// Milliseconds the program took, its output thrown away.
double timeChild(const std::vector<std::string>& argv) { return bench::runTimedChild(argv).ms; }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void compare(const char* title, const std::vector<std::string>& hosts, int runs, double bound)
{
    std::vector<std::string> cli{PELLIX_CLI, "query",     "--game", "quakeworld", "--threads",
                                 "20",       "--retries", "3",      "--timeout",  "500"};
    std::vector<std::string> qstat{"/usr/bin/quakestat", "-default", "qws", "-R", "-P", "-retry", "3",
                                   "-interval",          "0.5"};
    cli.insert(cli.end(), hosts.begin(), hosts.end());
    qstat.insert(qstat.end(), hosts.begin(), hosts.end());
    std::vector<double> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        ours.push_back(timeChild(cli));
        theirs.push_back(timeChild(qstat));
    }
    const double a = median(ours), b = median(theirs);
    std::printf("%s\n  pellix-cli median %.0f ms, quakestat median %.0f ms, ratio %.2f", title, a, b,
                b > 0 ? a / b : 0);
    if (bound > 0)
        std::printf(", bound %.0f ms", bound);
    std::printf("\n  pellix-cli runs:");
    for (double v : ours)
        std::printf(" %.0f", v);
    std::printf("\n  quakestat runs:");
    for (double v : theirs)
        std::printf(" %.0f", v);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv)
{
    int count = 100, silentCount = 20, delay = 30, runs = 5, only = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (key == "--count")
            count = std::clamp(value, 1, 1000);
        else if (key == "--silent")
            silentCount = std::clamp(value, 0, 1000);
        else if (key == "--delay")
            delay = std::clamp(value, 0, 1000);
        else if (key == "--runs")
            runs = std::clamp(value, 1, 50);
        else if (key == "--only")
            only = value;
    }
    if (::access("/usr/bin/quakestat", X_OK) != 0) {
        std::fprintf(stderr, "quakestat is needed (package qstat)\n");
        return 1;
    }
    peers::FarmConfig farm;
    farm.count = count;
    farm.delayMs = delay;
    peers::FakeServerFarm servers(farm);
    if (!servers.start()) {
        std::fprintf(stderr, "cannot start the farm\n");
        return 1;
    }
    std::vector<std::string> hosts;
    for (const auto& ep : servers.endpoints())
        hosts.push_back("127.0.0.1:" + std::to_string(ep.port));
    if (only == 0 || only == 1)
        compare(("1. " + std::to_string(count) + " servers answering after " + std::to_string(delay) + " ms").c_str(),
                hosts, runs, count * delay / 20.0);
    if (only == 0 || only == 2) {
        std::vector<platform::UdpSocket> silent(silentCount);
        for (auto& s : silent) {
            if (!s.open({platform::ipv4(127, 0, 0, 1), 0}))
                return 1;
            hosts.push_back("127.0.0.1:" + std::to_string(s.localEndpoint().port));
        }
        compare(("2. the same plus " + std::to_string(silentCount) + " that never answer").c_str(), hosts, runs, 1500);
    }
    return 0;
}
