#include "browser/model/game_table.h"

#include <algorithm>

#include "browser/model/game_kind.h"
#include "platform/ascii.h"
#include "platform/command_text.h"
#include "platform/engine_programs.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace pellix {

const std::array<GameInfo, 4>& gameTable()
{
    static const std::array<GameInfo, 4> table = {{
        {"Quake", "Quake", "id1", "q95.bat", "/usr/share/games/quake", kQuake, 26000, 1, true, false, false, false,
         false, false, false, "", ""},
        {"QuakeWorld", "Quake", "id1", "qwcl.exe", "/usr/share/games/quake", kQuakeWorld, 27500, 2, true, true, true,
         true, true, false, true, "noaim\n0\nnoskins\n0\nrate\n2500\nteam\ncool\npushlatency\n-50\n", "base"},
        {"Hexen II", "Hexen II", "data1", "h2.exe", "/usr/share/games/hexen2", kHexen2, 26900, 4, true, false, false,
         false, false, false, false, "", ""},
        {"Quake II", "Quake II", "baseq2", "quake2.exe", "/usr/share/games/quake2", kQuake2, 27910, 8, false, true,
         false, false, true, true, true, "hand\n0\n", "male/grunt"},
    }};
    return table;
}

const GameInfo* gameByKind(int kind)
{
    for (const auto& game : gameTable())
        if (game.kind == kind)
            return &game;
    return nullptr;
}

std::string gameKeyPath(const GameInfo& game) { return std::string(kPellixKey) + "\\" + game.displayName; }

namespace {
std::string commandLinesKey(const GameInfo& game) { return gameKeyPath(game) + "\\Command Lines"; }
}  // namespace

std::vector<std::string> defaultCommandLines(const GameInfo& game, const std::vector<platform::FoundEngine>& found)
{
    std::vector<std::string> lines;
    for (const platform::FoundEngine& engine : found)
        if (engine.games & game.kindBit)
            lines.push_back(platform::quoteCommandWord(engine.path));
    lines.push_back(game.defaultCommandLine);
    return lines;
}

GameSettings loadGameSettings(const platform::RegistryTree& tree, const GameInfo& game)
{
    return loadGameSettings(tree, game, platform::detectInstalledEngines());
}

GameSettings loadGameSettings(const platform::RegistryTree& tree, const GameInfo& game,
                              const std::vector<platform::FoundEngine>& found)
{
    GameSettings settings;
    if (auto folder = tree.getString(gameKeyPath(game), "Directory")) {
        settings.gameFolder = *folder;
        settings.folderSet = true;
    } else {
        settings.gameFolder = game.defaultGameFolder;
    }
    const std::string key = commandLinesKey(game);
    for (const auto& name : tree.valueNames(key))
        if (auto line = tree.getString(key, name))
            settings.commandLines.push_back(*line);
    if (settings.commandLines.empty())
        settings.commandLines = defaultCommandLines(game, found);
    return settings;
}

void saveGameSettings(platform::RegistryTree& tree, const GameInfo& game, const GameSettings& settings)
{
    tree.setString(gameKeyPath(game), "Directory", settings.gameFolder);
    const std::string key = commandLinesKey(game);
    tree.createKey(key);
    std::vector<std::string> written;
    for (std::size_t i = 0; i < settings.commandLines.size(); ++i) {
        written.push_back("L" + std::to_string(i));
        tree.setString(key, written.back(), settings.commandLines[i]);
    }
    for (const auto& name : tree.valueNames(key)) {
        const bool justWritten = std::any_of(written.begin(), written.end(),
                                             [&](const std::string& w) { return platform::equalsNoCase(w, name); });
        if (!justWritten)
            tree.deleteValue(key, name);
    }
}

std::string dataFolderPath(const GameInfo& game, const GameSettings& settings)
{
    std::string path = settings.gameFolder;
    if (path.empty() || path.back() != platform::kSeparator)
        path += platform::kSeparator;
    return path + game.dataFolder;
}

}  // namespace pellix
