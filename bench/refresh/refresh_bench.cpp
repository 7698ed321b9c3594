// A full refresh of a farm of fake servers by `pellix-cli refresh` against quakestat on
// the same farm, in the same run, alternating, as ratios:
//   1. N QuakeWorld servers with 8 players: pellix-cli (20 workers) / quakestat
//      (20 simultaneous queries);
//   2. the same farm answering after 30 ms: pellix-cli against the bound N x 30 ms / 20;
//   3. a farm of BIG servers: the peak resident memory of pellix-cli holding them all.
//   bench_refresh [--count N] [--big N] [--runs N] [--delay MS] [--sendinterval MS]
//                 [--cli PATH] [--only 1|2|3]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/timed_child.h"
#include "bench/refresh/farm_document.h"
#include "platform/fs.h"
#include "tests/peers/gameservers/fake_server_farm.h"

namespace {

struct RunResult {
    bool ok = false;
    double ms = 0;
    long maxRssKb = 0;
    std::string out;
};

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult runChild(const std::vector<std::string>& argv, const std::string& outPath, const std::string& configHome)
{
    const bench::TimedChild run = bench::runTimedChild(argv, {.stdoutPath = outPath, .configHome = configHome});
    RunResult r;
    r.ok = run.ok;
    r.ms = run.ms;
    r.maxRssKb = run.maxRssKb;
    r.out = readAll(outPath);
    return r;
}

std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Lines of quakestat's raw output for servers that answered.
std::size_t quakestatAnswered(const std::string& text)
{
    std::size_t n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("QWS\t", 0) == 0 && line.find("\tDOWN") == std::string::npos &&
            line.find("\tTIMEOUT") == std::string::npos)
            ++n;
    return n;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Options {
    int count = 2000;
    int big = 10000;
    int runs = 3;
    int delayMs = 30;
    int sendInterval = 0;
    int only = 0;
    std::string cli = PELLIX_CLI;
    std::string quakestat = "/usr/bin/quakestat";
};

struct Farm {
    Farm(const Options& o, int count, int delayMs, const std::string& dir) : farm(config(count, delayMs))
    {
        if (!farm.start())
            throw std::runtime_error("farm did not start (ulimit -n?)");
        plx = dir + "/farm" + std::to_string(count) + "-" + std::to_string(delayMs) + ".plx";
        list = dir + "/farm" + std::to_string(count) + "-" + std::to_string(delayMs) + ".txt";
        std::string problem = farmbench::writeFarmDocument(plx, farm.endpoints(), peers::FakeGame::QuakeWorld);
        if (problem.empty())
            problem = farmbench::writeQuakestatList(list, farm.endpoints(), peers::FakeGame::QuakeWorld);
        if (!problem.empty())
            throw std::runtime_error(problem);
        (void)o;
    }
    static peers::FarmConfig config(int count, int delayMs)
    {
        peers::FarmConfig c;
        c.count = count;
        c.players = 8;
        c.rules = 8;
        c.delayMs = delayMs;
        return c;
    }
    peers::FakeServerFarm farm;
    std::string plx, list;
};

struct Bench {
    Options o;
    std::string dir;

    RunResult pellix(const Farm& f)
    {
        return runChild({o.cli, "refresh", f.plx, "--threads", "20", "--json"}, dir + "/pellix.out", dir);
    }
    RunResult quakestat(const Farm& f)
    {
        return runChild({o.quakestat, "-maxsim", "20", "-sendinterval", std::to_string(o.sendInterval), "-R", "-P",
                         "-raw", "\t", "-f", f.list},
                        dir + "/quakestat.out", dir);
    }
    bool check(const RunResult& r, std::size_t answered, int expected, const char* who)
    {
        if (!r.ok || answered != static_cast<std::size_t>(expected)) {
            std::fprintf(stderr, "%s: exit %s, %zu of %d servers answered\n", who, r.ok ? "ok" : "failed", answered,
                         expected);
            return false;
        }
        return true;
    }

