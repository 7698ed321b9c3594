/*
 * Encodes a demo into the dz member encoding that demo_decoder.h describes. The CD line is copied
 * unchanged, then blocks are encoded one at a time. Encoder rewrites each block's view angles and
 * messages as differences from state carried over from earlier blocks: camera angles, game time,
 * client data, the entity table and baselines. StreamEncoder wraps Encoder with a BlockDecoder
 * that decodes each encoded block and compares it with the input. At the first block that throws
 * or decodes differently, the output is rolled back and the encoder turns raw for good. encodeDemo
 * drives this over a whole file, so blocks must be fed in demo order.
 */
#include "tools/dzip/demo_encoder.h"

#include "tools/dzip/demo_bytes.h"
#include "tools/dzip/demo_decoder.h"
#include "tools/dzip/demo_state.h"

#include <algorithm>
#include <limits>

namespace dz::demo {

namespace {

// Accepts only a file longer than 13 bytes whose first line ends within 12 bytes and holds only
// digits and '-'; returns that line's length including the newline. For example "-1\n..." gives 3,
// and "\n..." gives 1. No newline in the first 12 bytes, or any other character before it, gives
// 0.
std::size_t cdLineLength(std::span<const std::uint8_t> file)
{
    if (file.size() <= 13)
        return 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const std::uint8_t c = file[i];
        if (c == '\n')
            return i + 1;
        if (c != '-' && (c < '0' || c > '9'))
            return 0;
    }
    return 0;
}

using Bytes = std::vector<std::uint8_t>;

// Little-endian: putU16(b, 0x1234) appends 34 12, and putU32 writes its low half first, so
// 0x12345678 becomes 78 56 34 12.
void putU16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void putU32(Bytes& b, std::uint32_t v)
{
    putU16(b, v & 0xffff);
    putU16(b, v >> 16);
}

// Applies stepBy to old. If old has a high byte, the result is kept as 16 bits; otherwise it is
// cut to 8 bits. wideDiff and entityDiff call this to test whether a one-byte step rebuilds the
// new value before falling back to a full 16-bit value.
std::int16_t stepWide(std::uint8_t byte, std::int16_t old)
{
    if (old & 0xff00)
        return static_cast<std::int16_t>(stepBy(byte, old));
    return static_cast<std::uint8_t>(stepBy(byte, old));
}

}  // namespace

// Holds everything that lets a block be encoded as differences from the blocks before it. One
// Encoder must see every encoded block in order, or its differences stop matching the decoder's
// state.
class Encoder {
public:
    // Encodes one block (its length, view angles and messages: all of block) and
    // appends the encoding to out; throws Broken when the block cannot be encoded.
    void encodeBlock(std::span<const std::uint8_t> blockBytes, Bytes& out)
    {
        Cursor head(blockBytes);
        const auto length = static_cast<std::uint32_t>(head.i32());
        if (length > kMaxBlock - 12)
            throw Broken("block too long");
        std::uint32_t angles[3];
        for (auto& a : angles)
            a = static_cast<std::uint32_t>(head.i32());
        const std::size_t start = head.pos();
        head.skip(length);
        const std::size_t end = head.pos();
        // The span must be exactly one block: a length field that points past the end or short of
        // it throws.
        if (end != blockBytes.size())
            throw Broken("block length does not match");

        // Bit k is set when angle k differs from the last encoded block's. Only those angles are
        // written, as wrapping 32-bit differences. For example, a camera angle of 10 followed by 7
        // gives 0xFFFFFFFD.
        std::uint8_t changed = 0;
        for (int k = 0; k < 3; ++k)
            if (angles[k] != camera_[k])
                changed |= static_cast<std::uint8_t>(1u << k);
        // The encoding is built in body_ and appended to out only at the end, so a throw part way
        // through leaves out as it was.
        body_.clear();
        body_.push_back(changed);
        for (int k = 0; k < 3; ++k)
            if (changed & (1u << k))
                putU32(body_, angles[k] - camera_[k]);
        // The size limit below counts only the encoded messages, not the angle header in front of
        // them.
        const std::size_t bodyStart = body_.size();

        // Entity-collection state is reset per block; the entity table itself persists.
        msg_ = Cursor(blockBytes.subspan(start, end - start));
        stage_ = Stage::None;
        lastEntity_ = 0;
        linkCursor_ = 0;
        while (!msg_.atEnd())
            encodeMessage();
        // A block that ends while entity updates are still being collected must flush them here,
        // or their differences are lost.
        if (stage_ == Stage::Collecting)
            diffEntities();
        if (body_.size() - bodyStart > kMaxBlock / 2)
            throw Broken("block too large once encoded");

        body_.push_back(0);
        out.insert(out.end(), body_.begin(), body_.end());
        // The camera state advances only once the block has encoded without a throw.
        std::copy(std::begin(angles), std::end(angles), camera_);
        // Baselines set in this block take effect as the previous entity state from the next block
        // on.
        if (baselineChanged_) {
            baselineChanged_ = false;
            entities_.resetPreviousToBase();
        }
    }

private:
    // Copies the next n message bytes into the encoding unchanged.
    void copy(std::size_t n)
    {
        const std::size_t start = msg_.pos();
        msg_.skip(n);
        const auto bytes = msg_.from(start);
        body_.insert(body_.end(), bytes.begin(), bytes.end());
    }
    // Copies lead bytes and the text that follows them unchanged.
    void copyText(std::size_t lead)
    {
        const std::size_t start = msg_.pos();
        msg_.skip(lead);
        msg_.skipText();
        const auto bytes = msg_.from(start);
        body_.insert(body_.end(), bytes.begin(), bytes.end());
    }

