// What the demo encoding of a dz archive (member type 5) remembers between
// messages: the entities (their baselines, the last frame and the frame being
// built), the player's client data and the game clock. The encoder and the decoder
// keep this state in step; every encoded message is a difference against it.
//
// Entity numbers are bounded by kMaxEntities and every access goes through the
// table below, which checks them.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace dz::demo {

inline constexpr int kMaxEntities = 32768;
inline constexpr int kOldMaxEntities = 1024;  // entity numbers of the old baseline message
inline constexpr std::uint32_t kProtocolNetQuake = 15;
inline constexpr std::uint32_t kProtocolFitzQuake = 666;
inline constexpr std::uint32_t kProtocolRmq = 999;
// The longest demo block (message plus view angles) that is encoded, and the
// longest piece of a demo kept as it is.
inline constexpr std::size_t kMaxBlock = 65536;
inline constexpr std::size_t kMaxRawPiece = 131072 - 5;

// Server message numbers of the game protocol.
enum Svc : std::uint8_t {
    svcNop = 1,
    svcDisconnect = 2,
    svcUpdateStat = 3,
    svcVersion = 4,
    svcSetView = 5,
    svcSound = 6,
    svcTime = 7,
    svcPrint = 8,
    svcStuffText = 9,
    svcSetAngle = 10,
    svcServerInfo = 11,
    svcLightStyle = 12,
    svcUpdateName = 13,
    svcUpdateFrags = 14,
    svcClientData = 15,
    svcStopSound = 16,
    svcUpdateColors = 17,
    svcParticle = 18,
    svcDamage = 19,
    svcSpawnStatic = 20,
    svcSpawnBinary = 21,
    svcSpawnBaseline = 22,
    svcTempEntity = 23,
    svcSetPause = 24,
    svcSignonNum = 25,
    svcCenterPrint = 26,
    svcKilledMonster = 27,
    svcFoundSecret = 28,
    svcSpawnStaticSound = 29,
    svcIntermission = 30,
    svcFinale = 31,
    svcCdTrack = 32,
    svcSellScreen = 33,
    svcCutScene = 34,
    svcShowLmp = 35,  // an extension's picture message; 35 means a long time step when encoded
    svcHideLmp = 36,
    svcSkyBox = 37,
    svcFog = 41,
    svcSpawnBaseline2 = 42,
    svcSpawnStatic2 = 43,
    svcSpawnStaticSound2 = 44,
};

// Codes that only occur in the encoding.
enum Code : std::uint8_t {
    codeLongTime = 35,    // a time step of four bytes
    codeShowLmp = 38,     // the picture message, moved off 35
    codeEntities = 0x30,  // the frame's entity differences (0x30..0x37)
    codeEntityForce = 0x31,
    codeEntityForceWide = 0x32,
    codeSound = 0x38,        // 0x38 + flags
    codeSoundWide = 0x60,    // 0x60..0x7f: sounds with the wide fields
    codeClientData = 0x40,   // 0x40..0x4f
    codeClientForce = 0x50,  // follows a client data difference
};

// Flags of the game's messages.
namespace su {
inline constexpr std::uint32_t viewHeight = 1u << 0, idealPitch = 1u << 1, punch0 = 1u << 2, punch1 = 1u << 3,
                               punch2 = 1u << 4, velocity0 = 1u << 5, velocity1 = 1u << 6, velocity2 = 1u << 7,
                               items = 1u << 9, onGround = 1u << 10, inWater = 1u << 11, weaponFrame = 1u << 12,
                               armor = 1u << 13, weapon = 1u << 14, extend1 = 1u << 15, weapon2 = 1u << 16,
                               armor2 = 1u << 17, ammo2 = 1u << 18, shells2 = 1u << 19, nails2 = 1u << 20,
                               rockets2 = 1u << 21, cells2 = 1u << 22, extend2 = 1u << 23, weaponFrame2 = 1u << 24,
                               weaponAlpha = 1u << 25;
}
namespace ue {
inline constexpr std::uint32_t moreBits = 1u << 0, origin0 = 1u << 1, origin1 = 1u << 2, origin2 = 1u << 3,
                               angle1 = 1u << 4, noLerp = 1u << 5, frame = 1u << 6, signal = 1u << 7, angle0 = 1u << 8,
                               angle2 = 1u << 9, model = 1u << 10, colormap = 1u << 11, skin = 1u << 12,
                               effects = 1u << 13, longEntity = 1u << 14,
                               extend1 = 1u << 15,  // the transparency block of NetQuake extensions
    alpha = 1u << 16, frame2 = 1u << 17, model2 = 1u << 18, lerpFinish = 1u << 19, scale = 1u << 20, extend2 = 1u << 23;
}
namespace snd {
inline constexpr std::uint8_t volume = 1, attenuation = 2, looping = 4, largeEntity = 8, largeSound = 16;
}
namespace sb {  // the bits byte of the second baseline message
inline constexpr std::uint8_t largeModel = 1, largeFrame = 2, alpha = 4;
}

