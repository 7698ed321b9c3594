#include "browser/cli/parallel_query.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "browser/doc/refresh_worker.h"
#include "browser/doc/tree_item.h"
#include "browser/model/cq_server.h"
#include "browser/net/game_query.h"

namespace pellix::cli {

namespace {

// Hands the hosts out in order, one at a time, to whichever worker asks first; counts
// them back in. A worker that finds none left waits for its stop.
class HostRequests final : public RefreshRequestSource {
public:
    HostRequests(TreeItem* items, std::size_t count, int slots)
        : items_(items), count_(count), stops_(slots, false), slotOf_(count, -1), results_(count)
    {
    }
    void setWorkers(const std::vector<std::unique_ptr<RefreshWorker>>* workers) { workers_ = workers; }

    void armWorker(int slot) override
    {
        std::lock_guard lock(lock_);
        stops_[slot] = false;
    }
    void stopWorker(int slot) override
    {
        {
            std::lock_guard lock(lock_);
            stops_[slot] = true;
        }
        changed_.notify_all();
    }
    bool waitForRequest(int slot, TreeItem*& item) override
    {
        std::unique_lock lock(lock_);
        if (stops_[slot])
            return false;
        if (next_ < count_) {
            slotOf_[next_] = slot;
            item = &items_[next_++];
            return true;
        }
        changed_.wait(lock, [&] { return stops_[slot]; });
        return false;
    }
    // On the worker's thread, right after its query: its engine still tells whether the
    // query's time ran out.
    void requestServed(TreeItem& item) override
    {
        const auto index = static_cast<std::size_t>(&item - items_);
        std::lock_guard lock(lock_);
        results_[index].cutShort = (*workers_)[slotOf_[index]]->engine().deadlineReached();
        ++served_;
        if (served_ == count_)
            changed_.notify_all();
    }
    void setStatus(std::string) override {}
    FilterSettings filterSettings() const override { return {}; }

    std::vector<HostResult> waitAllServed()
    {
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return served_ == count_; });
        return results_;
    }

private:
    TreeItem* items_;
    const std::size_t count_;
    const std::vector<std::unique_ptr<RefreshWorker>>* workers_ = nullptr;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<bool> stops_;
    std::vector<int> slotOf_;
    std::vector<HostResult> results_;
    std::size_t next_ = 0;
    std::size_t served_ = 0;
};

}  // namespace

std::vector<HostResult> queryServers(const std::vector<CQServer*>& servers, int threads, int attempts, int waitMs)
{
    if (servers.empty())
        return {};
    if (servers.size() == 1) {
        // One host: the calling thread does what a worker would, without starting one, and
        // only waits on the engine's receiver, which is kept on its processor.
        UdpEngine engine;
        engine.setReceiverPlacement(platform::Thread::Placement::StartersProcessor);
        engine.setAttempts(attempts);
        engine.setWait(waitMs);
        engine.open();
        CQServer& server = *servers[0];
        if (queryServer(engine, server, true, true) == 0)
            server.markNoResponse();
        server.queried = true;
        return {HostResult{engine.deadlineReached()}};
    }
    auto items = std::make_unique<TreeItem[]>(servers.size());
    for (std::size_t i = 0; i < servers.size(); ++i) {
        items[i].itemKind = ItemKind::Server;
        items[i].requestFlags = RequestFlags(RequestFlag::ServerInfo);
        items[i].server = servers[i];
        servers[i]->refreshPending = true;
    }
    const int count = std::clamp(threads, 1, static_cast<int>(std::min<std::size_t>(servers.size(), 1000)));
    HostRequests requests(items.get(), servers.size(), count);
    std::vector<std::unique_ptr<RefreshWorker>> workers;
    for (int slot = 0; slot < count; ++slot) {
        workers.push_back(std::make_unique<RefreshWorker>(requests, slot));
        workers.back()->engine().setAttempts(attempts);
        workers.back()->engine().setWait(waitMs);
    }
    requests.setWorkers(&workers);
    for (auto& worker : workers)
        worker->start(nullptr);
    std::vector<HostResult> results = requests.waitAllServed();
    for (auto& worker : workers)
        worker->beginStop();
    for (auto& worker : workers)
        worker->finishStop();
    return results;
}

}  // namespace pellix::cli
