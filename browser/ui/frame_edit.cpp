// CMainFrame: copy, cut, paste, delete, insert group, and drag and drop of servers and
// groups in the document's clipboard block.
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QTreeView>
#include <algorithm>

#include "browser/ui/main_frame.h"

#include "browser/model/default_sources.h"
#include "browser/ui/dialogs/group_properties_sheet.h"
#include "browser/ui/dialogs/insert_server_dialog.h"
#include "browser/ui/models/server_list_model.h"

namespace pellix::ui {

namespace {

// The two formats a paste looks for; copy writes whichever one clipboardFormatFor picks for the
// items.
const QString kServersFormat = QString::fromLatin1(kServersClipboardFormat);
const QString kGroupsFormat = QString::fromLatin1(kGroupsClipboardFormat);

// Only a Yes answer lets the deletion go ahead; any other way of closing the box keeps the items.
bool askDeletion(QWidget* parent, const char* text)
{
    return QMessageBox::question(parent, QStringLiteral("Confirm Deletion"), QString::fromLatin1(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

// Collects what copy, cut and a list-side delete act on. With the list focused, only a server list
// yields items (a player list gives none). Otherwise the tree's current node decides: the root
// stands for every group, a group or server for itself, and a player for nothing.
std::vector<ClipSource> CMainFrame::copySources() const
{
    std::vector<ClipSource> items;
    if (listHasFocus()) {
        if (listModel_->mode() != ListMode::Servers)
            return items;
        QModelIndexList rows = list_->selectionModel()->selectedRows();
        // selectedRows comes in selection order; sorting keeps the block in screen order, e.g.
        // rows picked as 5 then 2 are copied as 2, 5.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.row() < b.row(); });
        for (const QModelIndex& row : rows)
            if (TreeNode* node = listModel_->serverNodeAt(row.row()))
                items.push_back({nullptr, node->item.server});
        return items;
    }
    TreeNode* node = selectedNode();
    if (!node)
        return items;
    switch (node->kind()) {
    case ItemKind::Root:
        for (const auto& group : document_.groups)
            items.push_back({group.get(), nullptr});
        break;
    case ItemKind::Group:
        items.push_back({node->item.group, nullptr});
        break;
    case ItemKind::Server:
        items.push_back({nullptr, node->item.server});
        break;
    case ItemKind::Player:
        break;
    }
    return items;
}

QMimeData* CMainFrame::makeClipData(const std::vector<ClipSource>& items) const
{
    auto* data = new QMimeData;
    const std::string block = writeClipboardBlock(items);
    data->setData(QString::fromLatin1(clipboardFormatFor(items)), QByteArray::fromStdString(block));
    return data;
}

void CMainFrame::copyItems()
{
    const std::vector<ClipSource> items = copySources();
    if (items.empty())
        return;
    QApplication::clipboard()->setMimeData(makeClipData(items));
}

// Cut is copy, then delete: the block is on the clipboard before the items leave, and no
// confirmation is asked.
void CMainFrame::cutItems()
{
    const std::vector<ClipSource> items = copySources();
    if (items.empty())
        return;
    QApplication::clipboard()->setMimeData(makeClipData(items));
    deleteSources(items);
}

// The tree drops the group's nodes while the group still exists; only then is its owning pointer
// erased from the document.
void CMainFrame::deleteGroup(CQServerGroup& group)
{
    core_->removeGroupFromTree(group);
    auto& groups = document_.groups;
    groups.erase(std::remove_if(groups.begin(), groups.end(), [&](const auto& g) { return g.get() == &group; }),
                 groups.end());
    documentModified();
}

// Removes the items in order, marking the document changed once per removed item; the const_casts
// are needed because ClipSource holds const pointers.
void CMainFrame::deleteSources(const std::vector<ClipSource>& items)
{
    for (const ClipSource& item : items) {
        if (item.group) {
            deleteGroup(*const_cast<CQServerGroup*>(item.group));
        } else if (item.server) {
            core_->removeServer(*const_cast<CQServer*>(item.server));
            documentModified();
        }
    }
}

// Pastes a clipboard or drop block and returns whether the document changed. The format comes from
// pasteFormat, given which of the two formats are present. An unreadable or empty block pastes
// nothing. Servers need a target group (chosen by pasteTarget from the drop group and the tree
// selection); groups can be pasted without one.
bool CMainFrame::pasteData(const QMimeData* data, CQServerGroup* dropGroup)
{
    if (!data)
        return false;
    const char* format = pasteFormat(data->hasFormat(kGroupsFormat), data->hasFormat(kServersFormat));
    if (!format)
        return false;
    const QByteArray bytes = data->data(QString::fromLatin1(format));
    ClipboardRead read =
        readClipboardBlock(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.ok || read.items.empty())
        return false;
    CQServerGroup* target = pasteTarget(document_, dropGroup, selectedGroup());
    const bool hasGroups = std::any_of(read.items.begin(), read.items.end(), [](const auto& i) { return !!i.group; });
    if (!target && !hasGroups)
        return false;
    PasteResult result = pasteItems(document_, std::move(read.items), target);
    // New groups get tree nodes; new servers get their group's nodes rebuilt and are each queued
    // for a refresh.
    for (CQServerGroup* group : result.newGroups)
        core_->addGroupToTree(*group);
    if (!result.newServers.empty() && target) {
        core_->buildServerNodes(*target);
        for (CQServer* server : result.newServers)
            if (TreeNode* node = core_->tree().findServerNode(server))
                core_->refreshItem(*node, {}, false);
    }
    if (result.modified)
        documentModified();
    return result.modified;
}

// Acts on the focused pane. In the list, players are kicked and servers removed; in the tree, only
// a group or server node is deleted, and the root or a player does nothing. Refreshing stops
// before anything is removed.
void CMainFrame::deleteItems()
{
    if (listHasFocus()) {
        if (listModel_->mode() == ListMode::Players) {
            // Every selected player is kicked after one question.
            kickSelectedPlayers(true);
            return;
        }
        std::vector<ClipSource> items = copySources();
        if (items.empty())
            return;
        if (state_.settings.confirmDeletion && !askDeletion(this, "Delete the currently selected servers?"))
            return;
        core_->stopRefreshing(true);
        deleteSources(items);
        return;
    }
    TreeNode* node = selectedNode();
    if (!node)
        return;
    if (node->kind() == ItemKind::Group) {
        if (state_.settings.confirmDeletion && !askDeletion(this, "Delete the currently selected group?"))
            return;
        core_->stopRefreshing(true);
        deleteGroup(*node->item.group);
    } else if (node->kind() == ItemKind::Server) {
        if (state_.settings.confirmDeletion && !askDeletion(this, "Delete the currently selected server?"))
            return;
        CQServer* server = node->item.server;
        core_->stopRefreshing(true);
        core_->removeServer(*server);
    }
}

// Opens the group's properties sheet over an editable copy of its sources; the master list falls
// back to defaultMasters when none are stored. With rebuildOptions set, it opens on the first page
// with the games list focused.
void CMainFrame::editGroup(CQServerGroup& group, bool rebuildOptions)
{
    // A running rebuild reads the group's sources; the sheet edits them only between
    // rebuilds.
    if (core_->rebuilding(group))
        return;
    dialogs::GroupPropertiesSheet sheet(dialogs::GroupSourcesEdit::of(group),
                                        state_.masters.empty() ? defaultMasters() : state_.masters, this);
    if (rebuildOptions) {
        // The rebuild's options: the games it includes, on the first page.
        sheet.tabs()->setCurrentIndex(0);
        if (auto* games = sheet.findChild<QWidget*>(QStringLiteral("list1232")))
            games->setFocus();
    }
    // Checked again: the modal sheet runs its own event loop, so a rebuild can start while it is
    // open, and the edit is then dropped.
    if (sheet.exec() != QDialog::Accepted || core_->rebuilding(group))
        return;
    sheet.edited().applyTo(group);
    documentModified();
    if (TreeNode* groupNode = core_->tree().findGroupNode(&group))
        nodeChanged(*groupNode);
}

void CMainFrame::onGroupRebuildOptions()
{
    if (CQServerGroup* group = selectedGroup())
        editGroup(*group, true);
}

// The new group is the first group of a fresh document; if newDocument gives none, nothing is
// inserted. Its node is added to the tree and selected.
void CMainFrame::insertGroup()
{
    DocumentModel fresh = pellix::newDocument();
    if (fresh.groups.empty())
        return;
    document_.groups.push_back(std::move(fresh.groups.front()));
    CQServerGroup& group = *document_.groups.back();
    TreeNode& node = core_->addGroupToTree(group, false);
    documentModified();
    selectNode(node);
}

// Needs a selected group that is not being rebuilt; the dialog's address, port, kind and host name
// make the new server.
void CMainFrame::insertServer()
{
    CQServerGroup* group = selectedGroup();
    if (!group || core_->rebuilding(*group))
        return;
    dialogs::InsertServerDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const dialogs::InsertServerResult& entered = dialog.server();
    auto server = std::make_unique<CQServer>(entered.ip, entered.port, entered.kind);
    server->hostName = entered.hostName;
    // A server the group already holds is discarded; the document changed all the same
    // when the address joined the include list.
    if (CQServer* added = group->addServer(std::move(server), true)) {
        core_->buildServerNodes(*group);
        if (TreeNode* node = core_->tree().findServerNode(added)) {
            core_->refreshItem(*node, {}, false);
            selectNode(*node);
        }
    }
    documentModified();
}

// Remembers the dragged items in dragged_, so the drop or the end of the drag can remove them on a
// move. An empty selection returns null and no drag starts.
QMimeData* CMainFrame::dragData(const std::vector<ClipSource>& items)
{
    if (items.empty())
        return nullptr;
    dragged_ = items;
    return makeClipData(items);
}

// Keeps only the items the document still holds: a group found by pointer in document_.groups, a
// server by having a tree node. Refreshes and deletions can run while a drag is under way.
std::vector<ClipSource> CMainFrame::presentItems(const std::vector<ClipSource>& items) const
{
    std::vector<ClipSource> present;
    for (const ClipSource& item : items) {
        const bool found = item.group ? std::any_of(document_.groups.begin(), document_.groups.end(),
                                                    [&](const auto& g) { return g.get() == item.group; })
                                      : core_->tree().findServerNode(item.server) != nullptr;
        if (found)
            present.push_back(item);
    }
    return present;
}

// Runs a drag from either view in place of QTreeView's own. Only column-0, drag-enabled indexes
// count, so each row gives one item. The proposed action is the view's default when it is
// supported, else Copy. When dragRunner_ is set it replaces QDrag::exec, and the drag object is
// released with deleteLater.
void CMainFrame::runDrag(QTreeView* view, Qt::DropActions supported)
{
    QModelIndexList indexes;
    for (const QModelIndex& index : view->selectionModel()->selectedIndexes())
        if (index.column() == 0 && (view->model()->flags(index) & Qt::ItemIsDragEnabled))
            indexes.push_back(index);
    if (indexes.isEmpty())
        return;
    QMimeData* data = view->model()->mimeData(indexes);  // remembers the items in dragged_
    if (!data)
        return;
    auto* drag = new QDrag(view);
    drag->setMimeData(data);
    const Qt::DropAction proposed =
        (view->defaultDropAction() & supported) ? view->defaultDropAction() : Qt::CopyAction;
    const Qt::DropAction done = dragRunner_ ? dragRunner_(*drag, supported, proposed) : drag->exec(supported, proposed);
    // A drop into this window has dealt with the items already (dragged_ is empty then);
    // a move into another window takes away those still here.
    if (done == Qt::MoveAction && !dragged_.empty())
        deleteSources(presentItems(dragged_));
    dragged_.clear();
    if (dragRunner_)
        drag->deleteLater();
}

bool CMainFrame::dropOnTree(const QMimeData* data, Qt::DropAction action, const QModelIndex& target)
{
    TreeNode* node = treeModel_->nodeAt(target);
    CQServerGroup* group = node ? node->item.group : nullptr;
    // Refreshes went on during the drag: only items still in the document go.
    const std::vector<ClipSource> moved = presentItems(dragged_);
    // Cleared before pasting, so runDrag finds it empty and does not remove the items a second
    // time.
    dragged_.clear();
    // A move onto the group the servers came from changes nothing.
    const bool samePlace =
        action == Qt::MoveAction && !moved.empty() && std::all_of(moved.begin(), moved.end(), [&](const ClipSource& s) {
            return s.server && group && group->findServer(*s.server) == s.server;
        });
    if (samePlace)
        return false;
    // On a move, the originals go only after the paste succeeded; a failed paste leaves them where
    // they were.
    const bool pasted = pasteData(data, group);
    if (pasted && action == Qt::MoveAction)
        deleteSources(moved);
    return pasted;
}

}  // namespace pellix::ui