    // Dispatches on the message code. A high bit marks an entity update; every other code is
    // either copied, re-encoded or rejected. Each handler consumes exactly its message from msg_,
    // so any length error misreads every message after it.
    void encodeMessage()
    {
        const std::uint8_t code = msg_.peek();
        if (code & 0x80) {
            encodeEntityUpdate();
            return;
        }
        if (code == 0 || code > svcSpawnStaticSound2)
            throw Broken("bad message");
        // The first non-entity message after entity updates closes the collection: the differences
        // are written now, and any later entity update in this block is copied as it is.
        if (stage_ == Stage::Collecting) {
            diffEntities();
            stage_ = Stage::Done;
        }
        if (const int n = fixedMessageSize(code)) {
            copy(static_cast<std::size_t>(n));
            return;
        }
        if (isTextMessage(code)) {
            copyText(1);
            return;
        }
        switch (code) {
        case svcSound:
            encodeSound();
            return;
        case svcTime: {
            msg_.skip(1);
            const auto now = static_cast<std::uint32_t>(msg_.i32());
            // The time is sent as an unsigned step from the previous one. 1000 followed by 1050
            // gives step 50, written as svcTime 32 00. A time going backwards wraps to a large
            // step and takes the long form.
            const std::uint32_t step = now - gameTime_;
            gameTime_ = now;
            if (step >> 16) {
                body_.push_back(codeLongTime);
                putU32(body_, step);
            } else {
                body_.push_back(svcTime);
                putU16(body_, step);
            }
            return;
        }
        case svcServerInfo: {
            const std::size_t start = msg_.pos();
            msg_.skip(1);
            protocol_ = static_cast<std::uint32_t>(msg_.i32());
            // The protocol is kept because it decides how later entity-update masks are read and
            // which force flags can be written.
            if (protocol_ != kProtocolNetQuake && protocol_ != kProtocolFitzQuake)
                throw Broken("unsupported protocol");
            msg_.skip(2);
            msg_.skipText();
            // Two lists of texts follow the protocol fields, each ended by a zero byte where a
            // text would start.
            for (int list = 0; list < 2; ++list)
                while (msg_.u8() != 0)
                    msg_.skipText();
            const auto bytes = msg_.from(start);
            body_.insert(body_.end(), bytes.begin(), bytes.end());
            // A new server info restarts the numbering of old-style baselines from entity 0.
            baselineCursor_ = 0;
            return;
        }
        case svcLightStyle:
        case svcUpdateName:
            // These carry a code and one more byte before their text.
            copyText(2);
            return;
        case svcClientData:
            encodeClientData();
            return;
        case svcSpawnBaseline:
        case svcSpawnBaseline2:
            encodeBaseline();
            return;
        case svcTempEntity: {
            // The length of a temporary entity depends on its type byte, which sits just after the
            // code.
            const int n = tempEntitySize(msg_.peek(1));
            if (n == 0)
                throw Broken("unknown temporary entity");
            copy(static_cast<std::size_t>(n));
            return;
        }
        case svcShowLmp: {
            const std::size_t start = msg_.pos();
            msg_.skip(1);
            msg_.skipText();
            msg_.skipText();
            msg_.skip(2);
            // The original code byte is dropped: codeShowLmp takes its place in front of the
            // remaining bytes.
            const auto bytes = msg_.from(start + 1);
            body_.push_back(codeShowLmp);
            body_.insert(body_.end(), bytes.begin(), bytes.end());
            return;
        }
        case svcSpawnStatic2: {
            const std::uint8_t bits = msg_.peek(1);
            // 15 bytes, plus one for each of the three size and alpha flags that is set.
            copy(15u + ((bits & sb::largeModel) ? 1u : 0u) + ((bits & sb::largeFrame) ? 1u : 0u) +
                 ((bits & sb::alpha) ? 1u : 0u));
            return;
        }
        default:
            throw Broken("message the encoding does not carry");
        }
    }

    // Re-encodes a sound message. The code byte carries the low flag bits; optional volume and
    // attenuation follow, then the entity, channel and sound number. The origin is written as
    // differences from the entity's previous origin, so a sound at the entity's own position
    // encodes as zeros.
    void encodeSound()
    {
        msg_.skip(1);
        const std::uint8_t flags = msg_.u8();
        // Flags in the top three bits are not carried by the encoding.
        if (flags & 0xe0)
            throw Broken("sound with unknown flags");
        std::uint8_t code;
        if (flags & (snd::largeEntity | snd::largeSound)) {
            code = static_cast<std::uint8_t>(codeSoundWide + (flags & 0x07));
            if (!(flags & snd::largeEntity))
                code |= snd::largeEntity;
            if (!(flags & snd::largeSound))
                code |= snd::largeSound;
        } else {
            code = static_cast<std::uint8_t>(codeSound + flags);
        }
        body_.push_back(code);
        if (flags & snd::volume)
            body_.push_back(msg_.u8());
        if (flags & snd::attenuation)
            body_.push_back(msg_.u8());
        std::uint32_t entity;
        if (flags & snd::largeEntity) {
            const std::int16_t e = msg_.i16();
            entity = static_cast<std::uint32_t>(static_cast<std::int32_t>(e));
            putU16(body_, static_cast<std::uint16_t>(e));
            body_.push_back(msg_.u8());
        } else {
            const auto word = static_cast<std::uint16_t>(msg_.i16());
            entity = word >> 3u;
            // The small form packs entity<<3 | channel. The channel is stored as (2 - channel) &
            // 7, so channel 2 becomes 0, 1 stays 1 and 0 becomes 2.
            putU16(body_, (entity << 3) | ((2u - (word & 7u)) & 7u));
        }
        if (flags & snd::largeSound)
            putU16(body_, static_cast<std::uint16_t>(msg_.i16()));
        else
            body_.push_back(msg_.u8());
        if (entity < static_cast<std::uint32_t>(kMaxEntities)) {
            const Entity& e = entities_.previous(static_cast<int>(entity));
            for (int k = 0; k < 3; ++k)
                putU16(body_, static_cast<std::uint32_t>(wrapSub(msg_.i16(), e.origin[k])));
        }
    }

