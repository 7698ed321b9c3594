#include "platform/command_text.h"

namespace platform {

std::string quoteCommandWord(std::string_view word)
{
    if (!word.empty() && word.find_first_of(" \t\"") == std::string_view::npos)
        return std::string(word);
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            quoted += c;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes + 1, '\\');  // the run doubled, then one for the quote
        }
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes, '\\');  // a run before the closing quote is doubled too
    quoted += '"';
    return quoted;
}

std::string joinCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty())
            line += ' ';
        line += quoteCommandWord(word);
    }
    return line;
}

}  // namespace platform
