#include "launcher/launching/engine_choice.h"

#include <algorithm>

#include "launcher/core/folders.h"
#include "launcher/launching/engine_command.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace ost {

EngineChoice LoadEngineChoice()
{
    const platform::Registry store = platform::Registry::forCurrentUser();
    EngineChoice choice;
    choice.openGl = store.getString(kEngineChoiceKey, kOpenGlEngineValue).value_or("");
    choice.software = store.getString(kEngineChoiceKey, kSoftwareEngineValue).value_or("");
    return choice;
}

void SaveEngineChoice(const EngineChoice& choice)
{
    platform::Registry::forCurrentUser().update([&](platform::RegistryTree& tree) {
        tree.createKey(kEngineChoiceKey);
        tree.setString(kEngineChoiceKey, kOpenGlEngineValue, choice.openGl);
        tree.setString(kEngineChoiceKey, kSoftwareEngineValue, choice.software);
    });
}

std::string EngineFileName(LaunchKind kind, int renderer)
{
    const bool singlePlayer = kind == LaunchKind::SinglePlayer;
    if (renderer == 0)
        return singlePlayer ? "glquake.exe" : "glvarn.exe";
    if (renderer == 1)
        return singlePlayer ? "winquake.exe" : "wqvarn.exe";
    return {};
}

ResolvedEngine ResolveEngine(LaunchKind kind, int renderer, const EngineChoice& choice)
{
    ResolvedEngine engine;
    const std::string file = EngineFileName(kind, renderer);
    if (file.empty())
        return engine;
    const std::string& chosen = renderer == 0 ? choice.openGl : choice.software;
    const std::string inGameFolder = GameFolder(file);
    if (platform::isRegularFile(inGameFolder) || chosen.empty()) {
        engine.program = inGameFolder;
        engine.gameFolderFile = true;
        return engine;
    }
    engine.program = chosen;
    engine.family = platform::familyOfProgram(chosen);
    return engine;
}

std::vector<std::string> EngineCandidates(const EngineChoice& choice)
{
    std::vector<std::string> candidates;
    auto add = [&candidates](const std::string& path) {
        if (!path.empty() && std::find(candidates.begin(), candidates.end(), path) == candidates.end())
            candidates.push_back(path);
    };
    for (const platform::FoundEngine& found : platform::detectInstalledEngines())
        add(found.path);
    const std::size_t detected = candidates.size();
    add(choice.openGl);
    add(choice.software);
    // Chosen programs the search does not find come first: they are the player's own.
    std::rotate(candidates.begin(), candidates.begin() + std::ptrdiff_t(detected), candidates.end());
    return candidates;
}

}  // namespace ost
