/*
 * Implements the refresh queue and its fixed set of worker slots. The interface thread queues tree
 * items, and each worker blocks in waitForRequest until the semaphore count or its own slot's stop
 * flag lets it go. The semaphore counts queued posts, not queue entries, so takeQueued zeroes it
 * along with the queue. Each served item is counted in pendingCompletions and posted back as a
 * request-done event, and status text reaches the interface the same way, as a status-changed
 * event.
 */
#include "browser/doc/refresh_scheduler.h"

#include <algorithm>

#include "browser/doc/refresh_events.h"
#include "browser/doc/tree_item.h"

namespace pellix {

RefreshScheduler::RefreshScheduler(RefreshEventQueue& events) : events_(events)
{
    // Every slot gets its worker object here, and workers_ is not reassigned afterwards, so
    // setWorkerCount only starts or stops workers and never finds a null slot.
    for (int slot = 0; slot < kMaxRefreshWorkers; ++slot)
        workers_[slot] = std::make_unique<RefreshWorker>(*this, slot);
}

// Stops and joins every running worker in the destructor body, before any member they wait on
// (queue, locks, condition variable) is destroyed.
RefreshScheduler::~RefreshScheduler() { setWorkerCount(0); }

void RefreshScheduler::setAgentCheckFactory(AgentCheckFactory factory) { agentFactory_ = std::move(factory); }

void RefreshScheduler::setFilterSettings(const FilterSettings& settings)
{
    std::lock_guard guard(filterLock_);
    filters_ = settings;
}

FilterSettings RefreshScheduler::filterSettings() const
{
    std::lock_guard guard(filterLock_);
    return filters_;
}

void RefreshScheduler::setEngineSettings(int attempts, int waitMs)
{
    engineAttempts_ = attempts;
    engineWaitMs_ = waitMs;
    for (auto& worker : workers_) {
        worker->engine().setAttempts(attempts);
        worker->engine().setWait(waitMs);
    }
}

void RefreshScheduler::setWorkerCount(int n)
{
    // For example, 25 becomes 20 and -1 becomes 0, which stops every worker.
    n = std::clamp(n, 0, kMaxRefreshWorkers);
    for (int i = 0; i < n; ++i)
        if (!workers_[i]->running())
            workers_[i]->start(agentFactory_, workerPriorityDrop_);
    // Every engine first, so that no stopping worker waits on a query of another one.
    for (int i = n; i < kMaxRefreshWorkers; ++i)
        workers_[i]->beginStop();
    // Joins only after every stop flag is set. beginStop returns at once on a worker that is not
    // running, so repeating the current count does no work here.
    for (int i = n; i < kMaxRefreshWorkers; ++i)
        workers_[i]->finishStop();
    workerCount_ = n;
}

bool RefreshScheduler::workerRunning(int slot) const
{
    return slot >= 0 && slot < kMaxRefreshWorkers && workers_[slot]->running();
}

UdpEngine& RefreshScheduler::workerEngine(int slot) { return workers_.at(slot)->engine(); }

void RefreshScheduler::queueRequest(TreeItem& item)
{
    {
        std::lock_guard guard(queueLock_);
        queue_.push_back(&item);
        // queuedTotal_ counts requests queued since the queue last drained and is the base that
        // progress() measures against.
        ++semaphore_;
        ++queuedTotal_;
    }
    // Notified after the lock is released, so the woken worker does not block on it at once.
    requestReady_.notify_one();
}

std::vector<TreeItem*> RefreshScheduler::takeQueued()
{
    std::lock_guard guard(queueLock_);
    std::vector<TreeItem*> taken(queue_.begin(), queue_.end());
    queue_.clear();
    // The counts of the removed requests go with them, so that restarted workers do not
    // wake for requests that are no longer there.
    semaphore_ = 0;
    return taken;
}

std::size_t RefreshScheduler::queuedCount() const
{
    std::lock_guard guard(queueLock_);
    return queue_.size();
}

std::optional<int> RefreshScheduler::progress()
{
    if (!progressEnabled_)
        return std::nullopt;
    std::lock_guard guard(queueLock_);
    const auto queued = static_cast<long long>(queue_.size());
    if (queued == 0)
        queuedTotal_ = 0;
    if (queuedTotal_ == 0)
        return 0;
    // For example, 8 queued in this batch with 2 still waiting gives (8 - 2) * 100 / 8 = 75. An
    // empty queue first resets the total, so the next batch starts again from 0.
    return static_cast<int>((queuedTotal_ - queued) * 100 / queuedTotal_);
}

void RefreshScheduler::setStatus(std::string text)
{
    {
        std::lock_guard guard(statusLock_);
        statusLine_ = text.empty() ? kReadyStatus : std::move(text);
    }
    events_.postStatusChanged();
}

std::string RefreshScheduler::status() const
{
    std::lock_guard guard(statusLock_);
    return statusLine_;
}

void RefreshScheduler::armWorker(int slot)
{
    std::lock_guard guard(queueLock_);
    // start calls this before creating the thread, so a flag left set by an earlier stop cannot
    // end the new thread at once.
    stopSignals_.at(slot) = false;
}

void RefreshScheduler::stopWorker(int slot)
{
    {
        std::lock_guard guard(queueLock_);
        stopSignals_.at(slot) = true;
    }
    // notify_all because all slots share one condition variable. With notify_one, a different
    // worker could wake, find its own flag clear and wait again, leaving the stopped one asleep.
    requestReady_.notify_all();
}

bool RefreshScheduler::waitForRequest(int slot, TreeItem*& item)
{
    item = nullptr;
    std::unique_lock guard(queueLock_);
    bool& stopped = stopSignals_.at(slot);
    ++idleWorkers;
    requestReady_.wait(guard, [&] { return semaphore_ > 0 || stopped; });
    --idleWorkers;
    // The stop flag wins over waiting requests: the worker leaves without taking the semaphore
    // count, so another worker can still serve that request.
    if (stopped)
        return false;
    --semaphore_;
    if (!queue_.empty()) {
        item = queue_.front();
        queue_.pop_front();
    }
    return true;
}

void RefreshScheduler::requestServed(TreeItem& item)
{
    // Counted before posting, so any completion the interface can take is already in the count.
    ++pendingCompletions;
    events_.postRequestDone(item, true);
}

}  // namespace pellix
