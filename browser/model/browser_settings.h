#pragma once
// The browser's options in the per-user registry store: read at start with defaults and
// load clamps, written at exit.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "browser/model/address_entry.h"
#include "browser/model/game_table.h"

namespace platform {
class RegistryTree;
class Registry;
}  // namespace platform

namespace pellix {

// Sections the application reads and writes by name lie under this key.
inline constexpr const char* kSettingsRoot = "Software\\Ambrel\\Pellix";

struct BrowserSettings {
    // "Settings"
    bool autoloadLastFile = true;
    bool quakeOnDoubleClick = true;
    bool rulesWindow = true;
    bool showPorts = false;
    bool showAddresses = false;
    bool usePlayerProfiles = false;
    int refreshSeconds = 15;  // a negative stored value loads as 15
    int refreshThreads = 10;  // "Refresh Threads1", 1..20
    bool getFullConsole = true;
    bool consoleAutoRefresh = true;      // "Console Auto Refresh"
    int consoleAutoRefreshSeconds = 10;  // "Console Auto Refresh Sec"
    int maxServerRetries = 2;
    int msWaitForReply = 1500;
    bool confirmDeletion = true;
    bool confirmKick = true;
    // "Find Options"
    bool findWholeWord = false;
    bool findServers = true;
    bool findPlayers = true;
    bool findMatchCase = false;
    // "Filters"
    bool enableFilters = false;
    bool deleteBadResponse = true;
    bool doMaxPing = true;
    int maxPing = 1000;
    bool doNoResponse = true;
    bool noFullServers = false;
    bool noEmptyServer = false;
    bool noTooFullServers = false;
    bool noTooEmptyServers = false;
    int minPlayers = 1;   // 1..15 on load
    int maxPlayers = 12;  // 1..15 on load

    friend bool operator==(const BrowserSettings&, const BrowserSettings&) = default;
};

BrowserSettings loadBrowserSettings(const platform::RegistryTree& tree);
void saveBrowserSettings(platform::RegistryTree& tree, const BrowserSettings& settings);

// The agent console's choices alone ("Get Full Console", "Console Auto Refresh", "Console
// Auto Refresh Sec"), written when the management sheet closes.
void saveConsoleSettings(platform::RegistryTree& tree, const BrowserSettings& settings);

// A history of texts ("Find Strings", "Commands"): values "Str0".."Str19".
struct MruTextList {
    std::vector<std::string> items;
    std::string current;  // the first one loaded
};
inline constexpr std::size_t kMruTextMax = 20;
MruTextList loadMruTexts(const platform::RegistryTree& tree, const std::string& section);
// Writes the non-empty entries under Str0, Str1, ... (at most 20); higher numbers stay.
void saveMruTexts(platform::RegistryTree& tree, const std::string& section, const std::vector<std::string>& items);
// A text the owning dialog accepted goes to the front, once.
void rememberMruText(MruTextList& list, const std::string& text);

// Rule names offered for sorting and filtering, each with its stored number.
struct KnownRule {
    std::string name;
    int value = 1;
};
inline constexpr const char* kBuiltInRules = "fraglimit, timelimit, teamplay, deathmatch, noexit, samelevel, dq, dr";
std::vector<KnownRule> loadKnownRules(const platform::RegistryTree& tree);
void saveKnownRules(platform::RegistryTree& tree, const std::vector<KnownRule>& rules);

// QuakeWorld masters under "QWMasters1.5": one subkey "a.b.c.d[:port]" or "host:port" (as
// typed) with "Alias".
inline constexpr const char* kMastersKey = "SOFTWARE\\Ambrel\\Pellix\\QWMasters1.5";
std::vector<AddressEntry> loadMasters(const platform::RegistryTree& tree);
void saveMasters(platform::RegistryTree& tree, const std::vector<AddressEntry>& masters);
std::string masterSubkeyName(const AddressEntry& master);

// The framework's recent-file list: "Recent File List", "File1".."File4".
inline constexpr std::size_t kRecentFileMax = 4;
std::vector<std::string> loadRecentFiles(const platform::RegistryTree& tree);
void saveRecentFiles(platform::RegistryTree& tree, const std::vector<std::string>& files);
void rememberRecentFile(std::vector<std::string>& files, const std::string& path);

// The document a start opens: the one named on the command line, else the most recent
// one when "Autoload Last File" is on.
std::optional<std::string> startupDocument(const std::optional<std::string>& commandLineFile,
                                           const BrowserSettings& settings,
                                           const std::vector<std::string>& recentFiles);

inline constexpr const char* kMissingFoldersQuestion =
    "Pellix has detected that you need to set the folders for one or more Pellix-supported games."
    "\n\nWould you like to set the folders now?";

// Everything the application object holds from the store.
// Which filter numbers the store held when the settings were loaded.
struct StoredFilterNumbers {
    bool maxPing = false;     // "Max Ping"
    bool minPlayers = false;  // "Min Players"
    bool maxPlayers = false;  // "Max Players"
};
StoredFilterNumbers storedFilterNumbers(const platform::RegistryTree& tree);

struct BrowserState {
    BrowserSettings settings;
    // The Filters page starts from numbers of its own for those not stored.
    StoredFilterNumbers filterNumbersStored;
    std::array<GameSettings, 4> games;  // game-table order
    bool allFoldersKnown = false;
    std::vector<AddressEntry> masters;
    MruTextList findStrings;
    MruTextList commands;
    std::vector<KnownRule> knownRules;
    std::vector<std::string> recentFiles;

    // The missing-folder question is asked once per run, when a folder is unknown.
    bool folderQuestionAsked = false;
    bool shouldAskForFolders();
};

// Read failures give the defaults.
BrowserState loadBrowserState(const platform::Registry& registry);
// At exit: the games, then the settings, known rules and recent files, in one update.
// The masters are saved apart (the settings sheet's OK), as are the text histories.
int saveBrowserState(platform::Registry& registry, const BrowserState& state);

}  // namespace pellix
