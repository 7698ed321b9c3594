#pragma once
// One group's rebuild on a thread of its own: the group's masters, web lists
// and include addresses, by kind bit, in a fixed order, each source skipped once the
// rebuild was stopped.
//
// The thread gathers into a staging group of its own, so the document's group is never
// written off the interface thread; deliver() moves the result in when the rebuild-done
// event is handled. Progress texts and master errors go to the document's group.
//
// A source fails when it gives no address: a master that does not answer or answers with
// an error, a web list that cannot be read, is not a page after its redirects or holds
// no address, an include name that does not resolve. When any source failed, the
// servers from before that the rebuild did not find again are kept beside what it found
// (an outage of one source must not empty the group of its servers), and the group's
// rebuildFailures name the sources; a rebuild stopped before its last source keeps them
// too. When every source answered, what they gave replaces the list.
#include <memory>
#include <thread>

#include "browser/model/cq_server_group.h"
#include "browser/model/event.h"
#include "browser/net/event_sink.h"

namespace pellix {

class RefreshEventQueue;

// The status line after a rebuild whose every source failed.
inline constexpr const char* kRebuildFailedStatus = "Rebuild failed: no source answered. The server list was kept.";
// The line after a rebuild in which some sources failed and others answered.
inline constexpr const char* kRebuildIncompleteStatus =
    "Rebuild incomplete: a source failed. The servers it did not find again were kept.";
// The caption of the box that names a rebuild's failed sources.
inline constexpr const char* kRebuildFailedCaption = "Group Rebuild";

// The box's text: the group and each failed source on a line of its own, then what
// became of the list.
std::string rebuildFailureText(const CQServerGroup& group);

class RebuildRunner {
public:
    RebuildRunner(CQServerGroup& group, RefreshEventQueue& events, NameResolver resolve);
    ~RebuildRunner();
    RebuildRunner(const RebuildRunner&) = delete;
    RebuildRunner& operator=(const RebuildRunner&) = delete;

    // Interface thread: copies the sources, takes the group's servers aside, sets
    // rebuildRunning, resets the group's stop and request-done events and starts the thread.
    void start();
    // Sets the stop events and clears rebuildRunning; the thread ends after the source it
    // is reading (a web read ends at once).
    void stop();
    bool finished() const { return finished_.isSet(); }
    bool waitFinished(std::chrono::milliseconds timeout) const { return finished_.waitFor(timeout); }
    void join();
    // Interface thread, after join(): the gathered servers join the group (those it
    // already holds are left out), then, when a source failed, the servers from before
    // that were not found again; resolved include addresses are written back and the
    // group's rebuildFailures, rebuildKeptServers and rebuildAnswered tell what happened.
    void deliver();

    CQServerGroup& group() { return group_; }

private:
    // Progress of the staging group's reads, reported as the document group's.
    class Relay : public EventSink {
    public:
        explicit Relay(RebuildRunner& runner) : runner_(runner) {}
        void postRebuildStatus(CQServerGroup& group, int code) override;
        void sendMasterError(const std::string& text) override;

    private:
        RebuildRunner& runner_;
    };

    void run();
    bool running() const { return group_.rebuildRunning && staging_.rebuildRunning; }
    void askMasters(const std::vector<AddressEntry>& masters, int kind);
    void readUrls(const std::vector<std::string>& urls, int kind);
    void addIncludes(std::vector<AddressEntry>& entries, int kind);
    void failed(std::string what);

    CQServerGroup& group_;
    RefreshEventQueue& events_;
    NameResolver resolve_;
    CQServerGroup staging_;
    CQServerGroup::ServerList previous_;  // the group's servers while the rebuild runs
    // Written by the rebuild thread, read after join().
    int answered_ = 0;
    bool stopped_ = false;  // ended by stop() before its last source
    std::vector<std::string> failures_;
    Relay relay_{*this};
    ManualResetEvent finished_;
    std::thread thread_;
};

}  // namespace pellix
