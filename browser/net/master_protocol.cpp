#include "browser/net/master_protocol.h"

#include "browser/model/game_kind.h"
#include "platform/byte_stream.h"

namespace pellix {

namespace {

constexpr std::string_view kOob = "\xFF\xFF\xFF\xFF";

bool startsWith(Bytes reply, std::string_view prefix)
{
    if (reply.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (reply[i] != static_cast<std::uint8_t>(prefix[i]))
            return false;
    return true;
}

// What a master sent instead of a list: its text after the out-of-band header (or from
// `from` on), up to a zero byte.
std::string otherText(Bytes reply, std::size_t from)
{
    if (startsWith(reply, kOob) && from < 4)
        from = 4;
    platform::ByteReader r(reply);
    r.skip(from);
    return std::string(r.cstring());
}

void readRecords(Bytes records, MasterReply& out)
{
    platform::ByteReader r(records);
    while (r.remaining() >= 6) {
        platform::Ipv4Endpoint ep;
        ep.address = r.raw32();
        ep.port = r.u16be();
        out.servers.push_back(ep);
    }
}

}  // namespace

MasterKind masterKindOf(int gameKind)
{
    switch (gameKind) {
    case kQuake:
        return MasterKind::Getservers;
    case kQuake2:
        return MasterKind::Quake2;
    default:
        return MasterKind::QuakeWorld;
    }
}

const char* masterKindName(MasterKind kind)
{
    switch (kind) {
    case MasterKind::Quake2:
        return "Quake II";
    case MasterKind::Getservers:
        return "getservers";
    default:
        return "QuakeWorld";
    }
}

std::vector<std::uint8_t> masterRequest() { return {0x63, 0x0A, 0x00}; }

std::vector<std::uint8_t> masterRequest(MasterKind kind, std::string_view game, int protocol)
{
    switch (kind) {
    case MasterKind::Quake2:
        return {'q', 'u', 'e', 'r', 'y', '\n', 0};
    case MasterKind::Getservers: {
        std::string text =
            std::string(kOob) + "getservers " + std::string(game) + ' ' + std::to_string(protocol) + " empty full";
        return {text.begin(), text.end()};
    }
    default:
        return masterRequest();
    }
}

MasterReply decodeMasterReply(Bytes reply)
{
    static constexpr std::uint8_t kHeader[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0x64, 0x0A};
    MasterReply out;
    bool headerOk = reply.size() >= 6;
    for (std::size_t i = 0; headerOk && i < 6; ++i)
        headerOk = reply[i] == kHeader[i];
    if (!headerOk) {
        // Whatever the master said instead, read as text (up to a zero byte).
        platform::ByteReader r(reply);
        r.skip(6);
        out.errorText = r.cstring();
        return out;
    }
    out.ok = true;
    readRecords(reply.subspan(6), out);
    return out;
}

MasterReply decodeMasterReply(MasterKind kind, Bytes reply)
{
    MasterReply out;
    switch (kind) {
    case MasterKind::QuakeWorld:
        return decodeMasterReply(reply);
    case MasterKind::Quake2: {
        static constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFFservers ";
        if (!startsWith(reply, kHeader)) {
            out.errorText = otherText(reply, 0);
            return out;
        }
        out.ok = true;
        readRecords(reply.subspan(kHeader.size()), out);
        return out;
    }
    case MasterKind::Getservers: {
        static constexpr std::string_view kHeader = "\xFF\xFF\xFF\xFFgetserversResponse";
        if (!startsWith(reply, kHeader)) {
            out.errorText = otherText(reply, 0);
            return out;
        }
        out.ok = true;
        Bytes rest = reply.subspan(kHeader.size());
        while (rest.size() >= 1 && rest[0] == '\\') {
            if (startsWith(rest, "\\EOT"))
                break;
            if (rest.size() < 7)
                break;
            readRecords(rest.subspan(1, 6), out);
            rest = rest.subspan(7);
        }
        return out;
    }
    }
    return out;
}

}  // namespace pellix
