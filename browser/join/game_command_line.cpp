#include "browser/join/game_command_line.h"

#include <algorithm>
#include <cctype>

#include "platform/fs.h"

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

}  // namespace pellix
