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

// Servers that drop requests from one address sent within this long of the last one they
// answered (darkplaces' server-info and player requests): the walk waits it out, with a
// margin for the server's frame.
constexpr int kFloodWindowMs = 1000;
constexpr int kFloodMarginMs = 25;
// A paced request is taken as dropped when no reply came within 3 pings and this slack.
constexpr int kPacedReplySlackMs = 150;
// The query's time grows for at most this many paced player requests.
constexpr int kMaxPacedPlayers = 64;

// 1 answered and parsed, 0 no usable answer, -1 the engine was stopped meanwhile. A server
// that answered the first request is answered (1) even when its rules or players were
// cut by time or tries: what came is kept and server.complete is false.
int queryServer(UdpEngine& engine, CQServer& server, bool withRules, bool withPlayers);

}  // namespace pellix
