#pragma once
// The text form of an argument list, for showing and storing: the inverse of
// splitCommandLine (process.h), so that splitting the text gives the list back.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// word as one word of a command-line text: as it is when it holds no blank, tab or
// double quote and is not empty; otherwise in double quotes, with each inner quote
// (and the backslashes before it, doubled) escaped by the classic rules.
std::string quoteCommandWord(std::string_view word);

// The words quoted as above, joined by single spaces.
std::string joinCommandLine(const std::vector<std::string>& words);

}  // namespace platform
