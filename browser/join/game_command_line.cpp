#include "browser/join/game_command_line.h"

#include <algorithm>
#include <cctype>

#include "platform/command_text.h"
#include "platform/engine_programs.h"
#include "platform/fs.h"
#include "platform/process.h"

#include <cstdlib>

namespace pellix {

std::string JoinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != platform::kSeparator)
        path += platform::kSeparator;
    if (!name.empty() && name.front() == platform::kSeparator)
        name.remove_prefix(1);
    path += name;
    return path;
}

namespace {

bool containsNoCase(std::string_view text, std::string_view upperNeedle)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return upper.find(upperNeedle) != std::string::npos;
}

}  // namespace

std::string BuildGameCommandLine(const GameSettings& game, const ServerPrefs& prefs, int index)
{
    std::string entry;
    const auto& lines = game.commandLines;
    if (!lines.empty()) {
        // A negative index is as far out of range as one past the end.
        std::size_t at = index < 0 || std::size_t(index) >= lines.size() ? 0 : std::size_t(index);
        entry = lines[at];
    }
    if (!prefs.game.empty())
        entry = entry + " -game " + prefs.game;
    std::string line = JoinPath(game.gameFolder, "") + entry;
    if (!containsNoCase(line, "+EXEC PELLIX.CFG"))
        line += " +exec Pellix.cfg";
    return line;
}

std::string FindCommandProgram(std::string_view gameFolder, std::string_view word)
{
    if (word.empty())
        return {};
    auto executable = [](const std::string& path) {
        const std::string resolved = platform::resolvePath(path);
        return platform::isExecutableFile(resolved) ? resolved : std::string();
    };
    if (word.front() == platform::kSeparator)
        return executable(std::string(word));
    if (word.find(platform::kSeparator) != std::string_view::npos)
        return executable(JoinPath(gameFolder, word));
    if (std::string inGameFolder = executable(JoinPath(gameFolder, word)); !inGameFolder.empty())
        return inGameFolder;
    const char* path = std::getenv("PATH");
    if (std::string onPath = platform::findProgramInPath(word, path ? path : ""); !onPath.empty())
        return onPath;
    return platform::findProgramInPath(word, "/usr/games");
}

GameCommand BuildGameCommand(const GameSettings& game, const ServerPrefs& prefs, int index, std::string_view scriptName)
{
    GameCommand command;
    command.shown = BuildGameCommandLine(game, prefs, index);
    const auto& lines = game.commandLines;
    std::string entry;
    if (!lines.empty())
        entry = lines[index < 0 || std::size_t(index) >= lines.size() ? 0 : std::size_t(index)];
    std::vector<std::string> words = platform::splitCommandLine(entry);
    if (words.empty()) {
        command.problem = "The command line names no program.";
        return command;
    }
    // An unquoted first word that, with the words after it, would also name a program is
    // a path with blanks typed without quotes: refused, never guessed either way.
    const std::size_t first = entry.find_first_not_of(" \t");
    if (first != std::string::npos && entry[first] != '"') {
        std::string longer = words.front();
        for (std::size_t i = 1; i < words.size(); ++i) {
            longer += " " + words[i];
            if (!FindCommandProgram(game.gameFolder, longer).empty()) {
                command.problem =
                    "\"" + longer + "\" holds blanks: put the program's path in double quotes so that it is one word.";
                return command;
            }
        }
    }
    const std::string program = FindCommandProgram(game.gameFolder, words.front());
    if (program.empty()) {
        command.problem = "The program \"" + words.front() + "\" was not found" +
                          (words.front().find(platform::kSeparator) == std::string::npos
                               ? " in " + game.gameFolder + ", on PATH or in /usr/games."
                               : ".");
        return command;
    }
    words.front() = program;
    if (!prefs.game.empty()) {
        // The folder as spelled on disk, where the game looks for it.
        const std::string folder = platform::resolvePath(JoinPath(game.gameFolder, prefs.game));
        const std::size_t slash = folder.rfind(platform::kSeparator);
        const bool found = platform::exists(folder) && slash != std::string::npos;
        words.push_back("-game");
        words.push_back(found ? folder.substr(slash + 1) : prefs.game);
    }
    // A line that already execs the script gets it under the name it has on disk.
    bool execs = false;
    for (std::size_t i = 1; i + 1 < words.size(); ++i)
        if (containsNoCase(words[i], "+EXEC") && words[i].size() == 5 && containsNoCase(words[i + 1], "PELLIX.CFG") &&
            words[i + 1].size() == 10) {
            words[i + 1] = std::string(scriptName);
            execs = true;
        }
    if (!execs) {
        words.push_back("+exec");
        words.push_back(std::string(scriptName));
    }
    command.argv = std::move(words);
    return command;
}

}  // namespace pellix
