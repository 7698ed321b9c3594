/*
 * Mirrors the core's server tree as pooled rows that Qt's model indexes point into, and keeps
 * those rows in step with the core through its notifications. The constructor builds a row for the
 * root and every shown descendant. nodeChanged, childrenChanged, nodeRemoving and labelsChanged
 * then retake snapshots and add, drop or reorder rows, each wrapped in the matching Qt begin/end
 * pair or dataChanged signal. Batching holds nodeChanged back in pending_ until flushChanges,
 * which merges neighbouring rows into runs through emitRuns. data() reads only snapshots, which
 * shownRow takes lazily, and drag and drop go to callbacks the frame sets.
 */
#include "browser/ui/models/tree_model.h"

#include <QMimeData>
#include <algorithm>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "browser/model/quake_text.h"
#include "browser/ui/models/node_images.h"

namespace pellix::ui {

// Builds rows for the whole shown tree at once but takes no snapshot; each row's label and image
// wait for its first data() call.
TreeModel::TreeModel(ServerTree& tree, const LabelOptions& labels, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), labels_(labels)
{
    top_ = makeRow(tree_.root(), nullptr);
}

TreeModel::~TreeModel() = default;

TreeModel::Row* TreeModel::makeRow(TreeNode& node, Row* parent)
{
    Row* raw = nullptr;
    // A freed row is reused before the pool grows; growing a deque at its end keeps every existing
    // row's address fixed, which the raw pointers in rows_, in parents and in model indexes rely
    // on.
    if (freeRows_.empty()) {
        raw = &pool_.emplace_back();
    } else {
        raw = freeRows_.back();
        freeRows_.pop_back();
    }
    // A reused row arrives from dropRow with its snapshot cleared and taken false, so only the
    // links need setting here.
    raw->node = &node;
    raw->parent = parent;
    raw->place = 0;
    raw->stamp = 0;
    rows_.insert(&node, raw);
    // Children are added in the core's order with hidden ones skipped, so a row's place is its
    // position among the shown children.
    for (const auto& child : node.children) {
        if (!child->shown)
            continue;
        Row* childRow = makeRow(*child, raw);
        childRow->place = static_cast<int>(raw->rows.size());
        raw->rows.push_back(childRow);
    }
    return raw;
}

void TreeModel::dropRow(Row* row)
{
    // Frees the subtree depth first; the caller has already unlinked the row from its parent's
    // list inside a removal announcement.
    for (Row* child : row->rows)
        dropRow(child);
    rows_.remove(row->node);
    row->node = nullptr;
    row->parent = nullptr;
    row->rows.clear();
    // Clearing the snapshot lets the next node to get this row start as never read, so its first
    // snapshot reports no change.
    row->label.clear();
    row->image = QIcon();
    row->bold = false;
    row->taken = false;
    freeRows_.push_back(row);
}

void TreeModel::renumber(Row& row)
{
    for (std::size_t i = 0; i < row.rows.size(); ++i)
        row.rows[i]->place = static_cast<int>(i);
}

bool TreeModel::snapshot(const Row& row) const
{
    const TreeNode& node = *row.node;
    // The label follows the current address and port options and is converted from game text to
    // UTF-8.
    QString label =
        QString::fromStdString(quakeTextToUtf8(ServerTree::label(node, labels_.showAddresses, labels_.showPorts)));
    // Starting from the old values keeps them where a case sets nothing: bold is recomputed only
    // for servers, and a player whose index is past the server's list keeps its old swatch.
    QIcon image = row.image;
    bool bold = row.bold;
    switch (node.kind()) {
    case ItemKind::Root:
        image = rootImage();
        break;
    case ItemKind::Group:
        image = groupImage(node.groupState);
        break;
    case ItemKind::Server:
        image = serverImage(node.item.server->kind, serverImageState(*node.item.server));
        bold = hasAgent && hasAgent(*node.item.server);
        break;
    case ItemKind::Player: {
        const CQServer& server = *node.item.server;
        // The player list is read only while holding the server's lock.
        std::lock_guard guard(server.lock);
        const auto index = static_cast<std::size_t>(node.item.player);
        if (index < server.playerList.size())
            image = playerSwatch(server.playerList[index]->topColor, server.playerList[index]->bottomColor);
        break;
    }
    }
    // The images come from caches: the same picture is the same icon.
    const bool changed =
        row.taken && (label != row.label || image.cacheKey() != row.image.cacheKey() || bold != row.bold);
    row.label = std::move(label);
    row.image = std::move(image);
    row.bold = bold;
    // From now on the row is compared and announced whenever its node changes.
    row.taken = true;
    return changed;
}

// A row never read stays untaken: no snapshot is taken, and false means there is nothing to
// announce.
bool TreeModel::retake(const Row& row) const { return row.taken && snapshot(row); }

const TreeModel::Row& TreeModel::shownRow(const QModelIndex& index) const
{
    const Row& row = *static_cast<Row*>(index.internalPointer());
    // The snapshot fields are mutable, so this const path fills them on the row's first read.
    if (!row.taken)
        snapshot(row);
    return row;
}

void TreeModel::emitRuns(std::vector<Row*>& rows)
{
    // Sorts by parent, where pointer order only serves to group rows, then by place. Example:
    // places 2, 3, 4 and 7 under one parent give two signals, rows 2 to 4 and row 7.
    std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) {
        return a->parent != b->parent ? std::less<const Row*>()(a->parent, b->parent) : a->place < b->place;
    });
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        // The run grows while the next row has the same parent and the very next place.
        while (last + 1 < rows.size() && rows[last + 1]->parent == rows[first]->parent &&
               rows[last + 1]->place == rows[last]->place + 1)
            ++last;
        Q_EMIT dataChanged(indexOfRow(rows[first]), indexOfRow(rows[last]));
        first = last + 1;
    }
}