    void encodeClientData()
    {
        msg_.skip(1);
        std::uint32_t bits = static_cast<std::uint16_t>(msg_.i16());
        if (bits & su::extend1)
            bits |= static_cast<std::uint32_t>(msg_.u8()) << 16;
        if (bits & su::extend2)
            bits |= static_cast<std::uint32_t>(msg_.u8()) << 24;
        // Client data that uses any of these bits is refused, which makes the whole block fall
        // back to being kept as it is.
        if (bits & (0x100u | su::weaponAlpha | 0xfc000000u))
            throw Broken("client data with fields the encoding does not carry");

        ClientData cd;
        // Differences are taken between values, so a field sent with the same value its absence
        // gives could not be told from a missing one. force records such fields, one bit each.
        auto byteField = [&](std::uint32_t bit, std::uint8_t& field, std::uint8_t normal, std::uint32_t forced) {
            if (bits & bit) {
                field = msg_.u8();
                if (field == normal)
                    cd.force |= forced;
            }
        };
        auto lowField = [&](std::uint32_t bit, std::int16_t& field, std::uint32_t forced) {
            if (bits & bit) {
                field = msg_.u8();
                if (field == 0)
                    cd.force |= forced;
            }
        };
        byteField(su::viewHeight, cd.viewHeight, 22, cdforce::viewHeight);
        byteField(su::idealPitch, cd.idealPitch, 0, cdforce::idealPitch);
        static constexpr std::uint32_t punchBit[3] = {su::punch0, su::punch1, su::punch2};
        static constexpr std::uint32_t velocityBit[3] = {su::velocity0, su::velocity1, su::velocity2};
        static constexpr std::uint32_t punchForce[3] = {cdforce::punch0, cdforce::punch1, cdforce::punch2};
        static constexpr std::uint32_t velocityForce[3] = {cdforce::velocity0, cdforce::velocity1, cdforce::velocity2};
        for (int k = 0; k < 3; ++k) {
            byteField(punchBit[k], cd.punch[k], 0, punchForce[k]);
            byteField(velocityBit[k], cd.velocity[k], 0, velocityForce[k]);
        }
        // Items are read whether or not the items bit is set; noItems keeps the bit itself.
        cd.items = msg_.i32();
        cd.noItems = !(bits & su::items);
        cd.onGround = (bits & su::onGround) != 0;
        cd.inWater = (bits & su::inWater) != 0;
        lowField(su::weaponFrame, cd.weaponFrame, cdforce::weaponFrame);
        lowField(su::armor, cd.armor, cdforce::armor);
        lowField(su::weapon, cd.weaponModel, cdforce::weapon);
        cd.health = msg_.i16();
        cd.ammo = msg_.u8();
        cd.shells = msg_.u8();
        cd.nails = msg_.u8();
        cd.rockets = msg_.u8();
        cd.cells = msg_.u8();
        cd.weapon = msg_.u8();
        auto highByte = [&](std::uint32_t bit, std::int16_t& field) {
            if (bits & bit) {
                const std::uint8_t high = msg_.u8();
                // A zero high byte would rebuild the same value as no high byte at all, so it
                // cannot be carried.
                if (high == 0)
                    throw Broken("client data with an empty high byte");
                field = static_cast<std::int16_t>((field & 0xff) | (high << 8));
            }
        };
        highByte(su::weapon2, cd.weaponModel);
        highByte(su::armor2, cd.armor);
        highByte(su::ammo2, cd.ammo);
        highByte(su::shells2, cd.shells);
        highByte(su::nails2, cd.nails);
        highByte(su::rockets2, cd.rockets);
        highByte(su::cells2, cd.cells);
        highByte(su::weaponFrame2, cd.weaponFrame);

        // From here the new client data is encoded against client_. mask starts as codeClientData
        // and gains a bit per changed field, with payload holding the values.
        const ClientData& old = client_;
        std::uint64_t mask = codeClientData;
        Bytes payload;
        auto byteDiff = [&](std::uint64_t bit, std::uint8_t was, std::uint8_t now) {
            if (was != now) {
                mask |= bit;
                payload.push_back(static_cast<std::uint8_t>(now - was));
            }
        };
        // A 16-bit field costs one byte when the byte step rebuilds it through stepWide; otherwise
        // the full value goes under wideBit.
        auto wideDiff = [&](std::uint64_t bit, std::uint64_t wideBit, std::int16_t was, std::int16_t now) {
            if (was == now)
                return;
            const auto step = static_cast<std::uint8_t>(now - was);
            if (stepWide(step, was) == now) {
                mask |= bit;
                payload.push_back(step);
            } else {
                mask |= wideBit;
                putU16(payload, static_cast<std::uint16_t>(now));
            }
        };
        // Payload bytes follow the order of these calls, not the order of mask's bits. Reordering
        // them changes the encoding, and the round-trip check in StreamEncoder::block would then
        // reject every such block.
        byteDiff(cddiff::velocity2, old.velocity[2], cd.velocity[2]);
        byteDiff(cddiff::velocity0, old.velocity[0], cd.velocity[0]);
        byteDiff(cddiff::velocity1, old.velocity[1], cd.velocity[1]);
        wideDiff(cddiff::weaponFrame, cddiff::weaponFrame2, old.weaponFrame, cd.weaponFrame);
        if (old.onGround != cd.onGround)
            mask |= cddiff::onGround;
        byteDiff(cddiff::punch0, old.punch[0], cd.punch[0]);
        wideDiff(cddiff::ammo, cddiff::ammo2, old.ammo, cd.ammo);
        if (old.health != cd.health) {
            mask |= cddiff::health;
            putU16(payload, static_cast<std::uint32_t>(wrapSub(cd.health, old.health)));
        }
        // Items are written as the XOR of old and new, so unchanged item bits encode as zeros.
        if (old.items != cd.items) {
            mask |= cddiff::items;
            putU32(payload, static_cast<std::uint32_t>(cd.items ^ old.items));
        }
        wideDiff(cddiff::armor, cddiff::armor2, old.armor, cd.armor);
        byteDiff(cddiff::idealPitch, old.idealPitch, cd.idealPitch);
        wideDiff(cddiff::shells, cddiff::shells2, old.shells, cd.shells);
        wideDiff(cddiff::nails, cddiff::nails2, old.nails, cd.nails);
        wideDiff(cddiff::rockets, cddiff::rockets2, old.rockets, cd.rockets);
        wideDiff(cddiff::weapon, cddiff::weapon2, old.weaponModel, cd.weaponModel);
        byteDiff(cddiff::weaponIndex, old.weapon, cd.weapon);
        if (old.inWater != cd.inWater)
            mask |= cddiff::inWater;
        byteDiff(cddiff::viewHeight, old.viewHeight, cd.viewHeight);
        wideDiff(cddiff::cells, cddiff::cells2, old.cells, cd.cells);
        byteDiff(cddiff::punch1, old.punch[1], cd.punch[1]);
        byteDiff(cddiff::punch2, old.punch[2], cd.punch[2]);
        if (old.noItems != cd.noItems)
            mask |= cddiff::noItems;

        // Mask bytes 1 to 4 are written only when a flag in a lower byte announces them, and each
        // flag is set when any higher byte is nonzero. For example, a mask with only bit 0x10000
        // above byte 0 sets more and more1 but not more2, so bytes 0, 1 and 2 are written.
        if (mask & 0xffffffff00ull)
            mask |= cddiff::more;
        if (mask & 0xffffff0000ull)
            mask |= cddiff::more1;
        if (mask & 0xffff000000ull)
            mask |= cddiff::more2;
        if (mask & 0xff00000000ull)
            mask |= cddiff::more3;
        body_.push_back(static_cast<std::uint8_t>(mask));
        const std::uint64_t moreFlags[4] = {cddiff::more, cddiff::more1, cddiff::more2, cddiff::more3};
        for (int k = 0; k < 4; ++k)
            if (mask & moreFlags[k])
                body_.push_back(static_cast<std::uint8_t>(mask >> (8 * (k + 1))));
        body_.insert(body_.end(), payload.begin(), payload.end());

        // Only a change in the set of forced fields is written, as the XOR of old and new. A
        // second byte follows when any bit above the first byte is set.
        if (cd.force != old.force) {
            std::uint32_t f = codeClientForce | (cd.force ^ old.force);
            if (f & 0xff00)
                f |= cdforce::moreBits;
            body_.push_back(static_cast<std::uint8_t>(f));
            if (f & 0xff00)
                body_.push_back(static_cast<std::uint8_t>(f >> 8));
        }
        // The next client data message is diffed against this one.
        client_ = cd;
    }

