#include "tools/dzip/demo_decoder.h"

#include "tools/dzip/demo_bytes.h"
#include "tools/dzip/demo_state.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

namespace dz::demo {

namespace {

}  // namespace

class Decoder {
public:
    Decoder(std::vector<std::uint8_t>& out, std::size_t limit) : out_(out, limit) {}

    void setInput(std::span<const std::uint8_t> in, std::size_t pos) { in_ = Cursor(in, pos); }
    std::size_t pos() const { return in_.pos(); }
    bool atEnd() const { return in_.atEnd(); }
    Output& output() { return out_; }

    // Decodes the next item: the CD line first, then a piece kept as it is or a block.
    void step()
    {
        if (!cdLineDone_) {
            copyCdLine();
            cdLineDone_ = true;
        } else if (in_.peek() == 0xff) {
            copyRawPiece();
        } else {
            decodeBlock();
        }
    }

    // Decodes one block of the encoding that must be all of in.
    void decodeOneBlock(std::span<const std::uint8_t> in)
    {
        in_ = Cursor(in);
        decodeBlock();
        if (!in_.atEnd())
            throw Broken("bytes after the block");
    }

    void run()
    {
        while (!in_.atEnd() || !cdLineDone_)
            step();
    }

private:
    void copyCdLine()
    {
        std::size_t n = 0;
        while (n < 12 && in_.peek(n) != '\n')
            ++n;
        if (n == 12)
            throw Broken("the demo's CD line is missing");
        const std::size_t start = in_.pos();
        in_.skip(n + 1);
        out_.bytes(in_.from(start));
    }

    void copyRawPiece()
    {
        in_.skip(1);
        const auto len = static_cast<std::uint32_t>(in_.i32());
        const std::size_t start = in_.pos();
        in_.skip(len);
        out_.bytes(in_.from(start));
    }

    void decodeBlock()
    {
        const std::uint8_t changed = in_.u8();
        for (int k = 0; k < 3; ++k)
            if (changed & (1u << k))
                camera_[k] += static_cast<std::uint32_t>(in_.i32());
        const std::size_t head = out_.size();
        out_.u32(0);
        for (std::uint32_t c : camera_)
            out_.u32(c);
        while (in_.peek() != 0)
            decodeMessage();
        in_.skip(1);
        out_.patch32(head, static_cast<std::uint32_t>(out_.size() - head - 16));
        if (baselineChanged_) {
            baselineChanged_ = false;
            entities_.resetBothToBase();
        }
    }

    void decodeMessage()
    {
        const std::uint8_t code = in_.peek();
        if ((code & 0xf8) == codeEntities) {
            decodeEntities();
        } else if (code >= 1 && code <= svcSpawnStaticSound2) {
            decodeGameMessage(code);
        } else if ((code & 0xf0) == codeClientData) {
            decodeClientData();
        } else if ((code & 0xf8) == codeSound || (code & 0xe0) == codeSoundWide) {
            decodeSound();
        } else if (code >= 0x80) {
            copyEntityUpdate();
        } else {
            throw Broken("unknown code in the demo encoding");
        }
    }

    void copy(std::size_t n)
    {
        const std::size_t start = in_.pos();
        in_.skip(n);
        out_.bytes(in_.from(start));
    }
    void copyText(std::size_t lead)
    {
        const std::size_t start = in_.pos();
        in_.skip(lead);
        in_.skipText();
        out_.bytes(in_.from(start));
    }