void TreeModel::detach()
{
    // Everything is forgotten inside one reset, pending changes included. With top_ null the view
    // sees no rows, and each later notification finds no row and returns.
    beginResetModel();
    pending_.clear();
    rows_.clear();
    freeRows_.clear();
    // The pool goes last, after the containers that point into it.
    pool_.clear();
    top_ = nullptr;
    endResetModel();
}

QModelIndex TreeModel::indexOfRow(const Row* row) const
{
    if (!row)
        return {};
    // The internal pointer is the row itself and only column 0 exists, so the row's place is all
    // the index needs.
    return createIndex(row->place, 0, const_cast<Row*>(row));
}

QModelIndex TreeModel::indexOf(const TreeNode* node) const { return indexOfRow(rowOf(node)); }

TreeNode* TreeModel::nodeAt(const QModelIndex& index) const
{
    // An index from another model does not point at a row of this one, so it yields nullptr.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<Row*>(index.internalPointer())->node;
}

void TreeModel::nodeChanged(TreeNode& node)
{
    // A node without a row is hidden or lies under a hidden node, so there is nothing to announce.
    Row* row = rowOf(&node);
    if (!row)
        return;
    if (batchDepth_ > 0) {
        // Only the node is noted; its row may go before the flush, which looks it up again.
        pending_.push_back(&node);
        return;
    }
    // A view finds a row's place by searching its shown rows: unchanged rows are not announced.
    if (!retake(*row))
        return;
    const QModelIndex index = indexOfRow(row);
    Q_EMIT dataChanged(index, index);
}

void TreeModel::endBatch()
{
    // An endBatch without a matching beginBatch leaves the depth at zero and flushes nothing.
    if (batchDepth_ > 0 && --batchDepth_ == 0)
        flushChanges();
}

void TreeModel::flushChanges()
{
    if (pending_.empty())
        return;
    std::vector<Row*> changed;
    changed.reserve(pending_.size());
    // A node noted twice changes only the first time.
    for (const TreeNode* node : pending_) {
        // A node destroyed since it was noted has no row now and is skipped.
        Row* row = rowOf(node);
        if (row && retake(*row))
            changed.push_back(row);
    }
    pending_.clear();
    emitRuns(changed);
}

void TreeModel::nodeRemoving(TreeNode& node)
{
    Row* row = rowOf(&node);
    if (!row)
        return;
    // Only the root's row has no parent, and losing it resets the whole model instead of removing
    // one row.
    if (!row->parent) {
        detach();
        return;
    }
    Row* parent = row->parent;
    const int place = row->place;
    beginRemoveRows(indexOfRow(parent), place, place);
    // The row is unlinked and its siblings are renumbered before endRemoveRows, so views see
    // places that match the new list; dropRow then frees the subtree.
    parent->rows.erase(parent->rows.begin() + place);
    renumber(*parent);
    dropRow(row);
    endRemoveRows();
}

