#pragma once
// Reads a desktop entry's Exec line the way a desktop does (freedesktop's string
// escapes of entry files, then its quoting rules for Exec), for the tests that check
// what the launcher's entry would start.
#include <string>
#include <vector>

namespace ost::testing {

// The Exec line with its string escapes and quoting undone; "%f" stays a field code.
inline std::vector<std::string> ExecArguments(const std::string& exec)
{
    std::string unescaped;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\')
            ++i;
        unescaped += exec[i];
    }
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        const char c = unescaped[i];
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any || !current.empty())
                args.push_back(current);
            current.clear();
            any = false;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += unescaped[++i];
        } else {
            current += c;
        }
    }
    if (any || !current.empty())
        args.push_back(current);
    return args;
}

inline std::string ExecLineOf(const std::string& entry)
{
    const auto at = entry.find("\nExec=");
    if (at == std::string::npos)
        return {};
    return entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
}

}  // namespace ost::testing
