#include "browser/doc/refresh_worker.h"

#include "browser/model/cq_server.h"
#include "browser/doc/filters.h"
#include "browser/net/game_query.h"
#include "browser/doc/refresh_events.h"
#include "browser/doc/refresh_scheduler.h"
#include "browser/doc/tree_item.h"

namespace pellix {

void RefreshWorker::start(const AgentCheckFactory& agentFactory)
{
    if (running_)
        return;
    running_ = true;
    {
        std::lock_guard guard(scheduler_.queueLock_);
        stopEvent_ = false;
    }
    engine_.open();
    engine_.resetStop();
    agent_ = agentFactory ? agentFactory(engine_) : nullptr;
    thread_ = std::thread([this] { run(); });
}

void RefreshWorker::beginStop()
{
    if (!running_)
        return;
    engine_.stop();
    running_ = false;
    scheduler_.signalStop(*this);
}

void RefreshWorker::finishStop()
{
    if (thread_.joinable())
        thread_.join();
    agent_.reset();
}

void RefreshWorker::run()
{
    TreeItem* item = nullptr;
    while (scheduler_.waitForRequest(*this, item)) {
        if (!item)
            continue;
        serve(*item);
        ++scheduler_.pendingCompletions;
        scheduler_.events_.postRequestDone(*item, 1);
        std::this_thread::yield();
    }
}

void RefreshWorker::serve(TreeItem& item)
{
    // A group node is queued after its servers only to mark the end of its refresh.
    if (item.itemKind != kItemServer || !item.server)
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
    const int flags = item.requestFlags;
    if (flags & kRequestAgentCheck) {
        scheduler_.setStatus(label + ": Checking for Tolvane Agent...");
        if (agent_)
            agent_->checkServer(server);
    }
    if ((flags & kRequestServerInfo) || flags == 0) {
        scheduler_.setStatus(label + ": Getting server info...");
        const int result = queryServer(engine_, server, true, true);
        if (result != 0) {
            applyFilters(item, scheduler_.filterSettings());
            scheduler_.setStatus({});
            server.queried = true;
        } else if (!engine_.stopped()) {
            // The stop signal, not the open socket: a restarted worker whose engine
            // could not be opened is still in service, and its queries fail.
            scheduler_.setStatus({});
            server.markNoResponse();
            applyFilters(item, scheduler_.filterSettings());
            server.refreshPending = false;
            server.queried = true;
        } else {
            // Cut short by a stop: the server keeps what it had.
            server.refreshPending = false;
        }
    } else {
        applyFilters(item, scheduler_.filterSettings());
        server.queried = true;
    }
}

}  // namespace pellix
