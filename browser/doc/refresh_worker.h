#pragma once
// One refresh worker: a thread that takes requests off the document's queue and queries
// servers through an engine of its own.
#include <memory>
#include <thread>

#include "browser/doc/agent_check.h"
#include "browser/net/udp_engine.h"

namespace pellix {

class RefreshScheduler;
struct TreeItem;

class RefreshWorker {
public:
    explicit RefreshWorker(RefreshScheduler& scheduler) : scheduler_(scheduler) {}
    ~RefreshWorker() { stop(); }
    RefreshWorker(const RefreshWorker&) = delete;
    RefreshWorker& operator=(const RefreshWorker&) = delete;

    // Opens the engine (attempts and wait as set on it), resets its stop signal and
    // starts the thread. An engine that cannot be opened still runs the thread: its
    // queries fail and mark their servers "No Response".
    void start(const AgentCheckFactory& agentFactory);
    // Stops the engine (which ends a waiting query at once), wakes the thread and waits
    // for it.
    void stop()
    {
        beginStop();
        finishStop();
    }
    // The two halves, so that several workers can be told first and waited for after.
    void beginStop();
    void finishStop();
    bool running() const { return running_; }
    UdpEngine& engine() { return engine_; }

private:
    friend class RefreshScheduler;
    void run();
    void serve(TreeItem& item);
    void refreshServer(TreeItem& item);

    RefreshScheduler& scheduler_;
    UdpEngine engine_;
    std::unique_ptr<AgentCheck> agent_;
    std::thread thread_;
    bool running_ = false;    // interface thread only
    bool stopEvent_ = false;  // guarded by the scheduler's queue lock
};

}  // namespace pellix
