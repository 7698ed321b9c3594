#pragma once
// Waiting for the programs a test starts, with a time-out after which a program still
// running is killed: a hung program fails its test instead of holding the suite.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace ost::e2e {

struct Finished {
    bool ended = false;  // false: still running at the time-out, and killed then
    int exitCode = -1;
    std::chrono::milliseconds took{0};

    std::optional<int> code() const { return ended ? std::optional<int>(exitCode) : std::nullopt; }
};

// Waits at most limit for a started child to end; one still running then is killed (a
// limit of zero ends a child that still runs).
Finished WaitFor(int pid, std::chrono::milliseconds limit);

// The exit code of a started child that ends within limit; otherwise it is killed, the
// test fails ("<what> did not end", what being "process <pid>" when empty) and -1 comes back.
int ExitCodeWithin(int pid, std::chrono::milliseconds limit, const std::string& what = {});

// The first process below ancestor (its children, their children, ...) whose program
// file name is name, looked for until limit; 0 when none appears.
int FindDescendant(int ancestor, const std::string& name, std::chrono::milliseconds limit);

// Starts argv as a child of this process (options.detached is ignored; a failure to
// start fails the test) and waits as ExitCodeWithin; -1 when it did not start.
int RunProgram(const std::vector<std::string>& argv, platform::ProcessOptions options, std::chrono::milliseconds limit);

}  // namespace ost::e2e
