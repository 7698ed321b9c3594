#include "browser/net/web_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "browser/model/cq_server_group.h"
#include "browser/net/address_scan.h"
#include "browser/net/event_sink.h"
#include "platform/http.h"

namespace pellix {

namespace {
constexpr std::size_t kPieceBytes = 1023;

// The body is read in pieces of kPieceBytes; each piece counts up to its first zero byte.
class PieceJoiner {
public:
    void add(const char* data, std::size_t length)
    {
        while (length > 0) {
            std::size_t take = std::min(length, kPieceBytes - used_);
            if (!sawZero_) {
                const char* zero = static_cast<const char*>(std::memchr(data, 0, take));
                std::size_t keep = zero ? std::size_t(zero - data) : take;
                text_.append(data, keep);
                sawZero_ = zero != nullptr;
            }
            used_ += take;
            data += take;
            length -= take;
            if (used_ == kPieceBytes)
                used_ = 0, sawZero_ = false;
        }
    }
    std::string& text() { return text_; }

private:
    std::string text_;
    std::size_t used_ = 0;
    bool sawZero_ = false;
};
}  // namespace

std::string webStatusText(int code)
{
    switch (code) {
    case 10:
        return "Resolving name...";
    case 20:
        return "Connecting to host...";
    case 30:
        return "Sending request...";
    case 31:
        return "Request sent...";
    case 40:
        return "Receiving response...";
    case 41:
        return "Response received...";
    default:
        return {};
    }
}

std::size_t scanAddresses(CQServerGroup& group, std::string_view text, int kind)
{
    // A page may hold a quarter of a million addresses: looking each one up among the
    // group's servers (addAddress) would take quadratic time. The addresses of the kind
    // already present are kept in a hash set instead; what is added, and in which order,
    // is what addAddress without remember would add.
    const auto key = [](std::uint32_t ip, std::uint16_t port) { return (std::uint64_t(ip) << 16) | port; };
    std::unordered_set<std::uint64_t> present;
    for (const auto& server : group.servers)
        if (server->addressKind == kAddressKindIpv4 && server->kind == kind)
            present.insert(key(server->ip(), server->port()));
    std::size_t found = 0;
    scanAddressText(text, defaultQueryPort(kind), [&](const platform::Ipv4Endpoint& ep) {
        ++found;
        if (present.insert(key(ep.address, ep.port)).second)
            group.servers.push_back(std::make_unique<CQServer>(ep.address, ep.port, kind));
    });
    return found;
}

bool readUrl(CQServerGroup& group, const std::string& url, int kind, EventSink* sink)
{
    platform::UrlParts parts;
    if (!platform::parseUrl(url, parts))
        return false;
    std::string scheme = parts.scheme;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http")
        return false;

    auto post = [&](int code) {
        if (sink)
            sink->postRebuildStatus(group, code);
    };
    PieceJoiner body;
    platform::HttpOptions options;
    options.maxBodyBytes = kMaxWebListBytes;
    options.followRedirects = true;
    options.maxRedirects = kMaxWebListRedirects;
    options.redirectSchemes = scheme;  // a list read over http stays on http
    options.stopRequested = [&] { return group.stopEvent.isSet(); };
    options.onBody = [&](const char* data, std::size_t length) {
        body.add(data, length);
        return true;
    };
    options.onProgress = [&](platform::HttpProgress progress) {
        int code = static_cast<int>(progress);
        if (progress == platform::HttpProgress::Complete) {
            if (group.rebuildRunning)
                group.requestDoneEvent.set();
            // The request is done; what follows is reading the body.
            group.requestDoneEvent.reset();
            group.setStatusText("Reading URL...");
            post(0);
            return;
        }
        if (!group.rebuildRunning)
            return;
        group.setStatusText(webStatusText(code));
        post(code);
    };
    platform::HttpResult result = platform::httpGet(url, options);
    if (result.cancelled && group.stopEvent.isSet()) {
        group.rebuildRunning = false;
        group.stopEvent.reset();
        return false;
    }
    auto fail = [&](std::string why) {
        group.setStatusText(std::move(why));
        post(-1);
        return false;
    };
    if (!result.ok)
        return fail(result.error);
    if (result.status < 200 || result.status > 299)
        return fail("The server answered with HTTP status " + std::to_string(result.status) + ".");
    if (scanAddresses(group, body.text(), kind) == 0)
        return fail(kNoAddressesText);
    return true;
}

}  // namespace pellix
