#pragma once
// Built-in sources: the web lists of new groups and old documents, and the QuakeWorld
// masters used while the settings hold none.
#include <string>
#include <vector>

#include "browser/model/address_entry.h"

namespace pellix {

inline constexpr const char* kDefaultQuakeListUrl = "http://www.quakeservers.net/servers.html";
inline constexpr const char* kDefaultHexen2ListUrl = "http://www.quakeservers.net/hservers.html";
inline constexpr const char* kDefaultQuake2ListUrl = "http://www.quakeservers.net/q2servers/q2gamespy.txt";

inline constexpr const char* kNewGroupName = "Game Server Group";

// The QuakeWorld masters players use today, by host name (a store with no masters and
// new groups get them).
std::vector<AddressEntry> defaultMasters();
// The masters of the first releases: id's master on its five ports and four others, by
// address. Kept for reference; none of them answers any more.
std::vector<AddressEntry> formerDefaultMasters();
// id's master address (network order).
std::uint32_t defaultMasterIp();

// getservers masters ask for servers of this game and protocol (NetQuake family).
inline constexpr const char* kGetserversGame = "DarkPlaces-Quake";
inline constexpr int kGetserversProtocol = 3;

}  // namespace pellix