    // Re-encodes a baseline. Fields equal to zero are left out and flagged when present, and
    // old-style entity numbers are sent as steps from the previous baseline. The baseline is then
    // stored in the entity table as the reference for later entity updates.
    void encodeBaseline()
    {
        const std::uint8_t code = msg_.u8();
        const int index = msg_.i16();
        if (index < 0)
            throw Broken("negative entity number");
        std::uint8_t bits = 0;
        if (code == svcSpawnBaseline2) {
            bits = msg_.u8();
            if (bits & ~(sb::largeModel | sb::largeFrame | sb::alpha))
                throw Broken("baseline with unknown flags");
        }
        Entity e;
        e.model = (bits & sb::largeModel) ? msg_.i16() : msg_.u8();
        e.frame = (bits & sb::largeFrame) ? msg_.i16() : msg_.u8();
        e.colormap = msg_.u8();
        e.skin = msg_.u8();
        for (int k = 0; k < 3; ++k) {
            e.origin[k] = msg_.i16();
            e.angle[k] = msg_.u8();
        }
        if (bits & sb::alpha)
            e.transparency = msg_.u8();

        std::uint16_t flags = 0;
        std::uint8_t outCode = code;
        // An old-style baseline whose number is too large for the step form is written in the wide
        // form, with largeEntity marking it.
        if (code == svcSpawnBaseline && index >= kOldMaxEntities) {
            flags |= sbenc::largeEntity;
            outCode = svcSpawnBaseline2;
        }
        Bytes payload;
        if (bits & sb::largeModel) {
            flags |= sbenc::largeModel;
            putU16(payload, static_cast<std::uint16_t>(e.model));
        } else {
            payload.push_back(static_cast<std::uint8_t>(e.model));
        }
        if (bits & sb::largeFrame)
            flags |= sbenc::largeFrame;
        // From frame on, a zero field is left out and its sbenc flag stays clear; only the model
        // is always written.
        if (e.frame != 0) {
            flags |= sbenc::frame;
            if (bits & sb::largeFrame)
                putU16(payload, static_cast<std::uint16_t>(e.frame));
            else
                payload.push_back(static_cast<std::uint8_t>(e.frame));
        }
        if (e.colormap) {
            flags |= sbenc::colormap;
            payload.push_back(e.colormap);
        }
        if (e.skin) {
            flags |= sbenc::skin;
            payload.push_back(e.skin);
        }
        if (e.origin[0] || e.origin[1] || e.origin[2]) {
            flags |= sbenc::origin;
            for (int k = 0; k < 3; ++k)
                putU16(payload, static_cast<std::uint32_t>(e.origin[k]));
        }
        if (e.angle[1]) {
            flags |= sbenc::angle1;
            payload.push_back(e.angle[1]);
        }
        if (e.angle[0] || e.angle[2]) {
            flags |= sbenc::angle0And2;
            payload.push_back(e.angle[0]);
            payload.push_back(e.angle[2]);
        }
        if (bits & sb::alpha) {
            flags |= sbenc::alpha;
            payload.push_back(e.transparency);
        }

        body_.push_back(outCode);
        // The wide form carries the full 16-bit number and one or two flag bytes, with moreBits
        // set when the second flag byte is needed.
        if (outCode == svcSpawnBaseline2) {
            putU16(body_, static_cast<std::uint32_t>(index));
            if (flags & 0xff00) {
                flags |= sbenc::moreBits;
                putU16(body_, flags);
            } else {
                body_.push_back(static_cast<std::uint8_t>(flags));
            }
        } else {
            // Old baselines are numbered as steps from the one before.
            const int step = (index - baselineCursor_ + kOldMaxEntities) % kOldMaxEntities;
            body_.push_back(static_cast<std::uint8_t>(step));
            // The second byte shares the step's high bits with the flags. For example, after index
            // 8 a baseline for 2 gives step (2 - 8 + kOldMaxEntities) % kOldMaxEntities =
            // kOldMaxEntities - 6.
            body_.push_back(static_cast<std::uint8_t>((step >> 8) | flags));
            baselineCursor_ = index;
        }
        body_.insert(body_.end(), payload.begin(), payload.end());
        // Marks the baseline as changed, so the end of encodeBlock resets previous state to the
        // bases.
        entities_.setBase(index, e);
        baselineChanged_ = true;
    }