// Client data fields that were sent although they held their default: the encoder
// marks them so that the decoder sends them too.
namespace cdforce {
inline constexpr std::uint32_t velocity0 = 0x0001, velocity1 = 0x0002, velocity2 = 0x0004, moreBits = 0x0008,
                               punch0 = 0x0100, punch1 = 0x0200, punch2 = 0x0400, viewHeight = 0x0800,
                               idealPitch = 0x1000, weaponFrame = 0x2000, armor = 0x4000, weapon = 0x8000;
}
// Which client data fields changed.
namespace cddiff {
inline constexpr std::uint64_t velocity2 = 1ull << 0, velocity0 = 1ull << 1, velocity1 = 1ull << 2, more = 1ull << 3,
                               weaponFrame = 1ull << 8, onGround = 1ull << 9, punch0 = 1ull << 10, ammo = 1ull << 11,
                               health = 1ull << 12, items = 1ull << 13, armor = 1ull << 14, more1 = 1ull << 15,
                               idealPitch = 1ull << 16, shells = 1ull << 17, nails = 1ull << 18, rockets = 1ull << 19,
                               weapon = 1ull << 20, weaponIndex = 1ull << 21, inWater = 1ull << 22, more2 = 1ull << 23,
                               viewHeight = 1ull << 24, cells = 1ull << 25, punch1 = 1ull << 26, punch2 = 1ull << 27,
                               noItems = 1ull << 28, weaponFrame2 = 1ull << 29, ammo2 = 1ull << 30, more3 = 1ull << 31,
                               armor2 = 1ull << 32, shells2 = 1ull << 33, nails2 = 1ull << 34, rockets2 = 1ull << 35,
                               weapon2 = 1ull << 36, cells2 = 1ull << 37, weaponAlpha = 1ull << 38;
}
// Entity fields sent although they equal the baseline.
namespace ueforce {
inline constexpr std::uint32_t origin1 = 1u << 10, angle0 = 1u << 11, angle1 = 1u << 12, angle2 = 1u << 13,
                               frame = 1u << 14, moreBits = 1u << 15, origin0 = 1u << 16, origin2 = 1u << 17,
                               model = 1u << 18, colormap = 1u << 19, skin = 1u << 20, effects = 1u << 21,
                               longEntity = 1u << 22, moreBits2 = 1u << 23, transparency = 1u << 23, alpha = 1u << 24,
                               scale = 1u << 25, lerpFinish = 1u << 26, model2 = 1u << 27, frame2 = 1u << 28;
}
// Which entity fields changed against the last frame.
namespace uediff {
inline constexpr std::uint32_t origin2 = 1u << 0, origin1 = 1u << 1, origin0 = 1u << 2, angle0 = 1u << 3,
                               angle1 = 1u << 4, angle2 = 1u << 5, frameStep = 1u << 6, more = 1u << 7, frame = 1u << 8,
                               origin0Full = 1u << 9, origin1Full = 1u << 10, origin2Full = 1u << 11,
                               effects = 1u << 12, model = 1u << 13, noLerp = 1u << 14, more2 = 1u << 15,
                               colormap = 1u << 16, skin = 1u << 17, alpha = 1u << 18, scale = 1u << 19,
                               lerpFinish = 1u << 20, model2 = 1u << 21, frame2 = 1u << 22;
}
// The baseline flags of the encoding.
namespace sbenc {
inline constexpr std::uint16_t moreBits = 0x0001, frame = 0x0004, colormap = 0x0008, skin = 0x0010, origin = 0x0020,
                               angle1 = 0x0040, angle0And2 = 0x0080, largeEntity = 0x0100, largeModel = 0x0200,
                               largeFrame = 0x0400, alpha = 0x0800;
}

// A broken encoding or an unexpected message; carries what went wrong.
struct Broken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Entity {
    std::int16_t model = 0;
    std::int16_t frame = 0;
    std::uint8_t colormap = 0;
    std::uint8_t skin = 0;
    std::uint8_t effects = 0;
    std::array<std::uint8_t, 3> angle{};
    bool noLerp = false;
    bool present = false;  // sent in the frame being encoded
    bool active = false;   // its difference is read in the frame being decoded
    std::uint8_t fullbright = 0;
    std::array<std::int32_t, 3> origin{};
    std::array<std::int32_t, 3> step{};  // origin change of the last frame, the prediction
    std::uint32_t force = 0;
    std::uint32_t alphaBits = 0;  // an extension's transparency, a float kept as its bits
    std::uint8_t transparency = 0;
    std::uint8_t scale = 0;
    std::uint8_t lerpFinish = 0;
};

