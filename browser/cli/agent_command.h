#pragma once
// pellix-cli agent: what a Tolvane agent reports about a game server's host. The
// password comes from PELLIX_AGENT_PASSWORD or a prompt without echo, never from the
// command line.
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace pellix::cli {

inline constexpr const char* kAgentPasswordVariable = "PELLIX_AGENT_PASSWORD";

// Where the password comes from when the variable is unset (tests replace the prompt).
using PasswordPrompt = std::function<std::optional<std::string>(const std::string& prompt)>;

// args without the program name, starting with "agent".
int runAgent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int runAgent(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const PasswordPrompt& prompt);
std::string agentUsage();

}  // namespace pellix::cli
