#include "browser/model/browser_settings.h"

#include <algorithm>
#include <cctype>

#include "browser/model/default_sources.h"
#include "browser/model/ipv4.h"
#include "platform/registry.h"

namespace pellix {

namespace {

std::string sectionKey(const std::string& section) { return std::string(kSettingsRoot) + "\\" + section; }

struct FlagSetting {
    const char* section;
    const char* name;
    bool BrowserSettings::*member;
};

struct NumberSetting {
    const char* section;
    const char* name;
    int BrowserSettings::*member;
    int (*clamp)(int stored, int fallback);  // nullptr: as stored
};

int clampRefreshSeconds(int v, int fallback) { return v < 0 ? fallback : v; }
int clampThreads(int v, int) { return std::clamp(v, 1, 20); }
int clampPlayerCount(int v, int) { return std::clamp(v, 1, 15); }

const FlagSetting kFlags[] = {
    {"Settings", "Autoload Last File", &BrowserSettings::autoloadLastFile},
    {"Settings", "Quake on Double-click", &BrowserSettings::quakeOnDoubleClick},
    {"Settings", "Rules Window", &BrowserSettings::rulesWindow},
    {"Settings", "Show Ports", &BrowserSettings::showPorts},
    {"Settings", "Show Addresses", &BrowserSettings::showAddresses},
    {"Settings", "Use Player Profiles", &BrowserSettings::usePlayerProfiles},
    {"Settings", "Get Full Console", &BrowserSettings::getFullConsole},
    {"Settings", "Console Auto Refresh", &BrowserSettings::consoleAutoRefresh},
    {"Settings", "Confirm Deletion", &BrowserSettings::confirmDeletion},
    {"Settings", "Confirm Kick", &BrowserSettings::confirmKick},
    {"Find Options", "Whole Word", &BrowserSettings::findWholeWord},
    {"Find Options", "Servers", &BrowserSettings::findServers},
    {"Find Options", "Players", &BrowserSettings::findPlayers},
    {"Find Options", "Match Case", &BrowserSettings::findMatchCase},
    {"Filters", "Enable Filters", &BrowserSettings::enableFilters},
    {"Filters", "Delete Bad Response", &BrowserSettings::deleteBadResponse},
    {"Filters", "Do Max Ping", &BrowserSettings::doMaxPing},
    {"Filters", "Do No Response", &BrowserSettings::doNoResponse},
    {"Filters", "No Full Servers", &BrowserSettings::noFullServers},
    {"Filters", "No Empty Server", &BrowserSettings::noEmptyServer},
    {"Filters", "No Too Full Servers", &BrowserSettings::noTooFullServers},
    {"Filters", "No Too Empty Servers", &BrowserSettings::noTooEmptyServers},
};

const NumberSetting kNumbers[] = {
    {"Settings", "Refresh Seconds", &BrowserSettings::refreshSeconds, clampRefreshSeconds},
    {"Settings", "Refresh Threads1", &BrowserSettings::refreshThreads, clampThreads},
    {"Settings", "Max Server Retries", &BrowserSettings::maxServerRetries, nullptr},
    {"Settings", "MS Wait for Reply", &BrowserSettings::msWaitForReply, nullptr},
    {"Settings", "Console Auto Refresh Sec", &BrowserSettings::consoleAutoRefreshSeconds, nullptr},
    {"Filters", "Max Ping", &BrowserSettings::maxPing, nullptr},
    {"Filters", "Min Players", &BrowserSettings::minPlayers, clampPlayerCount},
    {"Filters", "Max Players", &BrowserSettings::maxPlayers, clampPlayerCount},
};

std::vector<std::string> splitRuleNames(const std::string& text)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const auto b = name.find_first_not_of(' ');
        const auto e = name.find_last_not_of(' ');
        if (b != std::string::npos)
            names.push_back(name.substr(b, e - b + 1));
        start = end + 1;
    }
    return names;
}

bool sameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

