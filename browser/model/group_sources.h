#pragma once
// The editing forms of a group's sources, as the group property pages show them and
// read them back: URL lists and include-address lists as text, one item per line, and
// the masters offered from the settings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/model/address_entry.h"

namespace pellix {

class CQServerGroup;

// Port given to an include line that names none, on every page.
inline constexpr std::uint16_t kIncludeLineDefaultPort = 26000;

// One URL per line, each line ended by CR LF.
std::string urlListText(const std::vector<std::string>& urls);
// Every non-empty line in order (lines end with LF or CR LF).
std::vector<std::string> parseUrlList(std::string_view text);

// One include line: "name:port" for a named entry, else "a.b.c.d:port" (no ":port" when
// the port is 0).
std::string includeLine(const AddressEntry& entry);
std::string includeListText(const std::vector<AddressEntry>& entries);

// A dotted address with an optional ":port" gives ip and port; any other text is a DNS
// name ("name:port" or just "name") whose ip stays 0 until a rebuild resolves it.
AddressEntry parseIncludeLine(std::string_view line, std::uint16_t defaultPort = kIncludeLineDefaultPort);
std::vector<AddressEntry> parseIncludeList(std::string_view text, std::uint16_t defaultPort = kIncludeLineDefaultPort);

// The masters page: each settings master as "alias address", and whether the group uses it.
std::string masterChoiceText(const AddressEntry& master);
bool groupUsesMaster(const std::vector<AddressEntry>& groupMasters, const AddressEntry& master);
// The group's new masters: the chosen ones in the order of the settings' list.
std::vector<AddressEntry> chosenMasters(const std::vector<AddressEntry>& settingsMasters,
                                        const std::vector<bool>& chosen);

// The masters of the Quake and Quake II pages: one master per line as typed
// ("host:port" or "a.b.c.d:port"), each line ended by CR LF; lines that name no master are
// left out when read back.
std::string masterListText(const std::vector<AddressEntry>& masters);
std::vector<AddressEntry> parseMasterList(std::string_view text, std::uint16_t defaultPort);
// Default ports of the masters of each kind: getservers 27950, Quake II 27900, QuakeWorld 27000.
std::uint16_t defaultMasterPort(int kind);

// The general page: which of the four games a rebuild includes.
std::array<bool, 4> rebuildKindChoices(int rebuildKinds);
int rebuildKindsFromChoices(const std::array<bool, 4>& choices);

// A new group as the insert-group command makes it.
void initNewGroup(CQServerGroup& group);

}  // namespace pellix
