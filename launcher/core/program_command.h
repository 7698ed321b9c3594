#pragma once
// A program to start: its path and its list of arguments, kept apart from the start to
// the process (no text is ever split to find the program again). The text form is for
// the run log and boxes only.
#include <string>
#include <vector>

#include "platform/command_text.h"

namespace ost {

struct ProgramCommand {
    std::string program;  // the path started; empty: there is nothing to start
    std::vector<std::string> arguments;
    std::string refusal;  // why nothing is started, for the box (empty: no refusal)

    bool empty() const { return program.empty(); }
    void add(std::string argument) { arguments.push_back(std::move(argument)); }
    // The program followed by its arguments, as a process receives them.
    std::vector<std::string> argv() const
    {
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return words;
    }

    // The words joined by one space, each quoted as the classic rules need it
    // (platform::joinCommandLine), empty without a program: for the run log and boxes.
    std::string text() const { return empty() ? std::string() : platform::joinCommandLine(argv()); }
};

}  // namespace ost
