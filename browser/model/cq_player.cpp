#include "browser/model/cq_player.h"

#include "browser/model/text_compare.h"

namespace pellix {

namespace {
int compareInts(std::int32_t a, std::int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

int comparePlayers(const CQPlayer& a, const CQPlayer& b, int column)
{
    switch (column) {
    case 0:
        return compareNoCase(a.name, b.name);
    case 1:
        return compareInts(a.frags, b.frags);
    case 2:
        return compareInts(a.connectTime, b.connectTime);
    case 3:
        return compareBytes(a.address, b.address);
    default:
        return compareInts(a.ping, b.ping);
    }
}

}  // namespace pellix