    void decodeGameMessage(std::uint8_t code)
    {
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
            decodeSound();
            return;
        case svcTime: {
            in_.skip(1);
            gameTime_ += static_cast<std::uint16_t>(in_.i16());
            out_.u8(svcTime);
            out_.u32(gameTime_);
            return;
        }
        case codeLongTime: {
            in_.skip(1);
            gameTime_ += static_cast<std::uint32_t>(in_.i32());
            out_.u8(svcTime);
            out_.u32(gameTime_);
            return;
        }
        case svcServerInfo:
            copyServerInfo();
            return;
        case svcLightStyle:
        case svcUpdateName:
            copyText(2);
            return;
        case svcClientData:
            decodeClientData();
            return;
        case svcSpawnBaseline:
        case svcSpawnBaseline2:
            decodeBaseline();
            return;
        case svcTempEntity:
            copyTempEntity();
            return;
        case codeShowLmp: {
            const std::size_t start = in_.pos();
            in_.skip(1);
            in_.skipText();
            in_.skipText();
            in_.skip(2);
            out_.u8(svcShowLmp);
            out_.bytes(in_.from(start + 1));
            return;
        }
        case svcSpawnStatic2: {
            const std::uint8_t bits = in_.peek(1);
            copy(15u + ((bits & sb::largeModel) ? 1u : 0u) + ((bits & sb::largeFrame) ? 1u : 0u) +
                 ((bits & sb::alpha) ? 1u : 0u));
            return;
        }
        default:
            throw Broken("unknown message in the demo encoding");
        }
    }

    void copyServerInfo()
    {
        const std::size_t start = in_.pos();
        in_.skip(1);
        protocol_ = static_cast<std::uint32_t>(in_.i32());
        if (protocol_ != kProtocolNetQuake && protocol_ != kProtocolFitzQuake)
            throw Broken("demo of an unsupported protocol " + std::to_string(protocol_));
        in_.skip(2);  // player count, game type
        in_.skipText();
        for (int list = 0; list < 2; ++list) {  // models, then sounds, each ending in an empty name
            while (in_.u8() != 0)
                in_.skipText();
        }
        out_.bytes(in_.from(start));
        baselineCursor_ = 0;
    }

    void copyTempEntity()
    {
        const std::uint8_t kind = in_.peek(1);
        if (kind == 17) {
            const std::size_t start = in_.pos();
            in_.skip(2);
            in_.skipText();
            const std::size_t textLen = in_.pos() - start - 3;
            in_.seek(start);
            copy(textLen + 17);
            return;
        }
        const int n = tempEntitySize(kind);
        if (n == 0)
            throw Broken("unknown temporary entity in the demo encoding");
        copy(static_cast<std::size_t>(n));
    }

    void decodeSound()
    {
        const std::uint8_t code = in_.u8();
        std::uint8_t flags;
        if (code > svcSound) {
            flags = code & 0x07;
            if (!(code & snd::largeEntity))
                flags |= snd::largeEntity;
            if (!(code & snd::largeSound))
                flags |= snd::largeSound;
        } else {
            flags = in_.u8();
        }
        out_.u8(svcSound);
        out_.u8(flags);
        if (flags & snd::volume)
            out_.u8(in_.u8());
        if (flags & snd::attenuation)
            out_.u8(in_.u8());
        std::uint32_t entity;
        if (flags & snd::largeEntity) {
            const std::int16_t e = in_.i16();
            entity = static_cast<std::uint32_t>(static_cast<std::int32_t>(e));
            out_.u16(static_cast<std::uint16_t>(e));
            out_.u8(in_.u8());  // channel
        } else {
            const std::uint8_t lo = in_.u8();
            const std::uint8_t hi = in_.u8();
            const std::uint8_t channel = lo & 7;
            // The channel is stored mirrored around 2, which makes the usual ones small.
            out_.u8(static_cast<std::uint8_t>((lo & 0xf8) | ((2 - channel) & 7)));
            out_.u8(hi);
            entity = static_cast<std::uint32_t>((lo | (hi << 8)) >> 3);
        }
        if (flags & snd::largeSound)
            out_.u16(static_cast<std::uint16_t>(in_.i16()));
        else
            out_.u8(in_.u8());
        if (entity < static_cast<std::uint32_t>(kMaxEntities)) {
            const Entity& e = entities_.current(static_cast<int>(entity));
            for (int k = 0; k < 3; ++k)
                out_.u16(static_cast<std::uint32_t>(wrapAdd(in_.i16(), e.origin[k])));
        }
    }

