// PellixDocCore: rebuilds, sorting, find and the selection texts.
#include "browser/doc/pellix_doc_core.h"

namespace pellix {

// ---------------------------------------------------------------- rebuild

void PellixDocCore::rebuildGroup(CQServerGroup& group)
{
    if (rebuilding(group))
        return;
    view_.documentModified();
    stopRefreshing(true);
    setRefreshMode(RefreshMode::Manual);
    group.rebuildRunning = true;
    view_.clearServerList();
    TreeNode* node = tree_.findGroupNode(&group);
    if (node) {
        for (auto& child : node->children)
            view_.nodeRemoving(*child);
        tree_.clearGroupChildren(*node);
        view_.childrenChanged(*node);
    }
    // The runner takes the servers aside: they come back if every source fails.
    auto runner = std::make_unique<RebuildRunner>(group, events_, resolve_);
    runner->start();
    runners_[&group] = std::move(runner);
    if (node) {
        node->groupState = GroupState::Rebuilding;
        view_.nodeChanged(*node);
    }
}

void PellixDocCore::stopRebuild(CQServerGroup& group)
{
    if (auto it = runners_.find(&group); it != runners_.end())
        it->second->stop();
    else
        group.rebuildRunning = false;
}

void PellixDocCore::stopCurrentOperation(CQServerGroup* group)
{
    stopRefreshing(true);
    setRefreshMode(RefreshMode::Manual);
    if (group)
        stopRebuild(*group);
}

void PellixDocCore::handleRebuildStatus(CQServerGroup* group)
{
    if (!group || !inDocument(group))
        return;
    if (group->rebuildRunning) {
        std::string text = group->statusText();
        if (!text.empty())
            scheduler_.setStatus(std::move(text));
    } else {
        scheduler_.setStatus(kReadyStatus);
    }
}

void PellixDocCore::finishRunner(CQServerGroup& group)
{
    auto it = runners_.find(&group);
    if (it == runners_.end())
        return;
    it->second->join();
    it->second->deliver();
    runners_.erase(it);
}

void PellixDocCore::handleRebuildDone(CQServerGroup* group)
{
    if (!group || !runners_.contains(group))
        return;
    finishRunner(*group);
    TreeNode* node = tree_.findGroupNode(group);
    if (!node || !inDocument(group)) {
        scheduler_.setStatus(kReadyStatus);
        return;
    }
    node->groupState = GroupState::Idle;
    tree_.buildGroupChildren(*node);
    view_.childrenChanged(*node);
    view_.nodeChanged(*node);
    const bool failed = !group->rebuildFailures.empty();
    if (failed && group->rebuildAnswered == 0) {
        // Nothing new to refresh: the list is the one from before, and the status says so.
        scheduler_.setStatus(kRebuildFailedStatus);
    } else {
        refreshGroup(*node);
    }
    if (failed)
        view_.rebuildSourcesFailed(*group);
}

// ---------------------------------------------------------------- sort

void PellixDocCore::sortAllGroups()
{
    for (auto& group : document_.groups) {
        sortGroup(*group, sort_);
        if (TreeNode* node = tree_.findGroupNode(group.get())) {
            tree_.orderServerNodes(*node);
            view_.childrenChanged(*node);
        }
    }
    resortGroups_.clear();
    view_.sortChanged();
}

void PellixDocCore::serverSortRequest(int column, bool force, const std::optional<std::string>& rule)
{
    requestServerSort(sort_, column, force, rule, settings_.showAddresses);
    document_.serverSortColumn = sort_.serverSortColumn;
    sortAllGroups();
}

void PellixDocCore::playerSortRequest(int column, bool force)
{
    requestPlayerSort(sort_, column, force);
    document_.playerSortColumn = sort_.playerSortColumn;
    for (auto& group : document_.groups) {
        for (auto& server : group->servers) {
            sortServerPlayers(*server, sort_);
            if (TreeNode* node = tree_.findServerNode(server.get())) {
                syncPlayerNodes(*node);
                view_.childrenChanged(*node);
            }
        }
    }
    view_.sortChanged();
}

void PellixDocCore::setShowAddresses(bool on)
{
    settings_.showAddresses = on;
    if (sort_.serverSortColumn == kSortByName || sort_.serverSortColumn == kSortByAddressName)
        serverSortRequest(nameSortColumn(on), true);
    view_.labelsChanged();
}

void PellixDocCore::setShowPorts(bool on)
{
    settings_.showPorts = on;
    view_.labelsChanged();
}

// ---------------------------------------------------------------- find and texts

TreeNode* PellixDocCore::findNext()
{
    view_.beginWait();
    TreeNode* match =
        pellix::findNext(tree_, view_.selectedNode(), find_, settings_.showAddresses, settings_.showPorts);
    view_.endWait();
    if (match)
        view_.selectNode(*match);
    else
        view_.showMessage(kFindNextCaption, kFindFinishedText);
    return match;
}

SelectionTexts PellixDocCore::selectionTexts(const ListSelection& list) const
{
    return pellix::selectionTexts(document_, view_.selectedNode(), list);
}

}  // namespace pellix
