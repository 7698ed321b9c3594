#pragma once
// pellix-cli query: the hosts are asked by up to N refresh workers at once, each with an
// engine of its own, as a refresh asks the servers of a document.
#include <vector>

namespace pellix {
class CQServer;
}

namespace pellix::cli {

struct HostResult {
    bool cutShort = false;  // the query's time budget ended it before all its steps
};

// Queries every server (rules and players too) with min(threads, servers) workers whose
// engines use attempts and waitMs (a single server is asked on the calling thread, as a
// worker would); returns when all are done, one result per server in the same order. A
// server that did not answer is marked "No Response" as a refresh does.
std::vector<HostResult> queryServers(const std::vector<CQServer*>& servers, int threads, int attempts, int waitMs);

}  // namespace pellix::cli
