/*
 * Lists the Quake engine programs known by installed file name, with their family and the game
 * bits each can join, maps any program path to a family, and searches colon-separated folder lists
 * for executables. familyOfProgram tries the exact known names first, then a family-name prefix.
 * detectEngines walks knownEngines() in order, tries each folder in turn and keeps only the first
 * hit for each program. detectInstalledEngines feeds it this process's PATH plus /usr/games.
 */
#include "platform/engine_programs.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"

namespace platform {

const std::vector<KnownEngine>& knownEngines()
{
    // Built once, on the first call; this order is the order of detectEngines' results, and
    // several file names share one family.
    static const std::vector<KnownEngine> engines = {
        {"quakespasm", EngineFamily::QuakeSpasm, kJoinsQuake},
        {"vkquake", EngineFamily::VkQuake, kJoinsQuake},
        {"ironwail", EngineFamily::Ironwail, kJoinsQuake},
        {"darkplaces", EngineFamily::DarkPlaces, kJoinsQuake},
        {"darkplaces-sdl", EngineFamily::DarkPlaces, kJoinsQuake},
        {"darkplaces-glx", EngineFamily::DarkPlaces, kJoinsQuake},
        {"fteqw", EngineFamily::FteQw, kJoinsQuake | kJoinsQuakeWorld},
        {"fteqw-sdl", EngineFamily::FteQw, kJoinsQuake | kJoinsQuakeWorld},
        {"fteqw-gl", EngineFamily::FteQw, kJoinsQuake | kJoinsQuakeWorld},
        {"ezquake", EngineFamily::EzQuake, kJoinsQuakeWorld},
    };
    return engines;
}

const char* familyName(EngineFamily family)
{
    switch (family) {
    case EngineFamily::QuakeSpasm:
        return "quakespasm";
    case EngineFamily::VkQuake:
        return "vkquake";
    case EngineFamily::Ironwail:
        return "ironwail";
    case EngineFamily::DarkPlaces:
        return "darkplaces";
    case EngineFamily::FteQw:
        return "fteqw";
    case EngineFamily::EzQuake:
        return "ezquake";
    case EngineFamily::Classic:
        break;
    }
    // Classic and any value outside the listed cases give "classic".
    return "classic";
}

EngineFamily familyOfProgram(std::string_view path)
{
    // Only the part after the last separator is compared, so "/usr/bin/fteqw-gl" is matched as
    // "fteqw-gl".
    const std::size_t slash = path.rfind(kSeparator);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (const KnownEngine& engine : knownEngines())
        if (name == engine.program)
            return engine.family;
    // A prefix match, for example "quakespasm-sdl2", gives QuakeSpasm; it runs only after the
    // exact names have failed.
    for (const EngineFamily family : {EngineFamily::QuakeSpasm, EngineFamily::VkQuake, EngineFamily::Ironwail,
                                      EngineFamily::DarkPlaces, EngineFamily::FteQw, EngineFamily::EzQuake})
        if (name.starts_with(familyName(family)))
            return family;
    return EngineFamily::Classic;
}

bool isExecutableFile(std::string_view path)
{
    const std::string text(path);
    struct stat st;
    // stat follows links, so a link to an executable regular file counts too; folders are refused
    // even though they carry execute bits.
    return !text.empty() && stat(text.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(text.c_str(), X_OK) == 0;
}

namespace {

std::vector<std::string> foldersOf(std::string_view pathValue)
{
    std::vector<std::string> folders;
    std::size_t pos = 0;
    // The <= reads the entry after the last colon: "/a::/b" gives "/a", skips the empty entry,
    // then gives "/b". An empty value gives no folders.
    while (pos <= pathValue.size()) {
        std::size_t end = pathValue.find(':', pos);
        if (end == std::string_view::npos)
            end = pathValue.size();
        if (end > pos)  // an empty entry would mean the working folder: never searched
            folders.emplace_back(pathValue.substr(pos, end - pos));
        pos = end + 1;
    }
    return folders;
}

}  // namespace

std::string findProgramInPath(std::string_view name, std::string_view pathValue)
{
    // A name holding a separator is already a path, so it is not looked up and nothing is
    // returned.
    if (name.empty() || name.find(kSeparator) != std::string_view::npos)
        return {};
    for (const std::string& folder : foldersOf(pathValue)) {
        const std::string candidate = folder + kSeparator + std::string(name);
        if (isExecutableFile(candidate))
            return candidate;
    }
    return {};
}

std::vector<FoundEngine> detectEngines(std::string_view pathValue, const std::vector<std::string>& extraFolders)
{
    std::vector<std::string> folders = foldersOf(pathValue);
    folders.insert(folders.end(), extraFolders.begin(), extraFolders.end());
    std::vector<FoundEngine> found;
    for (const KnownEngine& engine : knownEngines()) {
        for (const std::string& folder : folders) {
            // Only absolute folders are tried here, unlike findProgramInPath, which also tries
            // relative ones.
            if (folder.empty() || folder.front() != kSeparator)
                continue;  // a relative entry depends on the working folder: not searched
            const std::string candidate = folder + kSeparator + engine.program;
            if (isExecutableFile(candidate)) {
                found.push_back({candidate, engine.family, engine.games});
                break;
            }
        }
    }
    return found;
}

std::vector<FoundEngine> detectInstalledEngines()
{
    const char* path = std::getenv("PATH");
    // With PATH unset, only /usr/games is searched.
    return detectEngines(path ? path : "", {"/usr/games"});
}

}  // namespace platform