    // A 16-bit counter: a one-byte step; past 255 (or below 0) the step keeps the
    // high byte, otherwise it wraps within the low byte.
    static std::int16_t stepWide(std::uint8_t byte, std::int16_t old)
    {
        if (old & 0xff00)
            return static_cast<std::int16_t>(stepBy(byte, old));
        return static_cast<std::uint8_t>(stepBy(byte, old));
    }

    void decodeClientData()
    {
        ClientData cd = client_;
        std::uint64_t mask = in_.u8();
        if (mask & cddiff::more)
            mask |= static_cast<std::uint64_t>(in_.u8()) << 8;
        if (mask & cddiff::more1)
            mask |= static_cast<std::uint64_t>(in_.u8()) << 16;
        if (mask & cddiff::more2)
            mask |= static_cast<std::uint64_t>(in_.u8()) << 24;
        if (mask & cddiff::more3)
            mask |= static_cast<std::uint64_t>(in_.u8()) << 32;

        auto byteField = [&](std::uint64_t bit, std::uint8_t& field) {
            if (mask & bit)
                field = static_cast<std::uint8_t>(stepBy(in_.u8(), field));
        };
        auto wideField = [&](std::uint64_t bit, std::uint64_t wideBit, std::int16_t& field) {
            if (mask & wideBit)
                field = in_.i16();
            else if (mask & bit)
                field = stepWide(in_.u8(), field);
        };
        byteField(cddiff::velocity2, cd.velocity[2]);
        byteField(cddiff::velocity0, cd.velocity[0]);
        byteField(cddiff::velocity1, cd.velocity[1]);
        wideField(cddiff::weaponFrame, cddiff::weaponFrame2, cd.weaponFrame);
        if (mask & cddiff::onGround)
            cd.onGround = !client_.onGround;
        byteField(cddiff::punch0, cd.punch[0]);
        wideField(cddiff::ammo, cddiff::ammo2, cd.ammo);
        if (mask & cddiff::health)
            cd.health = wrapAdd(cd.health, in_.i16());
        if (mask & cddiff::items)
            cd.items ^= in_.i32();
        wideField(cddiff::armor, cddiff::armor2, cd.armor);
        byteField(cddiff::idealPitch, cd.idealPitch);
        wideField(cddiff::shells, cddiff::shells2, cd.shells);
        wideField(cddiff::nails, cddiff::nails2, cd.nails);
        wideField(cddiff::rockets, cddiff::rockets2, cd.rockets);
        wideField(cddiff::weapon, cddiff::weapon2, cd.weaponModel);
        byteField(cddiff::weaponIndex, cd.weapon);
        if (mask & cddiff::inWater)
            cd.inWater = !client_.inWater;
        byteField(cddiff::viewHeight, cd.viewHeight);
        wideField(cddiff::cells, cddiff::cells2, cd.cells);
        byteField(cddiff::punch1, cd.punch[1]);
        byteField(cddiff::punch2, cd.punch[2]);
        if (mask & cddiff::noItems)
            cd.noItems = !client_.noItems;
        byteField(cddiff::weaponAlpha, cd.weaponAlpha);

        if ((in_.peek() & 0xf0) == codeClientForce) {
            std::uint32_t force = in_.u8();
            if (force & cdforce::moreBits)
                force |= static_cast<std::uint32_t>(in_.u8()) << 8;
            cd.force ^= force & 0xff07;
        }
        writeClientData(cd);
        client_ = cd;
    }

