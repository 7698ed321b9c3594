#pragma once
// Out-of-band protocol (QuakeWorld and Quake II): packets start with four 0xFF bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/net/bytes.h"

namespace pellix {

// Requests are 20 bytes: FF FF FF FF, the command, zero bytes up to 20.
std::vector<std::uint8_t> buildOobRequest(std::string_view command);
inline std::vector<std::uint8_t> buildStatusRequest() { return buildOobRequest("status\n"); }
// Quake II protocol versions an info request is made in: the final one first, then the
// older one (a server answers another version with "wrong version").
inline constexpr int kQuake2Protocols[] = {34, 26};
inline std::vector<std::uint8_t> buildQuake2InfoRequest(int protocol = 26)
{
    return buildOobRequest("info " + std::to_string(protocol));
}

// True when the datagram starts with FF FF FF FF and then prefix.
bool hasOobPrefix(Bytes reply, std::string_view prefix);

struct StatusPlayer {
    int number = 0;  // QuakeWorld user id
    int frags = 0;
    int connectTime = 0;  // seconds
    int ping = 0;
    std::string name;
    std::string skin;
    int topColor = 0;
    int bottomColor = 0;
};

struct StatusReply {
    bool ok = false;
    std::optional<std::string> name;                         // "hostname"
    std::optional<std::string> map;                          // "map" (QuakeWorld) or "mapname" (Quake II)
    std::optional<int> maxPlayers;                           // "maxclients"
    std::vector<std::pair<std::string, std::string>> rules;  // in reply order
    std::vector<StatusPlayer> players;
};

// Lines are capped so that a hostile reply cannot make a huge list.
constexpr std::size_t kMaxStatusPlayers = 256;

// FF FF FF FF 'n' info-string LF player lines. Keys other than hostname, map and
// maxclients go to rules.
StatusReply decodeQuakeWorldStatus(Bytes reply);
// FF FF FF FF "print\n" info-string LF player lines. Every key goes to rules.
StatusReply decodeQuake2Status(Bytes reply);
// FF FF FF FF "info\n" ... host name, four or more spaces, map name, space ...
std::optional<std::string> decodeQuake2InfoMap(Bytes reply);

// Decimal value as C's atoi reads it (leading blanks, sign, digits; 0 when none).
int decimalValue(std::string_view text);

}  // namespace pellix
