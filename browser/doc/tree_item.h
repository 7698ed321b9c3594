#pragma once
// The record behind every node of the server tree, which is also the refresh request
// that the workers serve.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace pellix {

class CQServerGroup;
class CQServer;
struct TreeNode;

enum class ItemKind : std::int32_t {
    Root = 0,  // "All Servers"
    Group = 1,
    Server = 2,
    Player = 3,
};

// What a server request asks for; no flag at all means server information only.
enum class RequestFlag : std::int32_t {
    ServerInfo = 1,
    AgentCheck = 8,
};

// A set of RequestFlag values. Only flags combine into it, so a count, a mode or a
// yes/no cannot be passed where a request's flags are expected.
class RequestFlags {
public:
    constexpr RequestFlags() = default;
    constexpr RequestFlags(RequestFlag flag) : bits_(static_cast<std::int32_t>(flag)) {}
    constexpr bool has(RequestFlag flag) const { return (bits_ & static_cast<std::int32_t>(flag)) != 0; }
    constexpr bool none() const { return bits_ == 0; }
    constexpr std::int32_t bits() const { return bits_; }
    constexpr RequestFlags operator|(RequestFlags other) const { return fromBits(bits_ | other.bits_); }
    constexpr bool operator==(const RequestFlags&) const = default;

private:
    static constexpr RequestFlags fromBits(std::int32_t bits)
    {
        RequestFlags flags;
        flags.bits_ = bits;
        return flags;
    }
    std::int32_t bits_ = 0;
};

constexpr RequestFlags operator|(RequestFlag a, RequestFlag b) { return RequestFlags(a) | RequestFlags(b); }

struct TreeItem {
    ItemKind itemKind = ItemKind::Root;
    // Written on the interface thread before the item is queued, read by a worker.
    std::atomic<RequestFlags> requestFlags{};
    CQServerGroup* group = nullptr;
    CQServer* server = nullptr;
    // Players are rewritten by the workers, so a player node names its place in the
    // server's player list as of the last time the nodes were brought in line.
    int player = -1;
    TreeNode* node = nullptr;
    TreeNode* parentNode = nullptr;  // the group's node (for servers and players)
    // The filters' result, written by the worker after each query.
    std::atomic<bool> visible{true};
    std::atomic<bool> deleteWhenHidden{false};
    // A server queued twice can be taken by two workers: they query it one at a time.
    std::mutex serving;
    // Requests queued, being served or with their completion not yet handled. A node is
    // never destroyed while this is above 0. Interface thread only.
    int activeRequests = 0;
};

}  // namespace pellix