    void writeClientData(const ClientData& cd)
    {
        std::uint32_t bits = cd.noItems ? 0 : su::items;
        struct {
            std::uint8_t bytes[48];
            std::size_t n = 0;
            void push_back(std::uint8_t b) { bytes[n++] = b; }
        } body;
        auto optional = [&](std::uint8_t value, std::uint8_t normal, std::uint32_t bit, std::uint32_t forced) {
            if (value != normal || (cd.force & forced)) {
                bits |= bit;
                body.push_back(value);
            }
        };
        auto highByte = [&](std::int16_t value, std::uint32_t bit) {
            const int high = value >> 8;
            if (high != 0) {
                bits |= bit;
                body.push_back(static_cast<std::uint8_t>(high));
            }
        };
        optional(cd.viewHeight, 22, su::viewHeight, cdforce::viewHeight);
        optional(cd.idealPitch, 0, su::idealPitch, cdforce::idealPitch);
        for (int k = 0; k < 3; ++k) {
            static constexpr std::uint32_t punchBit[3] = {su::punch0, su::punch1, su::punch2};
            static constexpr std::uint32_t velocityBit[3] = {su::velocity0, su::velocity1, su::velocity2};
            static constexpr std::uint32_t punchForce[3] = {cdforce::punch0, cdforce::punch1, cdforce::punch2};
            static constexpr std::uint32_t velocityForce[3] = {cdforce::velocity0, cdforce::velocity1,
                                                               cdforce::velocity2};
            optional(cd.punch[k], 0, punchBit[k], punchForce[k]);
            optional(cd.velocity[k], 0, velocityBit[k], velocityForce[k]);
        }
        for (int i = 0; i < 4; ++i)
            body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(cd.items) >> (8 * i)));
        if (cd.onGround)
            bits |= su::onGround;
        if (cd.inWater)
            bits |= su::inWater;
        optional(static_cast<std::uint8_t>(cd.weaponFrame), 0, su::weaponFrame, cdforce::weaponFrame);
        optional(static_cast<std::uint8_t>(cd.armor), 0, su::armor, cdforce::armor);
        optional(static_cast<std::uint8_t>(cd.weaponModel), 0, su::weapon, cdforce::weapon);
        body.push_back(static_cast<std::uint8_t>(cd.health));
        body.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(cd.health) >> 8));
        for (std::int16_t v : {cd.ammo, cd.shells, cd.nails, cd.rockets, cd.cells})
            body.push_back(static_cast<std::uint8_t>(v));
        body.push_back(cd.weapon);
        highByte(cd.weaponModel, su::weapon2);
        highByte(cd.armor, su::armor2);
        highByte(cd.ammo, su::ammo2);
        highByte(cd.shells, su::shells2);
        highByte(cd.nails, su::nails2);
        highByte(cd.rockets, su::rockets2);
        highByte(cd.cells, su::cells2);
        highByte(cd.weaponFrame, su::weaponFrame2);
        if (cd.weaponAlpha != client_.weaponAlpha) {
            bits |= su::weaponAlpha;
            body.push_back(cd.weaponAlpha);
        }
        if (bits & 0xff000000u)
            bits |= su::extend2;
        if (bits & 0xffff0000u)
            bits |= su::extend1;
        out_.u8(svcClientData);
        out_.u16(bits & 0xffff);
        if (bits & su::extend1)
            out_.u8(static_cast<std::uint8_t>(bits >> 16));
        if (bits & su::extend2)
            out_.u8(static_cast<std::uint8_t>(bits >> 24));
        out_.bytes(std::span<const std::uint8_t>(body.bytes, body.n));
    }

    void decodeBaseline()
    {
        std::uint8_t code = in_.u8();
        std::uint32_t flags;
        std::uint8_t bits = 0;
        int index;
        if (code == svcSpawnBaseline2) {
            index = in_.i16();
            EntityTable::check(index);
            flags = in_.u8();
            if (flags & sbenc::moreBits)
                flags |= static_cast<std::uint32_t>(in_.u8()) << 8;
            if (flags & sbenc::largeModel)
                bits |= sb::largeModel;
            if (flags & sbenc::largeFrame)
                bits |= sb::largeFrame;
            if (flags & sbenc::alpha)
                bits |= sb::alpha;
        } else {
            // The old message numbers entities as steps from the last baseline.
            const auto word = static_cast<std::uint16_t>(in_.i16());
            baselineCursor_ = (baselineCursor_ + (word & (kOldMaxEntities - 1))) % kOldMaxEntities;
            index = baselineCursor_;
            flags = word >> 8;
        }
        Entity e;
        e.model = (bits & sb::largeModel) ? in_.i16() : in_.u8();
        if (flags & sbenc::frame)
            e.frame = (bits & sb::largeFrame) ? in_.i16() : in_.u8();
        if (flags & sbenc::colormap)
            e.colormap = in_.u8();
        if (flags & sbenc::skin)
            e.skin = in_.u8();
        if (flags & sbenc::origin)
            for (auto& o : e.origin)
                o = in_.i16();
        if (flags & sbenc::angle1)
            e.angle[1] = in_.u8();
        if (flags & sbenc::angle0And2) {
            e.angle[0] = in_.u8();
            e.angle[2] = in_.u8();
        }
        if (bits & sb::alpha)
            e.transparency = in_.u8();
        if (flags & sbenc::largeEntity)
            code = svcSpawnBaseline;  // the second form only carried a large number

        out_.u8(code);
        out_.u16(static_cast<std::uint32_t>(index));
        if (code == svcSpawnBaseline2)
            out_.u8(bits);
        if (bits & sb::largeModel)
            out_.u16(static_cast<std::uint16_t>(e.model));
        else
            out_.u8(static_cast<std::uint8_t>(e.model));
        if (bits & sb::largeFrame)
            out_.u16(static_cast<std::uint16_t>(e.frame));
        else
            out_.u8(static_cast<std::uint8_t>(e.frame));
        out_.u8(e.colormap);
        out_.u8(e.skin);
        for (int k = 0; k < 3; ++k) {
            out_.u16(static_cast<std::uint32_t>(e.origin[k]));
            out_.u8(e.angle[k]);
        }
        if (bits & sb::alpha)
            out_.u8(e.transparency);
        entities_.setBase(index, e);
        baselineChanged_ = true;
    }

    // An entity update kept as the game sent it.
    void copyEntityUpdate()
    {
        std::uint32_t bits = in_.peek() & 0x7f;
        std::size_t len = 1;
        if (bits & ue::moreBits) {
            bits |= static_cast<std::uint32_t>(in_.peek(len++)) << 8;
            if (protocol_ == kProtocolNetQuake && (bits & ue::extend1))
                throw Broken("entity update with an unsupported extension");
        }
        if (protocol_ != kProtocolNetQuake && (bits & ue::extend1))
            bits |= static_cast<std::uint32_t>(in_.peek(len++)) << 16;
        if (bits & ue::extend2)
            throw Broken("entity update with an unsupported extension");
        for (std::uint32_t bit : {ue::longEntity, ue::model, ue::frame, ue::colormap, ue::skin, ue::effects, ue::angle0,
                                  ue::angle1, ue::angle2, ue::alpha, ue::scale, ue::frame2, ue::model2, ue::lerpFinish})
            if (bits & bit)
                ++len;
        for (std::uint32_t bit : {ue::origin0, ue::origin1, ue::origin2})
            if (bits & bit)
                len += 2;
        copy(len + 1);
    }

    void decodeEntities()
    {
        in_.skip(1);
        // Entities that come into view or change again after a quiet frame.
        int cursor = 0;
        int offset = 0;
        for (std::uint8_t b = in_.u8(); b != 0; b = in_.u8()) {
            if (b == 0xff) {
                offset += 0xfe;
                if (offset >= kMaxEntities)
                    throw Broken("entity number out of range");
                continue;
            }
            const int entity = offset + b;
            EntityTable::check(entity);
            entities_.current(entity).active = true;
            entities_.linkFrom(cursor, entity);
        }

        for (int prev = 0, i = entities_.next(0); i < kMaxEntities; i = entities_.next(i)) {
            Entity& cur = entities_.current(i);
            for (int k = 0; k < 3; ++k)
                cur.origin[k] = wrapAdd(cur.origin[k], cur.step[k]);
            if (!cur.active) {
                prev = i;
                continue;
            }
            std::uint32_t mask = in_.u8();
            if (mask == uediff::more) {  // out of view: back to the baseline
                cur = entities_.base(i);
                entities_.previous(i) = entities_.base(i);
                entities_.setNext(prev, entities_.next(i));
                continue;
            }
            prev = i;
            if (mask == 0) {
                cur.active = false;
                continue;
            }
            if (mask & uediff::more)
                mask |= static_cast<std::uint32_t>(in_.u8()) << 8;
            if (mask & uediff::more2)
                mask |= static_cast<std::uint32_t>(in_.u8()) << 16;
            applyEntityDiff(i, mask);
        }

        if (in_.peek() == codeEntityForce) {
            in_.skip(1);
            for (std::uint32_t word; (word = static_cast<std::uint16_t>(in_.i16())) != 0;) {
                if (word & ueforce::moreBits)
                    word |= static_cast<std::uint32_t>(in_.u8()) << 16;
                if (protocol_ != kProtocolNetQuake && (word & ueforce::moreBits2))
                    word |= static_cast<std::uint32_t>(in_.u8()) << 24;
                entities_.current(static_cast<int>(word & 0x3ff)).force ^= word & 0xfffffc00u;
            }
        }
        if (in_.peek() == codeEntityForceWide) {
            in_.skip(1);
            for (std::uint64_t word; (word = static_cast<std::uint16_t>(in_.i16())) != 0;) {
                word |= static_cast<std::uint64_t>(in_.u8()) << 16;
                if (word & (static_cast<std::uint64_t>(ueforce::moreBits) << 8))
                    word |= static_cast<std::uint64_t>(in_.u8()) << 24;
                if (protocol_ != kProtocolNetQuake && (word & (static_cast<std::uint64_t>(ueforce::moreBits2) << 8)))
                    word |= static_cast<std::uint64_t>(in_.u8()) << 32;
                const int entity = static_cast<int>(word & (kMaxEntities - 1));
                entities_.current(entity).force ^=
                    static_cast<std::uint32_t>((word & ~static_cast<std::uint64_t>(kMaxEntities - 1)) >> 8);
            }
        }

        for (int i = entities_.next(0); i < kMaxEntities; i = entities_.next(i)) {
            writeEntityUpdate(i);
            entities_.previous(i) = entities_.current(i);
        }
    }

    void applyEntityDiff(int i, std::uint32_t mask)
    {
        Entity n = entities_.current(i);
        const Entity& o = entities_.previous(i);
        static constexpr std::uint32_t stepBit[3] = {uediff::origin0, uediff::origin1, uediff::origin2};
        static constexpr std::uint32_t fullBit[3] = {uediff::origin0Full, uediff::origin1Full, uediff::origin2Full};
        for (int k = 2; k >= 0; --k) {
            if (mask & stepBit[k]) {
                n.step[k] = stepBy(in_.u8(), o.step[k]);
                n.origin[k] = wrapAdd(o.origin[k], n.step[k]);
            }
            if (mask & fullBit[k]) {
                n.origin[k] = in_.i16();
                n.step[k] = wrapSub(n.origin[k], o.origin[k]);
            }
        }
        static constexpr std::uint32_t angleBit[3] = {uediff::angle0, uediff::angle1, uediff::angle2};
        for (int k = 0; k < 3; ++k)
            if (mask & angleBit[k])
                n.angle[k] = static_cast<std::uint8_t>(stepBy(in_.u8(), o.angle[k]));
        if (mask & uediff::frameStep)
            n.frame = static_cast<std::int16_t>(o.frame + 1);
        if (mask & uediff::frame)
            n.frame = stepWide(in_.u8(), o.frame);
        if (mask & uediff::frame2)
            n.frame = in_.i16();
        if (mask & uediff::effects)
            n.effects = in_.u8();
        if (mask & uediff::model)
            n.model = static_cast<std::int16_t>((n.model & 0xff00) | in_.u8());
        if (mask & uediff::model2)
            n.model = static_cast<std::int16_t>((n.model & 0x00ff) | (in_.u8() << 8));
        if (mask & uediff::noLerp)
            n.noLerp = !o.noLerp;
        if (mask & uediff::colormap)
            n.colormap = in_.u8();
        if (mask & uediff::skin)
            n.skin = in_.u8();
        if (protocol_ == kProtocolNetQuake) {
            if (mask & uediff::alpha)
                n.alphaBits = static_cast<std::uint32_t>(in_.i32());
            if (mask & uediff::scale)
                n.fullbright = in_.u8();
        } else {
            if (mask & uediff::alpha)
                n.transparency = in_.u8();
            if (mask & uediff::scale)
                n.scale = in_.u8();
        }
        if (mask & uediff::lerpFinish)
            n.lerpFinish = in_.u8();
        entities_.current(i) = n;
    }

    void writeEntityUpdate(int i)
    {
        const Entity& n = entities_.current(i);
        const Entity& b = entities_.base(i);
        std::uint32_t bits = ue::signal;
        std::uint8_t body[40];
        std::size_t len = 0;
        auto put = [&](std::uint8_t v) { body[len++] = v; };
        if (i > 0xff || (n.force & ueforce::longEntity)) {
            put(static_cast<std::uint8_t>(i));
            put(static_cast<std::uint8_t>(i >> 8));
            bits |= ue::longEntity;
        } else {
            put(static_cast<std::uint8_t>(i));
        }
        auto field = [&](int value, int baseValue, std::uint32_t bit, std::uint32_t forced) {
            if (value != baseValue || (n.force & forced)) {
                put(static_cast<std::uint8_t>(value));
                bits |= bit;
            }
        };
        auto origin = [&](int k, std::uint32_t bit, std::uint32_t forced) {
            if (n.origin[k] != b.origin[k] || (n.force & forced)) {
                put(static_cast<std::uint8_t>(n.origin[k]));
                put(static_cast<std::uint8_t>(static_cast<std::uint32_t>(n.origin[k]) >> 8));
                bits |= bit;
            }
        };
        field(n.model & 0xff, b.model & 0xff, ue::model, ueforce::model);
        field(n.frame & 0xff, b.frame & 0xff, ue::frame, ueforce::frame);
        field(n.colormap, b.colormap, ue::colormap, ueforce::colormap);
        field(n.skin, b.skin, ue::skin, ueforce::skin);
        field(n.effects, b.effects, ue::effects, ueforce::effects);
        origin(0, ue::origin0, ueforce::origin0);
        field(n.angle[0], b.angle[0], ue::angle0, ueforce::angle0);
        origin(1, ue::origin1, ueforce::origin1);
        field(n.angle[1], b.angle[1], ue::angle1, ueforce::angle1);
        origin(2, ue::origin2, ueforce::origin2);
        field(n.angle[2], b.angle[2], ue::angle2, ueforce::angle2);
        if (protocol_ == kProtocolNetQuake && (n.force & ueforce::transparency)) {
            // An extension's transparency block: a kind (1, or 2 with a glow value),
            // the transparency, and for kind 2 the glow, all as floats.
            const float kind = n.fullbright ? 2.0f : 1.0f;
            auto putFloat = [&](std::uint32_t v) {
                for (int s = 0; s < 32; s += 8)
                    put(static_cast<std::uint8_t>(v >> s));
            };
            putFloat(std::bit_cast<std::uint32_t>(kind));
            putFloat(n.alphaBits);
            if (n.fullbright)
                putFloat(std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int8_t>(n.fullbright - 1))));
            bits |= ue::extend1;
        }
        if (protocol_ != kProtocolNetQuake)
            field(n.transparency, b.transparency, ue::alpha, ueforce::alpha);
        field(n.scale, b.scale, ue::scale, ueforce::scale);
        auto high = [&](int value, int baseValue, std::uint32_t bit, std::uint32_t forced) {
            if ((value != baseValue && value != 0) || (n.force & forced)) {
                put(static_cast<std::uint8_t>(value));
                bits |= bit;
            }
        };
        high(n.frame >> 8, b.frame >> 8, ue::frame2, ueforce::frame2);
        high(n.model >> 8, b.model >> 8, ue::model2, ueforce::model2);
        field(n.lerpFinish, b.lerpFinish, ue::lerpFinish, ueforce::lerpFinish);
        if (n.noLerp)
            bits |= ue::noLerp;
        if (bits & 0xffff00u)
            bits |= ue::moreBits;
        if (bits & 0xff0000u)
            bits |= ue::extend1;
        out_.u8(static_cast<std::uint8_t>(bits));
        if (bits & ue::moreBits)
            out_.u8(static_cast<std::uint8_t>(bits >> 8));
        if (bits & 0xff0000u)
            out_.u8(static_cast<std::uint8_t>(bits >> 16));
        out_.bytes(std::span<const std::uint8_t>(body, len));
    }

    Cursor in_{std::span<const std::uint8_t>()};
    Output out_;
    bool cdLineDone_ = false;
    EntityTable entities_;
    ClientData client_;
    std::uint32_t camera_[3] = {0, 0, 0};
    std::uint32_t gameTime_ = 0;
    std::uint32_t protocol_ = kProtocolNetQuake;
    int baselineCursor_ = 0;
    bool baselineChanged_ = false;
};

