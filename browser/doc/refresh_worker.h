#pragma once
// One refresh worker: a thread that takes requests off the document's queue and queries
// servers through an engine of its own.
#include <memory>
#include <string>
#include <thread>

#include "browser/doc/agent_check.h"
#include "browser/doc/filters.h"
#include "browser/net/udp_engine.h"

namespace pellix {

struct TreeItem;

// Everything a worker may ask of whoever hands it requests. Each worker has a slot, and
// the source keeps that slot's stop signal, so the worker never touches the source's
// queue or its locks.
class RefreshRequestSource {
public:
    // Clears the slot's stop signal before its worker starts.
    virtual void armWorker(int slot) = 0;
    // Sets the slot's stop signal and wakes its worker.
    virtual void stopWorker(int slot) = 0;
    // Waits for a request or the slot's stop. Returns false when stopped; otherwise item
    // is the head request, or nullptr when the queue was emptied meanwhile.
    virtual bool waitForRequest(int slot, TreeItem*& item) = 0;
    // The worker is done with item (queried or not); its completion goes to the
    // interface thread.
    virtual void requestServed(TreeItem& item) = 0;
    // "Ready" when text is empty.
    virtual void setStatus(std::string text) = 0;
    virtual FilterSettings filterSettings() const = 0;

protected:
    ~RefreshRequestSource() = default;
};

class RefreshWorker {
public:
    RefreshWorker(RefreshRequestSource& source, int slot) : source_(source), slot_(slot) {}
    ~RefreshWorker() { stop(); }
    RefreshWorker(const RefreshWorker&) = delete;
    RefreshWorker& operator=(const RefreshWorker&) = delete;

    // Opens the engine (attempts and wait as set on it), resets its stop signal and
    // starts the thread. An engine that cannot be opened still runs the thread: its
    // queries fail and mark their servers "No Response". With priorityDrop > 0 the
    // thread runs that many nice steps below its starter (its engine's receiver does not).
    void start(const AgentCheckFactory& agentFactory, int priorityDrop = 0);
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
    void run(int priorityDrop);
    void serve(TreeItem& item);
    void refreshServer(TreeItem& item);

    RefreshRequestSource& source_;
    const int slot_;
    UdpEngine engine_;
    std::unique_ptr<AgentCheck> agent_;
    std::thread thread_;
    bool running_ = false;  // interface thread only
};

}  // namespace pellix
