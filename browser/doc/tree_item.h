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

enum ItemKind : std::int32_t {
    kItemRoot = 0,  // "All Servers"
    kItemGroup = 1,
    kItemServer = 2,
    kItemPlayer = 3,
};

// Bits of a server request; 0 means server information only.
enum RequestFlag : std::int32_t {
    kRequestServerInfo = 1,
    kRequestAgentCheck = 8,
};

struct TreeItem {
    std::int32_t itemKind = kItemRoot;
    // Written on the interface thread before the item is queued, read by a worker.
    std::atomic<std::int32_t> requestFlags{0};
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
