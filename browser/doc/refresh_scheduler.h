#pragma once
// The document's refresh queue and its pool of workers: requests (tree items) are
// queued on the interface thread and served by up to 20 workers, each with its own
// engine; each completion comes back as a request-done event.
//
// Locks: the queue lock guards the queue, the semaphore count, queuedTotal and the
// workers' stop events; the status lock guards the status line. idleWorkers and
// pendingCompletions are atomics.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser/doc/agent_check.h"
#include "browser/doc/filters.h"
#include "browser/doc/refresh_worker.h"

namespace pellix {

class RefreshEventQueue;
struct TreeItem;

inline constexpr int kMaxRefreshWorkers = 20;
inline constexpr const char* kReadyStatus = "Ready";

class RefreshScheduler final : public RefreshRequestSource {
public:
    explicit RefreshScheduler(RefreshEventQueue& events);
    ~RefreshScheduler();
    RefreshScheduler(const RefreshScheduler&) = delete;
    RefreshScheduler& operator=(const RefreshScheduler&) = delete;

    // For workers started from now on.
    void setAgentCheckFactory(AgentCheckFactory factory);
    // For workers started from now on: how many nice steps below their starter they run
    // (0: the same), so that a window's interface thread gets a processor first.
    void setWorkerPriorityDrop(int steps) { workerPriorityDrop_ = steps; }
    // Read by the workers after each query.
    void setFilterSettings(const FilterSettings& settings);
    FilterSettings filterSettings() const override;

    // Every one of the worker slots' engines takes the attempts and wait (the engines
    // clamp them), running or not.
    void setEngineSettings(int attempts, int waitMs);
    // Clamped to 0..20: workers below n that are not running start, those from n up stop.
    void setWorkerCount(int n);
    int workerCount() const { return workerCount_; }
    bool workerRunning(int slot) const;
    UdpEngine& workerEngine(int slot);

    // Appends under the queue lock, counts the semaphore and queuedTotal.
    void queueRequest(TreeItem& item);
    // Removes every queued request (in queue order).
    std::vector<TreeItem*> takeQueued();
    std::size_t queuedCount() const;

    // The progress position 0..100, or nullopt while progress updates are suspended.
    // An empty queue resets queuedTotal.
    std::optional<int> progress();
    void setProgressEnabled(bool enabled) { progressEnabled_ = enabled; }

    // "Ready" when text is empty; posts a status-changed event.
    void setStatus(std::string text) override;
    std::string status() const;

    std::atomic<int> idleWorkers{0};
    std::atomic<int> pendingCompletions{0};

    // The workers' side (see RefreshRequestSource).
    void armWorker(int slot) override;
    void stopWorker(int slot) override;
    bool waitForRequest(int slot, TreeItem*& item) override;
    // Counts the completion and posts it to the interface thread.
    void requestServed(TreeItem& item) override;

private:
    RefreshEventQueue& events_;
    AgentCheckFactory agentFactory_;
    int workerPriorityDrop_ = 0;

    mutable std::mutex queueLock_;
    std::condition_variable requestReady_;
    std::deque<TreeItem*> queue_;
    long long semaphore_ = 0;
    long long queuedTotal_ = 0;
    std::array<bool, kMaxRefreshWorkers> stopSignals_{};
    std::atomic<bool> progressEnabled_{true};

    mutable std::mutex filterLock_;
    FilterSettings filters_;

    mutable std::mutex statusLock_;
    std::string statusLine_ = kReadyStatus;

    int workerCount_ = 0;
    std::array<std::unique_ptr<RefreshWorker>, kMaxRefreshWorkers> workers_;
    int engineAttempts_ = UdpEngine::kDefaultAttempts;
    int engineWaitMs_ = UdpEngine::kDefaultWaitMs;
};

}  // namespace pellix