    // Reads the update's mask from the first one to three bytes without moving the cursor and
    // returns how many bytes it takes. Only non-NetQuake protocols read a third mask byte.
    std::size_t entityUpdateLength(std::uint32_t& bits, bool& longEntity)
    {
        bits = msg_.peek() & 0x7f;
        std::size_t len = 1;
        if (bits & ue::moreBits) {
            bits |= static_cast<std::uint32_t>(msg_.peek(len++)) << 8;
            if (protocol_ == kProtocolNetQuake && (bits & ue::extend1))
                throw Broken("entity update with an extension's transparency");
        }
        if (protocol_ != kProtocolNetQuake && (bits & ue::extend1))
            bits |= static_cast<std::uint32_t>(msg_.peek(len++)) << 16;
        if (bits & ue::extend2)
            throw Broken("entity update with unknown extensions");
        longEntity = (bits & ue::longEntity) != 0;
        return len;
    }

    // Records an entity update as the new state of its entity, starting from the baseline so that
    // fields not sent take the baseline's values. Updates must arrive in rising entity order;
    // anything else, or any update after collection ended, is copied as it is.
    void encodeEntityUpdate()
    {
        if (stage_ == Stage::None) {
            stage_ = Stage::Collecting;
            lastEntity_ = 0;
        }
        std::uint32_t bits = 0;
        bool longEntity = false;
        std::size_t len = entityUpdateLength(bits, longEntity);
        if (stage_ == Stage::Done) {
            copyEntityUpdate(bits, len);
            return;
        }
        const std::size_t start = msg_.pos();
        msg_.skip(len);
        const int entity = longEntity ? msg_.i16() : msg_.u8();
        if (entity < 0)
            throw Broken("negative entity number");
        if (entity <= lastEntity_) {
            // A second pass over the entities in one block: sent as it is.
            diffEntities();
            stage_ = Stage::Done;
            // The cursor goes back to the update's start because copyEntityUpdate copies the whole
            // message, mask and entity number included.
            msg_.seek(start);
            copyEntityUpdate(bits, len);
            return;
        }
        lastEntity_ = entity;

        const Entity& b = entities_.base(entity);
        Entity n = b;
        // A long entity number sent for an entity that fits a byte must be remembered, or it would
        // come back in the short form.
        if (longEntity && entity <= 0xff)
            n.force |= ueforce::longEntity;
        auto byteField = [&](std::uint32_t bit, std::uint8_t& field, std::uint8_t baseValue, std::uint32_t forced) {
            if (bits & bit) {
                field = msg_.u8();
                if (field == baseValue)
                    n.force |= forced;
            }
        };
        auto originField = [&](std::uint32_t bit, int k, std::uint32_t forced) {
            if (bits & bit) {
                n.origin[k] = msg_.i16();
                if (n.origin[k] == b.origin[k])
                    n.force |= forced;
            }
        };
        if (bits & ue::model) {
            n.model = msg_.u8();
            if ((n.model & 0xff) == (b.model & 0xff))
                n.force |= ueforce::model;
        }
        if (bits & ue::frame) {
            // The decoder sends the low byte when it differs from the baseline's.
            n.frame = msg_.u8();
            if ((n.frame & 0xff) == (b.frame & 0xff))
                n.force |= ueforce::frame;
        }
        byteField(ue::colormap, n.colormap, b.colormap, ueforce::colormap);
        byteField(ue::skin, n.skin, b.skin, ueforce::skin);
        byteField(ue::effects, n.effects, b.effects, ueforce::effects);
        originField(ue::origin0, 0, ueforce::origin0);
        byteField(ue::angle0, n.angle[0], b.angle[0], ueforce::angle0);
        originField(ue::origin1, 1, ueforce::origin1);
        byteField(ue::angle1, n.angle[1], b.angle[1], ueforce::angle1);
        originField(ue::origin2, 2, ueforce::origin2);
        byteField(ue::angle2, n.angle[2], b.angle[2], ueforce::angle2);
        byteField(ue::alpha, n.transparency, b.transparency, ueforce::alpha);
        byteField(ue::scale, n.scale, b.scale, ueforce::scale);
        if (bits & ue::frame2) {
            if (!(bits & ue::frame))
                throw Broken("entity update with a high frame byte alone");
            n.frame = static_cast<std::int16_t>((n.frame & 0xff) | (msg_.u8() << 8));
            // A high byte that equals the baseline's, or that is 0, is forced, since the value
            // alone would not show that it was sent.
            if ((n.frame >> 8) == (b.frame >> 8) || (n.frame >> 8) == 0)
                n.force |= ueforce::frame2;
        }
        if (bits & ue::model2) {
            if (!(bits & ue::model))
                throw Broken("entity update with a high model byte alone");
            n.model = static_cast<std::int16_t>((n.model & 0xff) | (msg_.u8() << 8));
            if ((n.model >> 8) == (b.model >> 8) || (n.model >> 8) == 0)
                n.force |= ueforce::model2;
        }
        byteField(ue::lerpFinish, n.lerpFinish, b.lerpFinish, ueforce::lerpFinish);
        n.noLerp = (bits & ue::noLerp) != 0;
        n.present = true;
        const Entity& o = entities_.previous(entity);
        // step is the movement since the previous frame, which entityDiff compares between frames.
        for (int k = 0; k < 3; ++k)
            n.step[k] = wrapSub(n.origin[k], o.origin[k]);
        entities_.current(entity) = n;
        entities_.linkFrom(linkCursor_, entity);
    }

