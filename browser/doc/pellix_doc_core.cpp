#include "browser/doc/pellix_doc_core.h"

#include <algorithm>
#include <type_traits>
#include <variant>

namespace pellix {

PellixDocCore::PellixDocCore(DocumentModel& document, const BrowserSettings& settings, TreeViewPort& view)
    : document_(document), settings_(settings), view_(view), scheduler_(events_), timer_(events_)
{
    sort_.serverSortColumn = document.serverSortColumn;
    sort_.playerSortColumn = document.playerSortColumn;
    find_.wholeWord = settings.findWholeWord;
    find_.matchCase = settings.findMatchCase;
    find_.servers = settings.findServers;
    find_.players = settings.findPlayers;
    scheduler_.setFilterSettings(FilterSettings::from(settings));
    timer_.setIntervalSeconds(settings.refreshSeconds);
}

PellixDocCore::~PellixDocCore()
{
    timer_.stop();
    for (auto& [group, runner] : runners_)
        runner->stop();
    // Releases a rebuild thread that waits for its master error to be shown.
    events_.close();
    runners_.clear();
    scheduler_.setWorkerCount(0);
}

void PellixDocCore::setAgentCheckFactory(AgentCheckFactory factory)
{
    scheduler_.setAgentCheckFactory(std::move(factory));
}

void PellixDocCore::start()
{
    scheduler_.setEngineSettings(settings_.maxServerRetries, settings_.msWaitForReply);
    scheduler_.setWorkerCount(settings_.refreshThreads);
}

void PellixDocCore::applySettings(const BrowserSettings& settings)
{
    settings_ = settings;
    scheduler_.setFilterSettings(FilterSettings::from(settings));
    timer_.setIntervalSeconds(settings.refreshSeconds);
    scheduler_.setEngineSettings(settings.maxServerRetries, settings.msWaitForReply);
    scheduler_.setWorkerCount(settings.refreshThreads);
}

TreeNode& PellixDocCore::addGroupToTree(CQServerGroup& group, bool refreshOnLoad)
{
    TreeNode& node = tree_.addGroup(group);
    tree_.buildGroupChildren(node);
    view_.childrenChanged(tree_.root());
    if (refreshOnLoad && group.refreshOnLoad)
        refreshGroup(node);
    return node;
}

void PellixDocCore::buildTree(bool refreshOnLoad)
{
    for (auto& group : document_.groups)
        addGroupToTree(*group, refreshOnLoad);
}

void PellixDocCore::removeGroupFromTree(CQServerGroup& group)
{
    if (runners_.contains(&group)) {
        runners_.at(&group)->stop();
        // The thread may be waiting for its master error to be shown: drop such events
        // until it has ended.
        while (!runners_.at(&group)->waitFinished(std::chrono::milliseconds(20)))
            events_.dropEventsFor(&group);
        events_.dropEventsFor(&group);
        runners_.erase(&group);
    }
    TreeNode* node = tree_.findGroupNode(&group);
    if (!node)
        return;
    // Requests of the group's nodes must not outlive them.
    bool busy = node->item.activeRequests > 0;
    for (const auto& child : node->children)
        busy = busy || child->item.activeRequests > 0;
    if (busy)
        stopRefreshing(true);
    view_.nodeRemoving(*node);
    resortGroups_.erase(&group);
    tree_.removeGroup(*node);
    view_.childrenChanged(tree_.root());
}

void PellixDocCore::buildServerNodes(CQServerGroup& group)
{
    TreeNode* node = tree_.findGroupNode(&group);
    if (!node)
        return;
    // A server waiting for its last request before it is deleted must not be shown
    // again: its requests are completed (and it is deleted) first.
    const bool pending = std::any_of(node->children.begin(), node->children.end(),
                                     [](const auto& child) { return child->deletePending; });
    if (pending)
        stopRefreshing(true);
    // Nodes whose server left the group go, announced, before the rest are built again.
    for (const auto& child : node->children) {
        const bool inGroup = std::any_of(group.servers.begin(), group.servers.end(),
                                         [&](const auto& s) { return s.get() == child->item.server; });
        if (!inGroup)
            view_.nodeRemoving(*child);
    }
    tree_.buildGroupChildren(*node);
    view_.childrenChanged(*node);
}

void PellixDocCore::removeServer(CQServer& server)
{
    TreeNode* node = tree_.findServerNode(&server);
    if (node && node->item.activeRequests > 0) {
        node->deletePending = true;
        node->shown = false;
        view_.childrenChanged(*node->parent);
        return;
    }
    if (node) {
        deleteServerNode(*node);
        return;
    }
    for (auto& group : document_.groups)
        if (group->removeServer(&server))
            return;
}

void PellixDocCore::deleteServerNode(TreeNode& node)
{
    CQServerGroup* group = node.item.group;
    CQServer* server = node.item.server;
    TreeNode* parent = node.parent;
    view_.nodeRemoving(node);
    tree_.removeServerNode(node);
    if (group)
        group->removeServer(server);
    view_.childrenChanged(*parent);
    view_.documentModified();
}

// ---------------------------------------------------------------- refresh

void PellixDocCore::queueRequest(TreeItem& item)
{
    scheduler_.queueRequest(item);
    ++item.activeRequests;
    ++outstanding_;
    updateProgress();
}

void PellixDocCore::updateProgress()
{
    if (auto position = scheduler_.progress())
        view_.setProgress(*position);
}

void PellixDocCore::refreshItem(TreeNode& node, RequestFlags flags, bool wait)
{
    switch (node.kind()) {
    case ItemKind::Root:
        for (auto& group : node.children)
            refreshGroup(*group);
        break;
    case ItemKind::Group:
        refreshGroup(node);
        break;
    case ItemKind::Server: {
        CQServer& server = *node.item.server;
        node.item.requestFlags = flags;
        server.refreshPending = true;
        server.doneEvent.reset();
        view_.nodeChanged(node);
        queueRequest(node.item);
        if (wait && scheduler_.workerCount() > 0) {
            view_.beginWait();
            server.doneEvent.wait();
            view_.endWait();
        }
        break;
    }
    case ItemKind::Player:
        refreshItem(*node.parent, {}, false);
        break;
    }
}

void PellixDocCore::refreshGroup(TreeNode& groupNode)
{
    CQServerGroup& group = *groupNode.item.group;
    // A rebuilding group has nothing to refresh yet and keeps showing its rebuild (its
    // commands are disabled; this guards the root's refresh of every group).
    if (rebuilding(group))
        return;
    sortGroup(group, sort_);
    tree_.orderServerNodes(groupNode);
    view_.childrenChanged(groupNode);
    ++resortSuspended_;
    scheduler_.setProgressEnabled(false);
    for (auto& child : groupNode.children) {
        if (!child->shown || child->deletePending)
            continue;
        child->item.requestFlags = RequestFlags{};
        child->item.server->refreshPending = true;
        child->item.server->doneEvent.reset();
        queueRequest(child->item);
    }
    --resortSuspended_;
    groupNode.groupState = GroupState::Refreshing;
    view_.nodeChanged(groupNode);
    queueRequest(groupNode.item);
    scheduler_.setProgressEnabled(true);
    updateProgress();
}

void PellixDocCore::dropRequest(TreeItem& item)
{
    --item.activeRequests;
    --outstanding_;
    if (item.itemKind == ItemKind::Server && item.server) {
        item.server->refreshPending = false;
        item.server->doneEvent.set();
        if (item.node->deletePending && item.activeRequests == 0)
            deleteServerNode(*item.node);
    } else if (item.itemKind == ItemKind::Group && item.activeRequests == 0) {
        if (item.node->groupState == GroupState::Refreshing)
            item.node->groupState = GroupState::Idle;
    }
}

void PellixDocCore::stopRefreshing(bool finalize)
{
    view_.beginWait();
    const int workers = scheduler_.workerCount();
    setRefreshMode(RefreshMode::Manual);
    scheduler_.setWorkerCount(0);
    ++resortSuspended_;
    for (TreeItem* item : scheduler_.takeQueued()) {
        if (finalize) {
            ++scheduler_.pendingCompletions;
            if (item->itemKind == ItemKind::Server && item->server)
                item->server->doneEvent.set();  // nobody waits for a request that is gone
            handleRequestDone(*item, false);
        } else {
            dropRequest(*item);
        }
    }
    for (RefreshEvent& event : events_.takeRequestDone()) {
        const auto& done = std::get<RequestDoneEvent>(event);
        if (finalize)
            handleRequestDone(*done.item, done.fromWorker);
        else
            dropRequest(*done.item);
    }
    scheduler_.pendingCompletions = 0;
    --resortSuspended_;
    scheduler_.setWorkerCount(workers);
    updateProgress();
    view_.endWait();
}

void PellixDocCore::handleRequestDone(TreeItem& item, bool /*fromWorker*/)
{
    --item.activeRequests;
    --outstanding_;
    TreeNode& node = *item.node;
    if (scheduler_.pendingCompletions <= 0) {
        scheduler_.pendingCompletions = 0;
        if (node.deletePending && item.activeRequests == 0)
            deleteServerNode(node);
        return;
    }
    --scheduler_.pendingCompletions;
    {
        std::lock_guard treeLock(tree_.lock());
        if (item.itemKind == ItemKind::Group) {
            if (node.groupState == GroupState::Refreshing && item.activeRequests == 0)
                node.groupState = GroupState::Idle;
            view_.nodeChanged(node);
        } else if (item.itemKind == ItemKind::Server && item.server) {
            CQServer& server = *item.server;
            server.refreshPending = false;
            const bool excluded = !item.visible;
            if (node.deletePending || (excluded && item.deleteWhenHidden)) {
                if (item.activeRequests == 0)
                    deleteServerNode(node);
                else
                    node.deletePending = true;  // once its last request is done
            } else {
                syncPlayerNodes(node);
                if (node.shown == excluded) {
                    node.shown = !excluded;
                    view_.childrenChanged(*node.parent);
                }
                view_.nodeChanged(node);
                if (resortSuspended_ == 0) {
                    requestServerSort(sort_, sort_.serverSortColumn, true, std::nullopt, settings_.showAddresses);
                    document_.serverSortColumn = sort_.serverSortColumn;  // 0 may have become 7
                    resortGroups_.insert(item.group);
                }
                if (view_.shownServer() == &server)
                    view_.shownServerRefreshed(server);
            }
        }
    }
    updateProgress();
}

void PellixDocCore::syncPlayerNodes(TreeNode& serverNode)
{
    const std::size_t before = serverNode.children.size();
    for (auto& gone : tree_.syncPlayers(serverNode))
        view_.nodeRemoving(*gone);
    if (serverNode.children.size() != before)
        view_.childrenChanged(serverNode);
}

void PellixDocCore::flushResorts(bool force)
{
    if (resortGroups_.empty() || resortSuspended_ > 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastResort_ < resortInterval_)
        return;
    lastResort_ = now;
    for (CQServerGroup* group : resortGroups_) {
        TreeNode* node = tree_.findGroupNode(group);
        if (!node || !inDocument(group))
            continue;
        sortGroup(*group, sort_);
        tree_.orderServerNodes(*node);
        view_.childrenChanged(*node);
    }
    resortGroups_.clear();
    view_.sortChanged();
}

bool PellixDocCore::inDocument(const CQServerGroup* group) const
{
    return std::any_of(document_.groups.begin(), document_.groups.end(),
                       [&](const auto& g) { return g.get() == group; });
}

// ---------------------------------------------------------------- automatic refresh

void PellixDocCore::setRefreshMode(RefreshMode mode)
{
    if (mode == refreshMode_)
        return;
    const RefreshMode previous = refreshMode_;
    refreshMode_ = mode;
    if (previous == RefreshMode::Manual) {
        autoRefreshTick();
        timer_.start();
    } else if (mode == RefreshMode::Manual) {
        timer_.stop();
    }
}

void PellixDocCore::autoRefreshSelection()
{
    TreeNode* node = view_.selectedNode();
    const bool server = node && (node->kind() == ItemKind::Server || node->kind() == ItemKind::Player);
    setRefreshMode(server ? RefreshMode::AutoServer : RefreshMode::AutoGroup);
}

void PellixDocCore::autoRefreshTick()
{
    if (!view_.viewsReady() || refreshMode_ == RefreshMode::Manual)
        return;
    if (scheduler_.queuedCount() > 0)
        return;  // the previous refresh is still running
    if (view_.listHasFocus()) {
        view_.refreshListSelection();
        return;
    }
    TreeNode* node = view_.selectedNode();
    if (!node)
        return;
    switch (node->kind()) {
    case ItemKind::Root:
        refreshMode_ = RefreshMode::AutoAll;
        break;
    case ItemKind::Group:
        if (rebuilding(*node->item.group))
            return;
        refreshMode_ = RefreshMode::AutoGroup;
        break;
    case ItemKind::Server:
        refreshMode_ = RefreshMode::AutoServer;
        break;
    case ItemKind::Player:
        refreshMode_ = RefreshMode::AutoServer;
        node = node->parent;
        break;
    }
    events_.postAutoRefreshItem(node->id);
}

// ---------------------------------------------------------------- events

void PellixDocCore::handle(RefreshEvent& event)
{
    std::visit(
        [this](auto& e) {
            using Event = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<Event, RequestDoneEvent>) {
                if (e.item)
                    handleRequestDone(*e.item, e.fromWorker);
            } else if constexpr (std::is_same_v<Event, AutoRefreshItemEvent>) {
                if (TreeNode* node = tree_.findById(e.nodeId))
                    refreshItem(*node, {}, false);
            } else if constexpr (std::is_same_v<Event, TimerTickEvent>) {
                autoRefreshTick();
            } else if constexpr (std::is_same_v<Event, StatusChangedEvent>) {
                view_.showStatus(scheduler_.status());
            } else if constexpr (std::is_same_v<Event, RebuildStatusEvent>) {
                handleRebuildStatus(e.group);
            } else if constexpr (std::is_same_v<Event, RebuildDoneEvent>) {
                handleRebuildDone(e.group);
            } else {
                static_assert(std::is_same_v<Event, MasterErrorEvent>, "every event has a handler");
                view_.showMessage(kMasterErrorCaption, e.text);
                e.latch.reset();  // the rebuild thread goes on
            }
        },
        event);
}

int PellixDocCore::processEvents(std::chrono::milliseconds wait)
{
    int handled = 0;
    auto event = events_.take(wait);
    while (event) {
        handle(*event);
        event.reset();
        ++handled;
        if (handled >= 4096)
            break;  // let the caller draw now and then
        event = events_.take(std::chrono::milliseconds(0));
    }
    flushResorts(refreshIdle());
    return handled;
}

}  // namespace pellix