BrowserSettings loadBrowserSettings(const platform::RegistryTree& tree)
{
    BrowserSettings s;
    for (const auto& f : kFlags)
        if (auto v = tree.getNumber(sectionKey(f.section), f.name))
            s.*f.member = *v != 0;
    for (const auto& n : kNumbers) {
        if (auto v = tree.getNumber(sectionKey(n.section), n.name)) {
            const int stored = static_cast<int>(*v);  // numbers are 32-bit two's complement
            s.*n.member = n.clamp ? n.clamp(stored, s.*n.member) : stored;
        }
    }
    return s;
}

void saveBrowserSettings(platform::RegistryTree& tree, const BrowserSettings& s)
{
    for (const auto& f : kFlags)
        tree.setNumber(sectionKey(f.section), f.name, s.*f.member ? 1u : 0u);
    for (const auto& n : kNumbers)
        tree.setNumber(sectionKey(n.section), n.name, static_cast<std::uint32_t>(s.*n.member));
}

void saveConsoleSettings(platform::RegistryTree& tree, const BrowserSettings& s)
{
    const std::string key = sectionKey("Settings");
    tree.setNumber(key, "Get Full Console", s.getFullConsole ? 1u : 0u);
    tree.setNumber(key, "Console Auto Refresh", s.consoleAutoRefresh ? 1u : 0u);
    tree.setNumber(key, "Console Auto Refresh Sec", static_cast<std::uint32_t>(s.consoleAutoRefreshSeconds));
}

MruTextList loadMruTexts(const platform::RegistryTree& tree, const std::string& section)
{
    MruTextList list;
    const std::string key = sectionKey(section);
    for (std::size_t i = 0; i < kMruTextMax; ++i) {
        auto v = tree.getString(key, "Str" + std::to_string(i));
        if (v && !v->empty())
            list.items.push_back(*v);
    }
    if (!list.items.empty())
        list.current = list.items.front();
    return list;
}

void saveMruTexts(platform::RegistryTree& tree, const std::string& section, const std::vector<std::string>& items)
{
    const std::string key = sectionKey(section);
    std::size_t n = 0;
    for (const auto& item : items) {
        if (item.empty())
            continue;
        if (n == kMruTextMax)
            break;
        tree.setString(key, "Str" + std::to_string(n++), item);
    }
}

void rememberMruText(MruTextList& list, const std::string& text)
{
    list.current = text;
    if (text.empty())
        return;
    list.items.erase(std::remove(list.items.begin(), list.items.end(), text), list.items.end());
    list.items.insert(list.items.begin(), text);
    if (list.items.size() > kMruTextMax)
        list.items.resize(kMruTextMax);
}

std::vector<KnownRule> loadKnownRules(const platform::RegistryTree& tree)
{
    const std::string key = sectionKey("Rules42");
    std::vector<std::string> names = splitRuleNames(kBuiltInRules);
    if (auto stored = tree.getString(key, "Known Rules")) {
        for (auto& name : splitRuleNames(*stored))
            names.push_back(std::move(name));
    }
    std::vector<KnownRule> rules;
    for (auto& name : names) {
        if (std::any_of(rules.begin(), rules.end(), [&](const KnownRule& r) { return r.name == name; }))
            continue;
        KnownRule rule{std::move(name), 1};
        // Value names are case-insensitive in the store; a rule named like "Known Rules"
        // is a text, not a number, and keeps the default.
        if (auto v = tree.getNumber(key, rule.name))
            rule.value = static_cast<int>(*v);
        rules.push_back(std::move(rule));
    }
    return rules;
}

void saveKnownRules(platform::RegistryTree& tree, const std::vector<KnownRule>& rules)
{
    std::string text;
    for (const auto& r : rules) {
        if (!text.empty())
            text += ", ";
        text += r.name;
    }
    tree.setString(sectionKey("Rules42"), "Known Rules", text);
}

std::string masterSubkeyName(const AddressEntry& master) { return masterAddressText(master); }

std::vector<AddressEntry> loadMasters(const platform::RegistryTree& tree)
{
    std::vector<AddressEntry> masters;
    for (const auto& name : tree.subkeys(kMastersKey)) {
        AddressEntry m{0, 27000, {}};
        if (auto dotted = parseDottedAddress(name)) {
            m.ip = dotted->ip;
            m.port = dotted->port.value_or(27000);
        } else if (auto typed = parseMasterAddress(name, 27000)) {
            // A master named by host, stored as the player typed it.
            m = std::move(*typed);
        }
        m.name = tree.getString(std::string(kMastersKey) + "\\" + name, "Alias").value_or("");
        masters.push_back(std::move(m));
    }
    if (masters.empty())
        masters = defaultMasters();
    return masters;
}