    int againstQuakestat()
    {
        Farm f(o, o.count, 0, dir);
        std::vector<double> ours, theirs;
        for (int i = 0; i < o.runs; ++i) {
            RunResult a = pellix(f);
            if (!check(a, count(a.out, "\"responded\":true"), o.count, "pellix-cli"))
                return 1;
            RunResult b = quakestat(f);
            if (!check(b, quakestatAnswered(b.out), o.count, "quakestat"))
                return 1;
            ours.push_back(a.ms);
            theirs.push_back(b.ms);
        }
        const double m1 = median(ours), m2 = median(theirs);
        std::printf("[1] %d QuakeWorld servers, 8 players each, %d runs\n"
                    "    pellix-cli refresh --threads 20   median %8.1f ms\n"
                    "    quakestat -maxsim 20 -sendinterval %d -R -P   median %8.1f ms\n"
                    "    ratio pellix-cli / quakestat      %.2f (target <= 1.0)\n",
                    o.count, o.runs, m1, o.sendInterval, m2, m1 / m2);
        return 0;
    }

    int againstBound()
    {
        Farm f(o, o.count, o.delayMs, dir);
        std::vector<double> ours, theirs;
        for (int i = 0; i < o.runs; ++i) {
            RunResult a = pellix(f);
            if (!check(a, count(a.out, "\"responded\":true"), o.count, "pellix-cli"))
                return 1;
            ours.push_back(a.ms);
            RunResult b = quakestat(f);
            if (b.ok)
                theirs.push_back(b.ms);
        }
        const double bound = double(o.count) * o.delayMs / 20.0;
        const double m1 = median(ours);
        std::printf("[2] %d servers answering after %d ms, %d runs\n"
                    "    bound N x %d ms / 20               %8.1f ms\n"
                    "    pellix-cli refresh --threads 20   median %8.1f ms\n"
                    "    ratio pellix-cli / bound          %.3f (target <= 1.15)\n"
                    "    quakestat (same farm)             median %8.1f ms\n",
                    o.count, o.delayMs, o.runs, o.delayMs, bound, m1, m1 / bound, median(theirs));
        return 0;
    }

    int memory()
    {
        Farm f(o, o.big, 0, dir);
        RunResult a = pellix(f);
        if (!check(a, count(a.out, "\"responded\":true"), o.big, "pellix-cli"))
            return 1;
        RunResult b = quakestat(f);
        std::printf("[3] %d QuakeWorld servers, 8 players each\n"
                    "    pellix-cli peak resident memory   %8.1f MB (%.1f KB per server), %.0f ms\n"
                    "    quakestat peak resident memory    %8.1f MB, %.0f ms\n",
                    o.big, a.maxRssKb / 1024.0, double(a.maxRssKb) / o.big, a.ms, b.maxRssKb / 1024.0, b.ms);
        return 0;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--count")
            o.count = std::max(1, std::atoi(value.c_str()));
        else if (key == "--big")
            o.big = std::max(1, std::atoi(value.c_str()));
        else if (key == "--runs")
            o.runs = std::clamp(std::atoi(value.c_str()), 1, 20);
        else if (key == "--delay")
            o.delayMs = std::max(1, std::atoi(value.c_str()));
        else if (key == "--sendinterval")
            o.sendInterval = std::max(0, std::atoi(value.c_str()));
        else if (key == "--cli")
            o.cli = value;
        else if (key == "--only")
            o.only = std::atoi(value.c_str());
    }
    if (::access(o.quakestat.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "quakestat is needed (package qstat)\n");
        return 1;
    }
    char pattern[] = "/tmp/refresh-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    Bench bench{o, pattern};
    int rc = 0;
    try {
        if (rc == 0 && (o.only == 0 || o.only == 1))
            rc = bench.againstQuakestat();
        if (rc == 0 && (o.only == 0 || o.only == 2))
            rc = bench.againstBound();
        if (rc == 0 && (o.only == 0 || o.only == 3))
            rc = bench.memory();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return rc;
}
