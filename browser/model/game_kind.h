#pragma once
// Game kinds of the browser: the numbers servers, address entries, the game table and
// the document file all use.
#include <cstdint>

namespace pellix {

enum GameKind : int {
    kQuake = 0,
    kQuakeWorld = 1,
    kHexen2 = 2,
    kQuake2 = 3,
};

inline constexpr int kGameKindCount = 4;

// A ping of 9999 means "no response" everywhere in the browser.
inline constexpr int kNoResponsePing = 9999;

// UDP port of the Tolvane agent on a server's host.
inline constexpr std::uint16_t kAgentPort = 27777;

inline constexpr bool isKnownKind(int kind) { return kind >= 0 && kind < kGameKindCount; }

// Query port used when an address is given without one; 0 for an unknown kind.
inline constexpr std::uint16_t defaultQueryPort(int kind)
{
    switch (kind) {
    case kQuake:
        return 26000;
    case kQuakeWorld:
        return 27500;
    case kHexen2:
        return 26900;
    case kQuake2:
        return 27910;
    default:
        return 0;
    }
}

// The kind's bit in a group's rebuild mask; 0 for an unknown kind (kinds come from files).
inline constexpr int kindBit(int kind) { return isKnownKind(kind) ? 1 << kind : 0; }

inline constexpr int kAllKindBits = 15;

}  // namespace pellix
