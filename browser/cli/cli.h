#pragma once
// pellix-cli: the browser's queries without a window, for scripts and server admins.
#include <iosfwd>
#include <string>
#include <vector>

namespace pellix::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitNoResponse = 1,  // a server, master or page did not answer
    kExitUsage = 2,       // bad arguments
};

// Runs one command line (without the program name) and returns the exit code.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

std::string usageText();
// The usage lines of one command ("query", "refresh", ...); empty for an unknown one.
std::string commandUsage(const std::string& command);

}  // namespace pellix::cli
