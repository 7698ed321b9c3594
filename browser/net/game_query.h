#pragma once
// Queries one game server in its game's native protocol and writes the answer into the
// server: name, map, counts, ping, rules and players.
#include "browser/net/udp_engine.h"

namespace pellix {

class CQServer;

// A server that never sends the end-of-rules reply is asked at most this many times.
constexpr int kMaxRuleExchanges = 512;
// Replies to a later send that come back faster than this may answer an earlier send.
constexpr std::uint32_t kLateReplyGuardMs = 150;

// One query of a server (all its steps) ends after this many times attempts x wait: a
// server that drips out its replies keeps what it sent by then.
constexpr int kQueryBudgetFactor = 4;

// 1 answered and parsed (rules and players cut by the query's time keep what came), 0 no usable answer, -1 the engine
// was stopped meanwhile.
int queryServer(UdpEngine& engine, CQServer& server, bool withRules, bool withPlayers);

}  // namespace pellix
