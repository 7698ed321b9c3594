#include "tools/dzip/demo_state.h"

namespace dz::demo {

EntityTable::EntityTable() : pages_(kMaxEntities / kPageSize), link_(new int[kMaxEntities]()) {}

void EntityTable::setBase(int i, const Entity& e)
{
    // Materialise pending resets first: they stand for the baseline as it was.
    (void)current(i);
    (void)previous(i);
    page(i).base[i % kPageSize] = e;
}

void EntityTable::linkFrom(int& cursor, int entity)
{
    while (next(cursor) <= entity)
        cursor = next(cursor);
    if (cursor < entity) {
        setNext(entity, next(cursor));
        setNext(cursor, entity);
    }
}

int fixedMessageSize(std::uint8_t code)
{
    switch (code) {
    case svcNop:
    case svcDisconnect:
    case svcSpawnBinary:
    case svcKilledMonster:
    case svcFoundSecret:
    case svcIntermission:
    case svcSellScreen:
        return 1;
    case svcSetPause:
    case svcSignonNum:
        return 2;
    case svcSetView:
    case svcStopSound:
    case svcUpdateColors:
    case svcCdTrack:
        return 3;
    case svcSetAngle:
    case svcUpdateFrags:
        return 4;
    case svcVersion:
        return 5;
    case svcUpdateStat:
    case svcFog:
        return 6;
    case svcDamage:
        return 9;
    case svcSpawnStaticSound:
        return 10;
    case svcSpawnStaticSound2:
        return 11;
    case svcParticle:
        return 12;
    case svcSpawnStatic:
        return 14;
    default:
        return 0;
    }
}

int tempEntitySize(std::uint8_t kind)
{
    // Most effects are a kind and a point (three 16-bit coordinates); beams add an
    // entity number and a second point; the coloured explosion adds two bytes.
    constexpr int point = 2 + 6;
    constexpr int beam = 2 + 2 + 6 + 6;
    switch (kind) {
    case 5:
    case 6:
    case 9:
    case 13:
        return beam;
    case 12:
        return point + 2;
    case 16:
        return 14;
    default:
        return kind < 16 ? point : 0;
    }
}

bool isTextMessage(std::uint8_t code)
{
    switch (code) {
    case svcPrint:
    case svcStuffText:
    case svcCenterPrint:
    case svcFinale:
    case svcCutScene:
    case svcHideLmp:
    case svcSkyBox:
        return true;
    default:
        return false;
    }
}

}  // namespace dz::demo
