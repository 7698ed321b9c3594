#pragma once
// The browser document's refresh, rebuild, filter, sort and find machinery, below the
// windows: the browser's document and tree view drive it, and so does pellix-cli. It owns the tree of nodes, the
// request queue with its workers, the automatic-refresh timer, the rebuild threads and the event queue through which
// they all report back. Every member function runs on the interface thread.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "browser/model/browser_settings.h"
#include "browser/model/document_format.h"
#include "browser/doc/agent_check.h"
#include "browser/doc/auto_refresh_timer.h"
#include "browser/doc/find_next.h"
#include "browser/doc/rebuild_runner.h"
#include "browser/doc/refresh_events.h"
#include "browser/doc/refresh_scheduler.h"
#include "browser/doc/selection_texts.h"
#include "browser/doc/server_tree.h"
#include "browser/doc/sort_requests.h"
#include "browser/doc/tree_view_port.h"

namespace pellix {

enum class RefreshMode : int {
    Manual = 0,
    AutoGroup = 1,
    AutoServer = 2,
    AutoAll = 3,
};

inline constexpr const char* kMasterErrorCaption = "QuakeWorld Master Error";

class PellixDocCore {
public:
    PellixDocCore(DocumentModel& document, const BrowserSettings& settings, TreeViewPort& view);
    ~PellixDocCore();
    PellixDocCore(const PellixDocCore&) = delete;
    PellixDocCore& operator=(const PellixDocCore&) = delete;

    // Before start(): the agent check of the AgentCheck request flag, and name resolution for
    // include entries (tests).
    void setAgentCheckFactory(AgentCheckFactory factory);
    // Before start(): refresh workers run this many nice steps below the thread that
    // starts them (see RefreshScheduler::setWorkerPriorityDrop).
    void setWorkerPriorityDrop(int steps) { scheduler_.setWorkerPriorityDrop(steps); }
    void setNameResolver(NameResolver resolve) { resolve_ = std::move(resolve); }
    // How often completed refreshes re-sort their group at most; a last sort always
    // follows when no request is left.
    void setResortInterval(std::chrono::milliseconds interval) { resortInterval_ = interval; }

    // Engines from the settings and "Refresh Threads1" workers.
    void start();

    DocumentModel& document() { return document_; }
    ServerTree& tree() { return tree_; }
    RefreshScheduler& scheduler() { return scheduler_; }
    RefreshEventQueue& events() { return events_; }
    const BrowserSettings& settings() const { return settings_; }
    SortState& sortState() { return sort_; }
    FindOptions& findOptions() { return find_; }

    // The general settings sheet closed with OK: every engine takes the attempts and
    // wait, then the worker count changes; filters and the timer read the new values.
    void applySettings(const BrowserSettings& settings);

    // A group entering the tree (document loaded, group pasted or inserted): its nodes
    // are built, and it is refreshed at once when refreshOnLoad is set and allowed.
    TreeNode& addGroupToTree(CQServerGroup& group, bool refreshOnLoad = true);
    // Every group of the document, in order.
    void buildTree(bool refreshOnLoad = true);
    // Stops the group's rebuild and removes its node; the group itself is the caller's.
    void removeGroupFromTree(CQServerGroup& group);
    // Servers added to a group (paste, insert server) get their nodes, and servers the
    // filters hid are shown again; nodes that stay keep their requests.
    void buildServerNodes(CQServerGroup& group);
    // Removes a server from its group and the tree, once no request of it is left.
    void removeServer(CQServer& server);

    // --- refresh
    void queueRequest(TreeItem& item);
    void refreshItem(TreeNode& node, RequestFlags flags, bool wait);
    void refreshGroup(TreeNode& groupNode);
    void stopRefreshing(bool finalize);
    void setRefreshMode(RefreshMode mode);
    RefreshMode refreshMode() const { return refreshMode_; }
    void autoRefreshTick();
    // "Automatic refresh selected items": servers (mode 2) when a server or player is
    // selected, else groups (mode 1).
    void autoRefreshSelection();
    // No request queued, being served or awaiting its completion.
    bool refreshIdle() const { return outstanding_ == 0; }
    void updateProgress();

    // --- rebuild
    void rebuildGroup(CQServerGroup& group);
    void stopRebuild(CQServerGroup& group);
    bool rebuilding(const CQServerGroup& group) const { return group.rebuildRunning || runners_.contains(&group); }
    bool anyRebuilding() const { return !runners_.empty(); }
    // "Stop current operation": refreshes, automatic refresh and the group's rebuild.
    void stopCurrentOperation(CQServerGroup* group);

    // --- sort and find
    void serverSortRequest(int column, bool force, const std::optional<std::string>& rule = std::nullopt);
    void playerSortRequest(int column, bool force);
    void setShowAddresses(bool on);
    void setShowPorts(bool on);
    // From the selected node (the root when none); selects the match, or says
    // "Pellix finished searching." and returns nullptr.
    TreeNode* findNext();

    SelectionTexts selectionTexts(const ListSelection& list) const;

    // --- events
    void handle(RefreshEvent& event);
    // Handles what is queued, waiting up to wait for the first event; then re-sorts the
    // groups whose refreshes completed. Returns the number handled.
    int processEvents(std::chrono::milliseconds wait);
    // Sorts now the groups that completed refreshes since their last sort.
    void flushResorts(bool force);

private:
    void handleRequestDone(TreeItem& item, bool fromWorker);
    void handleRebuildStatus(CQServerGroup* group);
    void handleRebuildDone(CQServerGroup* group);
    void dropRequest(TreeItem& item);
    // Player nodes follow the server's players; the view lets go of those that go.
    void syncPlayerNodes(TreeNode& serverNode);
    void deleteServerNode(TreeNode& node);
    bool inDocument(const CQServerGroup* group) const;
    void sortAllGroups();
    void finishRunner(CQServerGroup& group);

    DocumentModel& document_;
    BrowserSettings settings_;
    TreeViewPort& view_;
    RefreshEventQueue events_;  // first in, last out: the threads below post to it
    ServerTree tree_;
    SortState sort_;
    FindOptions find_;
    RefreshScheduler scheduler_;
    AutoRefreshTimer timer_;
    NameResolver resolve_;
    std::map<const CQServerGroup*, std::unique_ptr<RebuildRunner>> runners_;

    RefreshMode refreshMode_ = RefreshMode::Manual;
    long long outstanding_ = 0;
    int resortSuspended_ = 0;
    std::unordered_set<CQServerGroup*> resortGroups_;
    std::chrono::milliseconds resortInterval_{100};
    std::chrono::steady_clock::time_point lastResort_{};
};

}  // namespace pellix