void TreeModel::childrenChanged(TreeNode& node)
{
    Row* parentRow = rowOf(&node);
    if (!parentRow)
        return;
    Row& parent = *parentRow;
    const QModelIndex parentIndex = indexOfRow(&parent);

    // One look-up per shown child: its row, or nullptr when it has none yet. Rows of shown
    // children get this call's stamp; the others go.
    const unsigned stamp = ++stamp_;
    std::vector<std::pair<TreeNode*, Row*>> shown;
    shown.reserve(node.children.size());
    // anyNew tells whether any shown child still lacks a row, so the insertion step can be skipped
    // when none does.
    bool anyNew = false;
    for (const auto& child : node.children) {
        if (!child->shown)
            continue;
        Row* row = rowOf(child.get());
        if (row)
            row->stamp = stamp;
        anyNew = anyNew || !row;
        shown.emplace_back(child.get(), row);
    }

    // Rows whose nodes are no longer shown go first, a run at a time from the end.
    for (int i = static_cast<int>(parent.rows.size()) - 1; i >= 0;) {
        if (parent.rows[i]->stamp == stamp) {
            --i;
            continue;
        }
        // Walking back from i finds the start of the run of unmarked rows, so each run takes one
        // beginRemoveRows. Example: stamps kept, gone, gone, kept, gone remove row 4 first, then
        // rows 1 to 2.
        int first = i;
        while (first > 0 && parent.rows[first - 1]->stamp != stamp)
            --first;
        beginRemoveRows(parentIndex, first, i);
        std::vector<Row*> gone(parent.rows.begin() + first, parent.rows.begin() + i + 1);
        parent.rows.erase(parent.rows.begin() + first, parent.rows.begin() + i + 1);
        renumber(parent);
        for (Row* row : gone)
            dropRow(row);
        endRemoveRows();
        // Rows before first are untouched by the erase, so the walk goes on from there.
        i = first - 1;
    }

    // New shown nodes are appended (their snapshots are taken when first read), then the
    // rows take the tree's order.
    const std::size_t kept = parent.rows.size();
    if (anyNew) {
        const int first = static_cast<int>(parent.rows.size());
        // count is at least one here because anyNew was set.
        const auto count = std::count_if(shown.begin(), shown.end(), [](const auto& s) { return !s.second; });
        beginInsertRows(parentIndex, first, first + static_cast<int>(count) - 1);
        // The structured binding refers into shown, so filling row here leaves shown naming a row
        // for every shown child, which the reordering below relies on.
        for (auto& [child, row] : shown) {
            if (row)
                continue;
            row = makeRow(*child, &parent);
            row->stamp = stamp;
            row->place = static_cast<int>(parent.rows.size());
            parent.rows.push_back(row);
        }
        endInsertRows();
    }

    // The rows already follow the tree when each position holds the row of the same shown child,
    // and then no layout change is sent.
    bool sameOrder = shown.size() == parent.rows.size();
    for (std::size_t i = 0; i < shown.size() && sameOrder; ++i)
        sameOrder = shown[i].second == parent.rows[i];
    if (!sameOrder) {
        std::vector<Row*> ordered;
        ordered.reserve(shown.size());
        for (const auto& entry : shown)
            ordered.push_back(entry.second);
        Q_EMIT layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes still carry the old places. Those whose row sits under this parent
        // are moved to the row's new place, and all others keep theirs.
        const QModelIndexList before = persistentIndexList();
        parent.rows = std::move(ordered);
        renumber(parent);
        for (const QModelIndex& old : before) {
            Row* row = static_cast<Row*>(old.internalPointer());
            if (row->parent == &parent)
                changePersistentIndex(old, createIndex(row->place, old.column(), row));
        }
        Q_EMIT layoutChanged({QPersistentModelIndex(parentIndex)}, QAbstractItemModel::VerticalSortHint);
    }

    // Player nodes are kept and renamed when their server's players change.
    if (node.kind() == ItemKind::Server && kept > 0)
        updateChildSnapshots(parent);
}

void TreeModel::updateChildSnapshots(Row& row)
{
    std::vector<Row*> changed;
    // Rows appended just now are untaken and return false, so only rows already read whose
    // snapshot changed are announced.
    for (Row* child : row.rows)
        if (retake(*child))
            changed.push_back(child);
    emitRuns(changed);
}

void TreeModel::labelsChanged()
{
    std::vector<Row*> changed;
    // Every label depends on the options, so every read row is retaken; std::as_const stops the
    // hash from detaching while it is iterated.
    for (Row* row : std::as_const(rows_))
        if (retake(*row))
            changed.push_back(row);
    emitRuns(changed);
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    // The top level holds a single row, the root's, and none once detached.
    if (!parent.isValid())
        return (row == 0 && top_) ? indexOfRow(top_) : QModelIndex();
    const Row* p = static_cast<Row*>(parent.internalPointer());
    if (row >= static_cast<int>(p->rows.size()))
        return {};
    return indexOfRow(p->rows[row]);
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    const Row* row = static_cast<Row*>(child.internalPointer());
    // The root's row has no parent, and the resulting invalid index is how Qt marks the top level.
    return indexOfRow(row->parent);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return top_ ? 1 : 0;
    // Only column 0 has children.
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(static_cast<Row*>(parent.internalPointer())->rows.size());
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Roles the model does not draw are turned away before shownRow, so they never trigger a
    // snapshot.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::DecorationRole:
    case Qt::FontRole:
        break;
    default:
        return {};
    }
    const Row* row = &shownRow(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row->label;
    case Qt::DecorationRole:
        return row->image;
    case Qt::FontRole:
        // A font is returned only for bold rows; otherwise the view uses its own.
        if (row->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const
{
    // The empty area outside the rows accepts drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Row* row = static_cast<Row*>(index.internalPointer());
    // Player rows can be neither dragged nor dropped onto.
    if (row->node->kind() != ItemKind::Player)
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return flags;
}

QStringList TreeModel::mimeTypes() const
{
    return {QString::fromLatin1(kServersClipboardFormat), QString::fromLatin1(kGroupsClipboardFormat)};
}

QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const
{
    // Without the frame's callback there is nothing to drag.
    return makeDragData ? makeDragData(indexes) : nullptr;
}

bool TreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex& parent)
{
    // The drop's row and column are ignored, so only the parent the items land on is passed on;
    // without a callback the drop is refused.
    return dropData ? dropData(data, action, parent) : false;
}

}  // namespace pellix::ui
