/*
 * Wraps each decoder of outside bytes in an entry that caps the input at 2048 bytes, decodes it,
 * passes the decoded strings through translateQuakeText and then checks a bound on the result. Any
 * broken bound calls abort, so libFuzzer and the replay test both see it as a crash. The entries
 * share no state and can run in any order.
 */
#include "tests/browser/net/reply_entries.h"

#include <cstdlib>
#include <string_view>

#include "browser/net/address_scan.h"
#include "browser/net/control_protocol.h"
#include "browser/net/master_protocol.h"
#include "browser/net/oob_protocol.h"
#include "browser/model/quake_text.h"

namespace pellix::fuzz {

namespace {
// Replies are never longer than the engine stores.
Bytes bytesOf(const std::uint8_t* data, std::size_t size) { return {data, size < 2048 ? size : 2048}; }

// Touches every text so that the sanitizers see any bad byte.
void use(const std::string& text)
{
    // Reading the translation touches every byte, and comparing lengths also requires that
    // translation keeps the text's length.
    if (translateQuakeText(text).size() != text.size())
        std::abort();
}
}  // namespace

void serverInfo(const std::uint8_t* data, std::size_t size)
{
    auto r = decodeServerInfoReply(bytesOf(data, size));
    use(r.hostName), use(r.map), use(r.addressText);
    // The decoded player count must lie in 0 to 255.
    if (r.players < 0 || r.players > 255)
        std::abort();
}

void ruleReply(const std::uint8_t* data, std::size_t size)
{
    auto r = decodeRuleReply(bytesOf(data, size));
    use(r.name), use(r.value);
    // A reply marked as the end of the rules must carry no rule name.
    if (r.end && !r.name.empty())
        std::abort();
}

void playerReply(const std::uint8_t* data, std::size_t size)
{
    auto r = decodePlayerReply(bytesOf(data, size));
    use(r.name), use(r.address);
    // Colours are checked only when the decode succeeded, and each must lie in 0 to 15.
    if (r.ok && (r.topColor < 0 || r.topColor > 15 || r.bottomColor < 0 || r.bottomColor > 15))
        std::abort();
}

void quakeWorldStatus(const std::uint8_t* data, std::size_t size)
{
    auto r = decodeQuakeWorldStatus(bytesOf(data, size));
    for (const auto& [k, v] : r.rules)
        use(k), use(v);
    for (const auto& p : r.players)
        use(p.name), use(p.skin);
    if (r.players.size() > kMaxStatusPlayers)
        std::abort();
}

void quake2Status(const std::uint8_t* data, std::size_t size)
{
    auto r = decodeQuake2Status(bytesOf(data, size));
    for (const auto& [k, v] : r.rules)
        use(k), use(v);
    for (const auto& p : r.players)
        use(p.name);
}

void quake2Info(const std::uint8_t* data, std::size_t size)
{
    if (auto map = decodeQuake2InfoMap(bytesOf(data, size)))
        use(*map);
}

void masterReply(const std::uint8_t* data, std::size_t size)
{
    auto r = decodeMasterReply(bytesOf(data, size));
    // The 6 added on both sides cancels, so this aborts when servers times 6 exceeds the input
    // size. For example, 13 bytes allow at most 2 servers.
    if (r.servers.size() * 6 + 6 > size + 6)
        std::abort();
    use(r.errorText);
}

void addressScan(const std::uint8_t* data, std::size_t size)
{
    std::size_t found = 0;
    scanAddressText(std::string_view(reinterpret_cast<const char*>(data), size), 26000,
                    [&](const platform::Ipv4Endpoint&) { ++found; });
    // Every reported endpoint needs at least one input byte. 26000 is the port given to addresses
    // written without one.
    if (found > size)
        std::abort();
}

}  // namespace pellix::fuzz
