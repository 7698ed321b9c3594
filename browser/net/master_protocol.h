#pragma once
// Master server lists, in the three kinds of master the browser asks:
// - QuakeWorld: request "c\n\0", reply FF FF FF FF 'd' '\n' and 6-byte records;
// - Quake II: request "query\n\0", reply FF FF FF FF "servers " and 6-byte records;
// - getservers (NetQuake family): request FF FF FF FF "getservers <game> <protocol> empty
//   full", reply FF FF FF FF "getserversResponse" and records of '\' and 6 bytes, ended
//   by "\EOT".
// A record is an IPv4 address and a port, both in network order. A long list comes in
// several datagrams, each with the reply's header.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browser/net/bytes.h"
#include "platform/udp.h"

namespace pellix {

enum class MasterKind { QuakeWorld, Quake2, Getservers };

// The master kind that lists servers of a game kind (Quake: getservers masters); the
// QuakeWorld kind for games without masters of their own.
MasterKind masterKindOf(int gameKind);
// "QuakeWorld", "Quake II", "getservers".
const char* masterKindName(MasterKind kind);

std::vector<std::uint8_t> masterRequest();
std::vector<std::uint8_t> masterRequest(MasterKind kind, std::string_view game, int protocol);

struct MasterReply {
    bool ok = false;
    std::vector<platform::Ipv4Endpoint> servers;  // in reply order, duplicates kept
    std::string errorText;                        // when not ok: what the master said instead
};

// QuakeWorld; an incomplete last record is ignored; when not ok, the error text is the
// reply from its seventh byte.
MasterReply decodeMasterReply(Bytes reply);
// One datagram of a reply of the given kind. Records that are cut short are ignored; a
// getservers reply ends at "\EOT" or at the first record not led by '\'.
MasterReply decodeMasterReply(MasterKind kind, Bytes reply);

}  // namespace pellix
