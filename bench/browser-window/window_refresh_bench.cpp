// The browser window under a big refresh: a farm of fake QuakeWorld servers (8 players,
// 8 rules each) on 127.0.0.1, one group holding them all, refreshed
//   - by `pellix-cli refresh FILE --threads 20 --json`, timed as a whole process, and
//   - in the window (window_refresh_probe: CMainFrame on the offscreen platform, 20
//     workers, the group shown in the list), timed as a whole process and from the
//     open to the last row drawn,
// alternating in the same run, as medians and ratios; with the longest time the
// interface thread was busy in one go, and the time to sort the list by each column.
//   bench_window_refresh [--count N] [--runs N] [--sort-rounds N] [--only 1|2]
//   (1: refresh against pellix-cli, 2: sorting)
//   --probe PATH runs another build of window_refresh_probe (to compare two builds).
//   bench_window_refresh --serve SECONDS: only the farm, its document's path printed, for
//   runs of window_refresh_probe by hand.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/timed_child.h"
#include "bench/refresh/farm_document.h"
#include "tests/peers/gameservers/fake_server_farm.h"

namespace {

struct Options {
    int count = 10000;
    int runs = 5;
    int sortRounds = 3;
    int only = 0;
    int serveSeconds = 0;
    std::string probe = WINDOW_PROBE;
};

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, which
// callers then see as no servers answered or as missing figures.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts matches that do not overlap, because each search resumes just past the previous match:
// "aaaa" searched for "aa" gives 2, not 3.
std::size_t count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Takes the vector by value so it sorts a copy. For an even count it returns the upper middle:
// {3,1,4,2} sorts to {1,2,3,4}, and index 2 gives 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maxOf(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// The probe's "name value" lines (and "sort_ms COLUMN value").
std::map<std::string, double> parseFigures(const std::string& text)
{
    std::map<std::string, double> figures;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the last space, so multi-word names keep their whole prefix as the key:
        // "sort_ms Ping 12.5" becomes key "sort_ms Ping" with value 12.5. A value atof cannot read
        // becomes 0, and a repeated name keeps its last value.
        const auto last = line.rfind(' ');
        if (last == std::string::npos)
            continue;
        figures[line.substr(0, last)] = std::atof(line.c_str() + last + 1);
    }
    return figures;
}

struct Bench {
    Options o;
    std::string dir;
    std::string plx;

    // Runs the command-line refresh with XDG_CONFIG_HOME set to the benchmark's temporary folder.
    // runTimedChild waits for the child to exit, so cli.out is complete when it is read.
    bench::TimedChild cli(std::string& out)
    {
        const std::string path = dir + "/cli.out";
        auto run = bench::runTimedChild({PELLIX_CLI, "refresh", plx, "--threads", "20", "--json"},
                                        {.stdoutPath = path, .configHome = dir});
        out = readAll(path);
        return run;
    }
    // Passing 0 sort rounds makes the probe skip the header clicks, so only refresh figures are
    // printed. The output file is overwritten on each call.
    bench::TimedChild window(std::map<std::string, double>& figures, int sortRounds)
    {
        const std::string path = dir + "/window.out";
        auto run = bench::runTimedChild({o.probe, plx, "--threads", "20", "--sort-rounds", std::to_string(sortRounds)},
                                        {.stdoutPath = path, .configHome = dir});
        figures = parseFigures(readAll(path));
        return run;
    }
    // The map is taken non-const because operator[] inserts missing keys as 0. A probe that
    // printed no "rows" or "answered" line therefore fails here, since count is at least 1.
    bool windowOk(const bench::TimedChild& run, std::map<std::string, double>& f)
    {
        if (!run.ok || f["rows"] != o.count || f["answered"] != o.count) {
            std::fprintf(stderr, "window: exit %s, %.0f rows, %.0f of %d servers answered\n", run.ok ? "ok" : "failed",
                         f["rows"], f["answered"], o.count);
            return false;
        }
        return true;
    }

