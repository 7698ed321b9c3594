#include "browser/net/master_protocol.h"

#include "platform/byte_stream.h"

namespace pellix {

std::vector<std::uint8_t> masterRequest() { return {0x63, 0x0A, 0x00}; }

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
    platform::ByteReader r(reply.subspan(6));
    while (r.remaining() >= 6) {
        platform::Ipv4Endpoint ep;
        ep.address = r.raw32();
        ep.port = r.u16be();
        out.servers.push_back(ep);
    }
    return out;
}

}  // namespace pellix
