#include "browser/doc/refresh_worker.h"

#include "browser/model/cq_server.h"
#include "browser/doc/filters.h"
#include "browser/net/game_query.h"
#include "browser/doc/tree_item.h"
#include "platform/thread_priority.h"

namespace pellix {

void RefreshWorker::start(const AgentCheckFactory& agentFactory, int priorityDrop)
{
    if (running_)
        return;
    running_ = true;
    source_.armWorker(slot_);
    engine_.open();
    engine_.resetStop();
    agent_ = agentFactory ? agentFactory(engine_) : nullptr;
    thread_ = std::thread([this, priorityDrop] { run(priorityDrop); });
}

void RefreshWorker::beginStop()
{
    if (!running_)
        return;
    engine_.stop();
    running_ = false;
    source_.stopWorker(slot_);
}

void RefreshWorker::finishStop()
{
    if (thread_.joinable())
        thread_.join();
    agent_.reset();
}

void RefreshWorker::run(int priorityDrop)
{
    if (priorityDrop > 0)
        platform::lowerCurrentThreadPriority(priorityDrop);
    TreeItem* item = nullptr;
    while (source_.waitForRequest(slot_, item)) {
        if (!item)
            continue;
        serve(*item);
        source_.requestServed(*item);
        std::this_thread::yield();
    }
}

void RefreshWorker::serve(TreeItem& item)
{
    // A group node is queued after its servers only to mark the end of its refresh.
    if (item.itemKind != ItemKind::Server || !item.server)
        return;
    std::lock_guard serving(item.serving);
    refreshServer(item);
    item.server->refreshPending = false;
    item.server->doneEvent.set();
}

void RefreshWorker::refreshServer(TreeItem& item)
{
    CQServer& server = *item.server;
    const std::string label = server.addressLabel(false, true);
    const RequestFlags flags = item.requestFlags;
    if (flags.has(RequestFlag::AgentCheck)) {
        source_.setStatus(label + ": Checking for Tolvane Agent...");
        if (agent_)
            agent_->checkServer(server);
    }
    if (flags.has(RequestFlag::ServerInfo) || flags.none()) {
        source_.setStatus(label + ": Getting server info...");
        const int result = queryServer(engine_, server, true, true);
        if (result != 0) {
            applyFilters(item, source_.filterSettings());
            source_.setStatus({});
            server.queried = true;
        } else if (!engine_.stopped()) {
            // The stop signal, not the open socket: a restarted worker whose engine
            // could not be opened is still in service, and its queries fail.
            source_.setStatus({});
            server.markNoResponse();
            applyFilters(item, source_.filterSettings());
            server.refreshPending = false;
            server.queried = true;
        } else {
            // Cut short by a stop: the server keeps what it had.
            server.refreshPending = false;
        }
    } else {
        applyFilters(item, source_.filterSettings());
        server.queried = true;
    }
}

}  // namespace pellix