    // Each run does one command-line refresh, then one window refresh, so every entry in ratios
    // compares two runs made back to back. Any failed run ends the whole part with 1 before
    // anything is printed.
    int refresh()
    {
        std::vector<double> cliMs, windowMs, inWindowMs, openMs, stall, stallCpu, busy, drain, ratios;
        for (int i = 0; i < o.runs; ++i) {
            std::string out;
            const auto a = cli(out);
            // Matches the literal JSON text, so the key and value must appear with exactly this
            // spacing to be counted.
            const std::size_t answered = count(out, "\"responded\":true");
            if (!a.ok || answered != static_cast<std::size_t>(o.count)) {
                std::fprintf(stderr, "pellix-cli: exit %s, %zu of %d servers answered\n", a.ok ? "ok" : "failed",
                             answered, o.count);
                return 1;
            }
            std::map<std::string, double> f;
            const auto b = window(f, 0);
            if (!windowOk(b, f))
                return 1;
            cliMs.push_back(a.ms);
            windowMs.push_back(b.ms);
            inWindowMs.push_back(f["refresh_ms"]);
            openMs.push_back(f["open_ms"]);
            stall.push_back(f["longest_stall_ms"]);
            stallCpu.push_back(f["longest_stall_cpu_ms"]);
            busy.push_back(f["longest_busy_ms"]);
            drain.push_back(f["longest_drain_ms"]);
            // A per-pair ratio: a 1200 ms window run after a 1000 ms command-line run gives 1.2.
            ratios.push_back(b.ms / a.ms);
        }
        // The headline ratio w / c divides two medians. It can differ from median(ratios), which
        // is why both are printed.
        const double c = median(cliMs), w = median(windowMs), iw = median(inWindowMs);
        std::printf(
            "[1] %d QuakeWorld servers (8 players, 8 rules), 20 workers, %d runs\n"
            "    pellix-cli refresh (whole process)        median %8.1f ms\n"
            "    window (whole process)                    median %8.1f ms\n"
            "    window, open to last row drawn            median %8.1f ms\n"
            "    ratio window / pellix-cli (whole)         %.2f (pairs: median %.2f, %.2f .. %.2f; target <= 1.2)\n"
            "    ratio window open-to-drawn / pellix-cli   %.2f\n"
            "    the open alone (tree, list, refresh queued) median %6.1f ms\n"
            "    longest interface stall (1 ms timer)      median %6.1f ms, worst %6.1f ms (target < 50)\n"
            "      the thread's processor time in it       median %6.1f ms, worst %6.1f ms\n"
            "    longest single event-loop pass            median %6.1f ms, worst %6.1f ms\n"
            "    longest event-bridge drain                median %6.1f ms, worst %6.1f ms\n",
            o.count, o.runs, c, w, iw, w / c, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
            maxOf(ratios), iw / c, median(openMs), median(stall), maxOf(stall), median(stallCpu), maxOf(stallCpu),
            median(busy), maxOf(busy), median(drain), maxOf(drain));
        return 0;
    }

    // A single window run with o.sortRounds. The probe reports one median per column over all its
    // rounds.
    int sorting()
    {
        std::map<std::string, double> f;
        const auto run = window(f, o.sortRounds);
        if (!windowOk(run, f))
            return 1;
        std::printf("[2] sorting %d rows, one header click to the list drawn, median of %d rounds\n", o.count,
                    o.sortRounds);
        // The map iterates in key order, so columns print alphabetically by title rather than in
        // list order. substr(8) strips the "sort_ms " prefix.
        for (const auto& [name, value] : f)
            if (name.rfind("sort_ms ", 0) == 0)
                std::printf("    %-24s %8.1f ms\n", name.substr(8).c_str(), value);
        std::printf("    longest interface stall   %8.1f ms (target < 50), processor time %.1f ms\n",
                    f["sort_longest_stall_ms"], f["sort_longest_stall_cpu_ms"]);
        return 0;
    }
};

// With delayMs at 0 the servers answer at once, so the times measure the client side.
peers::FarmConfig farmConfig(int count)
{
    peers::FarmConfig c;
    c.count = count;
    c.players = 8;
    c.rules = 8;
    c.delayMs = 0;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    // Options are read in pairs. An unknown key skips its value, and a trailing lone argument is
    // ignored. A non-numeric value reads as 0 and is clamped up to the lower bound, so "--runs x"
    // gives 1 run.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--count")
            o.count = std::clamp(std::atoi(value.c_str()), 1, 15000);
        else if (key == "--runs")
            o.runs = std::clamp(std::atoi(value.c_str()), 1, 20);
        else if (key == "--sort-rounds")
            o.sortRounds = std::clamp(std::atoi(value.c_str()), 1, 50);
        else if (key == "--only")
            o.only = std::atoi(value.c_str());
        else if (key == "--probe")
            o.probe = value;
        else if (key == "--serve")
            o.serveSeconds = std::clamp(std::atoi(value.c_str()), 1, 3600);
    }
    // One socket per farm server.
    rlimit files{};
    // Raises the soft limit on open files to the hard limit. A failure here is not reported; it
    // shows up later as the farm failing to start.
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // mkdtemp replaces the X's in place, so pattern then holds the real folder path used for every
    // output and config file.
    char pattern[] = "/tmp/window-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    int rc = 0;
    try {
        // The farm lives inside the try block, so its servers stay up through both parts and are
        // torn down before the folder is removed.
        peers::FakeServerFarm farm(farmConfig(o.count));
        if (!farm.start())
            throw std::runtime_error("farm did not start (ulimit -n?)");
        Bench bench{o, pattern, std::string(pattern) + "/farm.plx"};
        if (std::string problem =
                farmbench::writeFarmDocument(bench.plx, farm.endpoints(), peers::FakeGame::QuakeWorld);
            !problem.empty())
            throw std::runtime_error(problem);
        if (o.serveSeconds > 0) {
            // Only the farm and its document, for runs of the probe by hand (perf, STALL_DEBUG).
            std::printf("%s\n", bench.plx.c_str());
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(o.serveSeconds));
            // Setting only to -1 makes both later conditions false, so serving mode runs neither
            // part after the sleep.
            o.only = -1;
        }
        if (rc == 0 && (o.only == 0 || o.only == 1))
            rc = bench.refresh();
        if (rc == 0 && (o.only == 0 || o.only == 2))
            rc = bench.sorting();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing. This line runs after success,
    // a failed part and a caught exception alike.
    std::filesystem::remove_all(pattern, ignored);
    return rc;
}