    void copyEntityUpdate(std::uint32_t bits, std::size_t len)
    {
        // An update copied as it is must read with a mask of 16 bits: readers of the
        // encoding take the copied form no further. One with the extension byte
        // leaves this block, and the rest of the demo, as it is.
        if (bits & 0xff0000u)
            throw Broken("entity update with the extension byte out of order");
        // Length = mask bytes + 1 for the entity number + 1 for each byte field + 2 for each
        // origin. longEntity adds the entity number's second byte. For example, a one-byte mask
        // with skin and origin0 copies 1 + 1 + 1 + 2 = 5 bytes.
        for (std::uint32_t bit : {ue::longEntity, ue::model, ue::frame, ue::colormap, ue::skin, ue::effects, ue::angle0,
                                  ue::angle1, ue::angle2, ue::alpha, ue::scale, ue::frame2, ue::model2, ue::lerpFinish})
            if (bits & bit)
                ++len;
        for (std::uint32_t bit : {ue::origin0, ue::origin1, ue::origin2})
            if (bits & bit)
                len += 2;
        copy(len + 1);
    }

    // Writes an entity number relative to offset, and each 0xff byte moves offset up by 0xfe. With
    // offset 0, entity 300 writes ff, leaving offset 254, and then 46. offset carries over between
    // calls for the same list.
    static void activate(Bytes& list, int entity, int& offset)
    {
        while (entity - offset >= 0xff) {
            list.push_back(0xff);
            offset += 0xfe;
        }
        list.push_back(static_cast<std::uint8_t>(entity - offset));
    }

    // The fields that changed, into p (emptied first).
    void entityDiff(const Entity& o, const Entity& n, std::uint32_t& mask, Bytes& p) const
    {
        p.clear();
        mask = 0;
        static constexpr std::uint32_t stepBit[3] = {uediff::origin0, uediff::origin1, uediff::origin2};
        static constexpr std::uint32_t fullBit[3] = {uediff::origin0Full, uediff::origin1Full, uediff::origin2Full};
        // An origin whose step matches the previous step writes nothing, so an entity moving at a
        // steady rate costs no origin bytes. A change of step within -128..127 writes that change;
        // a larger one writes the full origin. Previous step 10 and new step 13 give the byte 3.
        for (int k = 2; k >= 0; --k) {
            if (o.step[k] == n.step[k])
                continue;
            const std::int64_t d = static_cast<std::int64_t>(n.step[k]) - o.step[k];
            if (d >= -128 && d <= 127) {
                mask |= stepBit[k];
                p.push_back(static_cast<std::uint8_t>(d));
            } else {
                mask |= fullBit[k];
                putU16(p, static_cast<std::uint32_t>(n.origin[k]));
            }
        }
        static constexpr std::uint32_t angleBit[3] = {uediff::angle0, uediff::angle1, uediff::angle2};
        for (int k = 0; k < 3; ++k) {
            if (o.angle[k] != n.angle[k]) {
                mask |= angleBit[k];
                p.push_back(static_cast<std::uint8_t>(n.angle[k] - o.angle[k]));
            }
        }
        if (o.frame != n.frame) {
            const auto step = static_cast<std::uint8_t>(n.frame - o.frame);
            // Advancing by exactly one frame is a flag with no payload byte.
            if (n.frame == static_cast<std::int16_t>(o.frame + 1)) {
                mask |= uediff::frameStep;
            } else if (stepWide(step, o.frame) == n.frame) {
                mask |= uediff::frame;
                p.push_back(step);
            } else {
                mask |= uediff::frame2;
                putU16(p, static_cast<std::uint16_t>(n.frame));
            }
        }
        if (o.effects != n.effects) {
            mask |= uediff::effects;
            p.push_back(n.effects);
        }
        // The model's low and high bytes are compared and written separately, so a change in the
        // low byte alone costs one byte.
        if ((o.model & 0xff) != (n.model & 0xff)) {
            mask |= uediff::model;
            p.push_back(static_cast<std::uint8_t>(n.model));
        }
        if ((o.model >> 8) != (n.model >> 8)) {
            mask |= uediff::model2;
            p.push_back(static_cast<std::uint8_t>(n.model >> 8));
        }
        if (o.noLerp != n.noLerp)
            mask |= uediff::noLerp;
        if (o.colormap != n.colormap) {
            mask |= uediff::colormap;
            p.push_back(n.colormap);
        }
        if (o.skin != n.skin) {
            mask |= uediff::skin;
            p.push_back(n.skin);
        }
        if (o.transparency != n.transparency) {
            mask |= uediff::alpha;
            p.push_back(n.transparency);
        }
        if (o.scale != n.scale) {
            mask |= uediff::scale;
            p.push_back(n.scale);
        }
        if (o.lerpFinish != n.lerpFinish) {
            mask |= uediff::lerpFinish;
            p.push_back(n.lerpFinish);
        }
    }

