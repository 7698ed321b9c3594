#include "browser/cli/join_args.h"

#include <algorithm>

#include "browser/cli/output.h"
#include "browser/model/game_kind.h"

namespace pellix::cli {

std::optional<int> parseGameKind(const std::string& text)
{
    if (text == "quake")
        return kQuake;
    if (text == "quakeworld" || text == "qw")
        return kQuakeWorld;
    if (text == "hexen2" || text == "h2")
        return kHexen2;
    if (text == "quake2" || text == "q2")
        return kQuake2;
    return std::nullopt;
}

std::optional<int> parseBoundedNumber(const std::string& text, int low, int high)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high)
        return std::nullopt;
    return v;
}

std::string resolveHostPort(const std::string& text, std::uint16_t defaultPort, platform::Ipv4Endpoint& ep)
{
    const std::string shown = terminalText(text);
    if (text.starts_with('[') || std::count(text.begin(), text.end(), ':') > 1)
        return "'" + shown + "': IPv6 addresses are not supported";
    std::string host = text;
    ep.port = defaultPort;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        auto port = parseBoundedNumber(text.substr(colon + 1), 1, 65535);
        if (!port)
            return "bad port in '" + shown + "'";
        ep.port = std::uint16_t(*port);
    }
    if (host.empty())
        return "no host in '" + shown + "'";
    if (!platform::resolveIpv4(host, ep.address))
        return "cannot resolve '" + terminalText(host) + "'";
    return {};
}

}  // namespace pellix::cli