struct ClientData {
    std::uint8_t viewHeight = 22;
    std::uint8_t idealPitch = 0;
    std::array<std::uint8_t, 3> punch{};
    std::array<std::uint8_t, 3> velocity{};
    std::int32_t items = 0x4001;
    bool onGround = false;
    bool inWater = false;
    bool noItems = false;  // the message came without its items flag
    std::int16_t weaponFrame = 0;
    std::int16_t armor = 0;
    std::int16_t weaponModel = 0;
    std::int32_t health = 0;
    std::int16_t ammo = 0;
    std::int16_t shells = 0;
    std::int16_t nails = 0;
    std::int16_t rockets = 0;
    std::int16_t cells = 0;
    std::uint8_t weapon = 0;
    std::uint32_t force = 0;
    std::uint8_t weaponAlpha = 0;
};

// Wrapping arithmetic: the encoding works modulo the field widths, and hostile
// input must not reach signed overflow.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t wrapSub(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
// A byte read as a signed step added to a value.
inline std::int32_t stepBy(std::uint8_t byte, std::int32_t value)
{
    return wrapAdd(value, static_cast<std::int8_t>(byte));
}

// The three entity tables (baselines, the last frame, the frame being built) and
// the chain of entities that are in view, in number order.
//
// Resetting every entity to its baseline happens after each block that brought a
// baseline; it is recorded as a new generation and an entity takes its baseline
// when it is next touched, so a reset costs nothing however many entities exist.
class EntityTable {
public:
    EntityTable();

    static void check(int index)
    {
        if (index < 0 || index >= kMaxEntities)
            throw Broken("entity number out of range");
    }
    const Entity& base(int i) const;
    Entity& current(int i);
    Entity& previous(int i);
    // Changes a baseline; entities waiting for a reset keep the baseline they had.
    void setBase(int i, const Entity& e);
    void resetPreviousToBase() { ++previousGeneration_; }
    void resetBothToBase()
    {
        ++previousGeneration_;
        ++currentGeneration_;
    }

    // The chain: first() is the lowest linked entity, next(i) the one after i,
    // kMaxEntities ends it; entity 0 is its head and never in view.
    // Links are kept XOR kMaxEntities, so the zeroed table a decoder starts with
    // (one memset, however often decoders are made) reads as "no next".
    int next(int i) const { return link_[static_cast<std::size_t>(i)] ^ kMaxEntities; }
    void setNext(int i, int n) { link_[static_cast<std::size_t>(i)] = n ^ kMaxEntities; }
    // Links entity into the chain, walking on from cursor (which moves along).
    void linkFrom(int& cursor, int entity);

private:
    // Entities live in pages made on first touch: most demos use a few hundred of
    // the 32768 numbers, and a decoder is made for every member.
    static constexpr int kPageSize = 256;
    struct Page {
        Entity base[kPageSize];
        Entity current[kPageSize];
        Entity previous[kPageSize];
        std::uint32_t currentStamp[kPageSize] = {};
        std::uint32_t previousStamp[kPageSize] = {};
    };
    Page& page(int i);

    std::vector<std::unique_ptr<Page>> pages_;
    std::uint32_t currentGeneration_ = 0;
    std::uint32_t previousGeneration_ = 0;
    std::unique_ptr<int[]> link_;
};

inline EntityTable::Page& EntityTable::page(int i)
{
    auto& p = pages_[static_cast<std::size_t>(i / kPageSize)];
    if (!p)
        p = std::make_unique<Page>();
    return *p;
}

inline const Entity& EntityTable::base(int i) const
{
    static const Entity untouched;
    const auto& p = pages_[static_cast<std::size_t>(i / kPageSize)];
    return p ? p->base[i % kPageSize] : untouched;
}

inline Entity& EntityTable::current(int i)
{
    Page& p = page(i);
    const int k = i % kPageSize;
    if (p.currentStamp[k] != currentGeneration_) {
        p.current[k] = p.base[k];
        p.currentStamp[k] = currentGeneration_;
    }
    return p.current[k];
}

inline Entity& EntityTable::previous(int i)
{
    Page& p = page(i);
    const int k = i % kPageSize;
    if (p.previousStamp[k] != previousGeneration_) {
        p.previous[k] = p.base[k];
        p.previousStamp[k] = previousGeneration_;
    }
    return p.previous[k];
}

// Fixed message lengths (code included), 0 for messages of other shapes.
int fixedMessageSize(std::uint8_t code);
// Whole length of a temporary entity message of the given kind (both leading bytes
// included); 0 for kinds the encoding does not know.
int tempEntitySize(std::uint8_t kind);
// Messages that are a code and a zero-ended text.
bool isTextMessage(std::uint8_t code);

}  // namespace dz::demo