void saveMasters(platform::RegistryTree& tree, const std::vector<AddressEntry>& masters)
{
    std::vector<std::string> kept;
    for (const auto& m : masters) {
        kept.push_back(masterSubkeyName(m));
        tree.setString(std::string(kMastersKey) + "\\" + kept.back(), "Alias", m.name);
    }
    for (const auto& name : tree.subkeys(kMastersKey)) {
        if (std::none_of(kept.begin(), kept.end(), [&](const std::string& k) { return sameNoCase(k, name); }))
            tree.deleteKey(std::string(kMastersKey) + "\\" + name);
    }
}

std::vector<std::string> loadRecentFiles(const platform::RegistryTree& tree)
{
    std::vector<std::string> files;
    for (std::size_t i = 1; i <= kRecentFileMax; ++i) {
        auto v = tree.getString(sectionKey("Recent File List"), "File" + std::to_string(i));
        if (v && !v->empty())
            files.push_back(*v);
    }
    return files;
}

void saveRecentFiles(platform::RegistryTree& tree, const std::vector<std::string>& files)
{
    const std::string key = sectionKey("Recent File List");
    for (std::size_t i = 0; i < kRecentFileMax; ++i) {
        const std::string name = "File" + std::to_string(i + 1);
        if (i < files.size())
            tree.setString(key, name, files[i]);
        else
            tree.deleteValue(key, name);
    }
}

void rememberRecentFile(std::vector<std::string>& files, const std::string& path)
{
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > kRecentFileMax)
        files.resize(kRecentFileMax);
}

std::optional<std::string> startupDocument(const std::optional<std::string>& commandLineFile,
                                           const BrowserSettings& settings, const std::vector<std::string>& recentFiles)
{
    if (commandLineFile)
        return commandLineFile;
    if (settings.autoloadLastFile && !recentFiles.empty())
        return recentFiles.front();
    return std::nullopt;
}

bool BrowserState::shouldAskForFolders()
{
    if (allFoldersKnown || folderQuestionAsked)
        return false;
    folderQuestionAsked = true;
    return true;
}

StoredFilterNumbers storedFilterNumbers(const platform::RegistryTree& tree)
{
    const std::string key = sectionKey("Filters");
    StoredFilterNumbers stored;
    stored.maxPing = tree.getNumber(key, "Max Ping").has_value();
    stored.minPlayers = tree.getNumber(key, "Min Players").has_value();
    stored.maxPlayers = tree.getNumber(key, "Max Players").has_value();
    return stored;
}

BrowserState loadBrowserState(const platform::Registry& registry)
{
    const platform::RegistryTree tree = registry.snapshot();
    BrowserState state;
    state.settings = loadBrowserSettings(tree);
    state.filterNumbersStored = storedFilterNumbers(tree);
    state.allFoldersKnown = true;
    for (std::size_t i = 0; i < state.games.size(); ++i) {
        state.games[i] = loadGameSettings(tree, gameTable()[i]);
        state.allFoldersKnown = state.allFoldersKnown && state.games[i].folderSet;
    }
    state.masters = loadMasters(tree);
    state.findStrings = loadMruTexts(tree, "Find Strings");
    state.commands = loadMruTexts(tree, "Commands");
    state.knownRules = loadKnownRules(tree);
    state.recentFiles = loadRecentFiles(tree);
    return state;
}

int saveBrowserState(platform::Registry& registry, const BrowserState& state)
{
    return registry.update([&](platform::RegistryTree& tree) {
        for (std::size_t i = 0; i < state.games.size(); ++i)
            saveGameSettings(tree, gameTable()[i], state.games[i]);
        saveBrowserSettings(tree, state.settings);
        saveKnownRules(tree, state.knownRules);
        saveRecentFiles(tree, state.recentFiles);
    });
}

}  // namespace pellix