    // Writes one entity frame. The activation list names entities that join the list of
    // differences. The differences list has one entry per listed entity: 0x80 for one that left
    // view, 0 for one that went quiet, otherwise a mask and payload. Force changes follow, as two
    // sections split at kOldMaxEntities. At the end, current becomes previous for every linked
    // entity.
    void diffEntities()
    {
        Bytes& activations = activations_;
        Bytes& diffs = diffs_;
        Bytes& payload = payload_;
        activations.clear();
        diffs.clear();
        int offset = 0;
        for (int prev = 0, i = entities_.next(0); i < kMaxEntities; i = entities_.next(i)) {
            Entity& n = entities_.current(i);
            Entity& o = entities_.previous(i);
            // An entity not updated this frame goes back to its baseline as previous state, and is
            // unlinked so later frames skip it until it is updated again.
            if (!n.present) {  // out of view
                diffs.push_back(uediff::more);
                if (!o.active)
                    activate(activations, i, offset);
                o = entities_.base(i);
                entities_.setNext(prev, entities_.next(i));
                continue;
            }
            if (!o.present)
                activate(activations, i, offset);
            prev = i;
            std::uint32_t mask = 0;
            entityDiff(o, n, mask, payload);
            if ((mask & 0xffff00u) && !(mask & 0xffu)) {
                // A first byte of its own: alone, 0x80 would read as "out of view".
                mask |= uediff::origin2;
                // Origin2's change comes first in the payload, so a zero byte there rebuilds the
                // same step and only gives the first mask byte a bit other than more.
                payload.insert(payload.begin(), 0);
            }
            if (mask & 0xffff00u)
                mask |= uediff::more;
            if (mask & 0xff0000u)
                mask |= uediff::more2;
            // An unchanged entity that changed last frame still gets a 0 entry to mark it quiet.
            // One that was already quiet is left out of both lists.
            if (mask == 0) {
                if (o.present && !o.active)
                    continue;  // quiet and already known to be: nothing to say
                diffs.push_back(0);
                continue;
            }
            n.active = true;
            if (!o.active && o.present)
                activate(activations, i, offset);
            diffs.push_back(static_cast<std::uint8_t>(mask));
            if (mask & uediff::more)
                diffs.push_back(static_cast<std::uint8_t>(mask >> 8));
            if (mask & uediff::more2)
                diffs.push_back(static_cast<std::uint8_t>(mask >> 16));
            diffs.insert(diffs.end(), payload.begin(), payload.end());
        }
        // Frame layout: the code, the activations, a zero that ends them, then the differences.
        body_.push_back(codeEntities);
        body_.insert(body_.end(), activations.begin(), activations.end());
        body_.push_back(0);
        body_.insert(body_.end(), diffs.begin(), diffs.end());

        int i = entities_.next(0);
        bool open = false;
        // The word is the entity number with the changed force bits above it. It is two bytes,
        // three with moreBits, or four with both extension bits. NetQuake refuses the four-byte
        // form, and a zero word ends the section.
        for (; i < kOldMaxEntities; i = entities_.next(i)) {
            const std::uint32_t changed = entities_.previous(i).force ^ entities_.current(i).force;
            if (changed == 0)
                continue;
            if (!open) {
                body_.push_back(codeEntityForce);
                open = true;
            }
            std::uint32_t word = static_cast<std::uint32_t>(i) | changed;
            if (word & 0xff000000u) {
                if (protocol_ == kProtocolNetQuake)
                    throw Broken("entity flags the protocol cannot carry");
                word |= ueforce::moreBits | ueforce::moreBits2;
                putU32(body_, word);
            } else if (word & 0xff0000u) {
                word |= ueforce::moreBits;
                putU16(body_, word & 0xffff);
                body_.push_back(static_cast<std::uint8_t>(word >> 16));
            } else {
                putU16(body_, word);
            }
        }
        if (open)
            putU16(body_, 0);
        open = false;
        // The walk continues from where the first section stopped, through entities from
        // kOldMaxEntities up, with the number in the low byte and the changed bits shifted above
        // it.
        for (; i < kMaxEntities; i = entities_.next(i)) {
            const std::uint32_t changed = entities_.previous(i).force ^ entities_.current(i).force;
            if (changed == 0)
                continue;
            if (!open) {
                body_.push_back(codeEntityForceWide);
                open = true;
            }
            std::uint64_t word = static_cast<std::uint64_t>(i) | (static_cast<std::uint64_t>(changed) << 8);
            int bytes = 3;
            if (word & 0xff00000000ull) {
                if (protocol_ == kProtocolNetQuake)
                    throw Broken("entity flags the protocol cannot carry");
                word |= static_cast<std::uint64_t>(ueforce::moreBits | ueforce::moreBits2) << 8;
                bytes = 5;
            } else if (word & 0xff000000ull) {
                word |= static_cast<std::uint64_t>(ueforce::moreBits) << 8;
                bytes = 4;
            }
            for (int k = 0; k < bytes; ++k)
                body_.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
        }
        if (open)
            putU16(body_, 0);

        // Previous state becomes this frame's, and present is cleared so the next frame starts
        // with no entity seen.
        for (int j = entities_.next(0); j < kMaxEntities; j = entities_.next(j)) {
            entities_.previous(j) = entities_.current(j);
            entities_.current(j).present = false;
        }
    }

