#include "browser/net/control_protocol.h"

#include <cstdio>

#include "platform/byte_stream.h"
#include "platform/udp.h"

namespace pellix {

namespace {

using platform::ByteReader;
using platform::ByteWriter;

// Builds header + body, then writes the total length into the header.
std::vector<std::uint8_t> finish(ByteWriter& w)
{
    const std::size_t size = w.size();
    w.seek(2);
    w.u16be(std::uint16_t(size));
    return platform::byteVector(w.bytes());
}

ByteWriter startControl(std::uint8_t code)
{
    ByteWriter w;
    w.u8(0x80);
    w.u8(0x00);
    w.u16be(0);
    w.u8(code);
    return w;
}

// Reads the 4-byte header; false unless it is a control datagram.
bool readHeader(ByteReader& r, std::uint16_t& declaredLength)
{
    std::uint8_t flag = r.u8();
    std::uint8_t zero = r.u8();
    declaredLength = r.u16be();
    return r.ok() && flag == 0x80 && zero == 0x00;
}

}  // namespace

std::vector<std::uint8_t> buildServerInfoRequest(std::string_view gameName, std::uint8_t version)
{
    ByteWriter w = startControl(kCcReqServerInfo);
    w.cstring(gameName);
    w.u8(version);
    return finish(w);
}

std::vector<std::uint8_t> buildRuleRequest(std::string_view previousName)
{
    ByteWriter w = startControl(kCcReqRuleInfo);
    // Rule names come from the server; one that cannot fit a datagram is cut.
    w.bytes(previousName.substr(0, 1024));
    return finish(w);
}

std::vector<std::uint8_t> buildPlayerRequest(std::uint8_t index)
{
    ByteWriter w = startControl(kCcReqPlayerInfo);
    w.u8(index);
    return finish(w);
}

int controlReplyCode(Bytes reply) { return reply.size() >= 5 ? reply[4] : -1; }

std::string cutBeforeLastColon(std::string_view text)
{
    auto colon = text.rfind(':');
    return std::string(colon == std::string_view::npos ? text : text.substr(0, colon));
}

ServerInfoReply decodeServerInfoReply(Bytes reply)
{
    ServerInfoReply out;
    ByteReader r(reply);
    std::uint16_t declared;
    if (!readHeader(r, declared) || r.u8() != kCcRepServerInfo)
        return out;
    out.addressText = cutBeforeLastColon(r.cstring());
    out.hostName = r.cstring();
    out.map = r.cstring();
    out.players = r.u8();
    out.maxPlayers = r.u8();
    out.protocolVersion = r.u8();
    out.ok = r.ok();
    return out;
}

RuleReply decodeRuleReply(Bytes reply)
{
    RuleReply out;
    ByteReader r(reply);
    std::uint16_t declared;
    if (!readHeader(r, declared) || r.u8() != kCcRepRuleInfo)
        return out;
    out.ok = true;
    // The end of the rules is a reply with nothing after its code.
    if (declared == 5 || r.atEnd()) {
        out.end = true;
        return out;
    }
    out.name = r.cstring();
    out.value = r.cstring();
    return out;
}

PlayerReply decodePlayerReply(Bytes reply)
{
    PlayerReply out;
    ByteReader r(reply);
    std::uint16_t declared;
    if (!readHeader(r, declared) || r.u8() != kCcRepPlayerInfo)
        return out;
    out.index = r.u8();
    out.name = r.cstring();
    std::int32_t colors = r.i32();
    out.frags = r.i32();
    out.connectTime = r.i32();
    if (!r.ok())
        return out;
    // Colours are 0..15 each; a server sending more bits gets them masked off.
    out.topColor = (colors >> 4) & 15;
    out.bottomColor = colors & 15;
    std::string cut = cutBeforeLastColon(r.cstring());
    std::uint32_t ip;
    out.address = platform::parseIpv4(cut, ip) ? platform::formatIpv4(ip, true) : cut;
    out.ok = true;
    return out;
}

}  // namespace pellix