DecodeResult decodeDemo(std::span<const std::uint8_t> encoded, std::size_t maxSize)
{
    DecodeResult result;
    try {
        // Room for a typical demo up front; it grows past that only for odd ones.
        result.demo.reserve(std::min<std::size_t>(maxSize, encoded.size() * 4 + 4096));
        Decoder decoder(result.demo, maxSize);
        decoder.setInput(encoded, 0);
        decoder.run();
        result.ok = true;
    } catch (const Broken& e) {
        result.error = std::string("broken demo encoding: ") + e.what();
    } catch (const std::bad_alloc&) {
        result.error = "broken demo encoding: out of memory";
    }
    return result;
}

}  // namespace dz::demo

namespace dz::demo {

BlockDecoder::BlockDecoder() : decoder_(std::make_unique<Decoder>(out_, kMaxBlock + 16)) {}

BlockDecoder::~BlockDecoder() = default;

std::span<const std::uint8_t> BlockDecoder::decode(std::span<const std::uint8_t> encoded)
{
    out_.clear();
    decoder_->decodeOneBlock(encoded);
    return out_;
}

StreamDecoder::StreamDecoder(std::uint64_t maxSize) : maxSize_(maxSize)
{
    decoder_ = std::make_unique<Decoder>(out_, static_cast<std::size_t>(std::min<std::uint64_t>(maxSize, SIZE_MAX)));
}

StreamDecoder::~StreamDecoder() = default;

bool StreamDecoder::fail(std::string message)
{
    if (error_.empty())
        error_ = "broken demo encoding: " + std::move(message);
    return false;
}

bool StreamDecoder::run(bool final, const Sink& sink)
{
    try {
        // Each item lies whole in the window: unless the encoding has ended, an item
        // is decoded only with kWindow bytes ahead of it, and none is longer.
        while (pending_ < buffer_.size() && (final || buffer_.size() - pending_ >= kWindow)) {
            decoder_->setInput(buffer_, pending_);
            decoder_->step();
            pending_ = decoder_->pos();
            if (!out_.empty()) {
                produced_ += out_.size();
                if (!sink(out_))
                    return fail("the output could not be written");
                out_.clear();
                decoder_->output().setLimit(static_cast<std::size_t>(
                    std::min<std::uint64_t>(maxSize_ - std::min(maxSize_, produced_), SIZE_MAX)));
            }
        }
    } catch (const Broken& e) {
        return fail(e.what());
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    if (pending_ > kWindow) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(pending_));
        pending_ = 0;
    }
    return true;
}

bool StreamDecoder::feed(std::span<const std::uint8_t> encoded, const Sink& sink)
{
    if (!error_.empty())
        return false;
    buffer_.insert(buffer_.end(), encoded.begin(), encoded.end());
    return run(false, sink);
}

bool StreamDecoder::finish(const Sink& sink)
{
    if (!error_.empty())
        return false;
    if (buffer_.empty() && produced_ == 0)
        return fail("the demo's CD line is missing");
    return run(true, sink);
}

}  // namespace dz::demo