    // None until a block's first entity update, Collecting while updates are recorded as
    // differences, and Done once they are flushed and later updates are copied.
    enum class Stage { None, Collecting, Done };

    Cursor msg_{std::span<const std::uint8_t>()};
    Bytes activations_;  // buffers of diffEntities, kept between blocks
    Bytes diffs_;
    Bytes payload_;
    Bytes body_;
    Stage stage_ = Stage::None;
    // Entity number of the last collected update, which enforces rising order within a block.
    int lastEntity_ = 0;
    int linkCursor_ = 0;
    EntityTable entities_;
    ClientData client_;
    // View angles of the last block encoded, the base for the next block's angle differences.
    std::uint32_t camera_[3] = {0, 0, 0};
    // Time of the last svcTime message, carried across blocks.
    std::uint32_t gameTime_ = 0;
    // Protocol from the last server info; NetQuake until one is seen.
    std::uint32_t protocol_ = kProtocolNetQuake;
    // Number of the last old-style baseline, the base for the next baseline's step.
    int baselineCursor_ = 0;
    // Set by any baseline in the current block and cleared once previous state is reset at the
    // block's end.
    bool baselineChanged_ = false;
};

// A file is treated as a demo exactly when it starts with a CD line cdLineLength accepts.
bool looksLikeDemo(std::span<const std::uint8_t> file) { return cdLineLength(file) != 0; }

std::size_t demoCdLineLength(std::span<const std::uint8_t> head) { return cdLineLength(head); }

// The encoder and its checking decoder are created together and must see the same blocks in the
// same order.
StreamEncoder::StreamEncoder() : encoder_(std::make_unique<Encoder>()), check_(std::make_unique<BlockDecoder>()) {}

StreamEncoder::~StreamEncoder() = default;

// Returns false once raw_ is set, so every later block has to go out as raw pieces.
bool StreamEncoder::block(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& out)
{
    if (raw_)
        return false;
    const std::size_t mark = out.size();
    try {
        encoder_->encodeBlock(bytes, out);
        // The encoding must decode to the block itself, or it is not used.
        const std::span<const std::uint8_t> decoded = check_->decode(std::span<const std::uint8_t>(out).subspan(mark));
        // The block is kept only when the check decodes to exactly the input, byte for byte.
        if (decoded.size() == bytes.size() && std::equal(decoded.begin(), decoded.end(), bytes.begin()))
            return true;
    } catch (const Broken&) {
    } catch (const std::bad_alloc&) {
    }
    // After a failure the encoder's and the checker's state may be half advanced, so the output is
    // cut back and encoding stops for the rest of the demo.
    out.resize(mark);
    raw_ = true;
    return false;
}

// A raw piece's head: 0xff, then its length as 32 bits little-endian; the caller appends the
// bytes.
void StreamEncoder::rawPieceHead(std::size_t length, std::vector<std::uint8_t>& out)
{
    out.push_back(0xff);
    putU32(out, static_cast<std::uint32_t>(length));
}

// Returns nothing for a file that does not look like a demo. Otherwise it returns the CD line, the
// blocks up to the first that cannot be encoded, and the rest as raw pieces. keptFrom, when given,
// receives the offset where raw pieces begin, which equals the demo's size when every block
// encoded.
std::optional<std::vector<std::uint8_t>> encodeDemo(std::span<const std::uint8_t> demo, std::size_t* keptFrom)
{
    if (!looksLikeDemo(demo))
        return std::nullopt;
    const std::size_t cd = cdLineLength(demo);
    Bytes out(demo.begin(), demo.begin() + static_cast<std::ptrdiff_t>(cd));
    StreamEncoder encoder;
    std::size_t pos = cd;
    while (pos < demo.size()) {
        const std::size_t length = StreamEncoder::blockLength(demo.subspan(pos));
        // A zero length from blockLength, or a block the encoder rejects, ends the encoded part.
        if (length == 0 || !encoder.block(demo.subspan(pos, length), out))
            break;
        pos += length;
    }
    if (keptFrom)
        *keptFrom = pos;
    while (pos < demo.size()) {
        // The remainder is cut into pieces of at most kMaxRawPiece bytes, each with its own head.
        const std::size_t n = std::min(kMaxRawPiece, demo.size() - pos);
        StreamEncoder::rawPieceHead(n, out);
        out.insert(out.end(), demo.begin() + static_cast<std::ptrdiff_t>(pos),
                   demo.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    }
    return out;
}

}  // namespace dz::demo
