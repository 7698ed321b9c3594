#pragma once
// One program timed as a whole by the benchmarks that race pellix-cli against another
// tool: started with execv (no shell), its standard output written to a file or thrown
// away, its standard error thrown away, waited for with its resource use.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct TimedChild {
    bool ok = false;  // ran and exited with 0
    double ms = 0;
    long maxRssKb = 0;
};

struct TimedChildOptions {
    std::string stdoutPath = "/dev/null";
    std::string configHome;  // XDG_CONFIG_HOME of the child, when not empty
};

inline TimedChild runTimedChild(const std::vector<std::string>& argv, const TimedChildOptions& options = {})
{
    TimedChild run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        ::dup2(null, 2);
        if (!options.configHome.empty())
            ::setenv("XDG_CONFIG_HOME", options.configHome.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.maxRssKb = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

}  // namespace bench
