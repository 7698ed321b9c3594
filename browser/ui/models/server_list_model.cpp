/*
 * Backs the list beside the tree. setSource chooses what it shows: either the servers under a
 * group or the root, or the players of one server. Server rows hold only a node pointer until they
 * are shown; shownRow then takes a snapshot of label, ping, map, players and game. Later notices
 * retake that snapshot and emit dataChanged only when something visible differs. The tree notices
 * keep rows_ and the node-to-row index rowOf_ in step, and while batchDepth_ is above zero,
 * changed nodes queue in pending_ and are flushed as merged row ranges.
 */
#include "browser/ui/models/server_list_model.h"

#include <QMimeData>
#include <algorithm>

#include "browser/model/cq_server_group.h"
#include "browser/model/document_format.h"
#include "browser/model/quake_text.h"
#include "browser/ui/models/node_images.h"

namespace pellix::ui {

namespace {

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString quake(const std::string& raw) { return QString::fromStdString(quakeTextToUtf8(raw)); }

// A player node stands for its server, so selecting a player lists that server's players.
TreeNode* serverNodeOf(TreeNode* node)
{
    if (node && node->kind() == ItemKind::Player)
        return node->parent;
    return node;
}

}  // namespace

ServerListModel::ServerListModel(const LabelOptions& labels, QObject* parent)
    : QAbstractTableModel(parent), labels_(labels)
{
}

const std::vector<ListColumn>& ServerListModel::columnsFor(const TreeNode* node)
{
    // A server or player node picks columns by its server's game kind; anything else, null
    // included, gets the server columns.
    if (node && (node->kind() == ItemKind::Server || node->kind() == ItemKind::Player))
        return listColumns(ListMode::Players, node->item.server->kind);
    return listColumns(ListMode::Servers, 0);
}

CQServer* ServerListModel::shownServer() const
{
    // Returns null in servers mode or when there is no source.
    return mode_ == ListMode::Players && source_ ? source_->item.server : nullptr;
}

void ServerListModel::setSource(TreeNode* node)
{
    node = serverNodeOf(node);
    // Column sets are shared statics, so comparing addresses tells whether the header must change.
    // columnsAboutToChange then runs before the reset and columnsChanged after it, and only in
    // that case.
    const bool newColumns = &columnsFor(node) != &columns();
    if (newColumns && columnsAboutToChange)
        columnsAboutToChange();
    beginResetModel();
    source_ = node;
    rows_.clear();
    pending_.clear();
    if (node && node->kind() == ItemKind::Server) {
        mode_ = ListMode::Players;
        gameKind_ = node->item.server->kind;
        loadPlayers();
    } else {
        mode_ = ListMode::Servers;
        gameKind_ = 0;
        // With no source, the list stays empty in servers mode.
        if (node) {
            for (TreeNode* server : wantedServerNodes()) {
                // Server rows start untaken; shownRow fills their cells the first time they are
                // displayed.
                Row row;
                row.node = server;
                rows_.push_back(std::move(row));
            }
        }
    }
    reindex();
    endResetModel();
    if (newColumns && columnsChanged)
        columnsChanged();
}

bool ServerListModel::coversNode(const TreeNode& node) const
{
    // True when the node is the source or one of its ancestors, which means removing it takes the
    // source with it.
    for (const TreeNode* at = source_; at; at = at->parent)
        if (at == &node)
            return true;
    return false;
}

bool ServerListModel::listsServersOf(const TreeNode& group) const
{
    // A root source lists the servers of its groups, so a group directly under a root source also
    // counts.
    return mode_ == ListMode::Servers && source_ &&
           (source_ == &group || (source_->kind() == ItemKind::Root && group.parent == source_));
}

std::vector<TreeNode*> ServerListModel::wantedServerNodes() const
{
    std::vector<TreeNode*> nodes;
    auto addGroup = [&](const TreeNode& group) {
        for (const auto& child : group.children)
            if (child->shown)
                nodes.push_back(child.get());
    };
    // Callers make sure source_ is set before this runs. Only children flagged shown become rows,
    // in tree order and, for the root, group by group.
    if (source_->kind() == ItemKind::Root) {
        for (const auto& group : source_->children)
            addGroup(*group);
    } else {
        addGroup(*source_);
    }
    return nodes;
}

bool ServerListModel::snapshotServer(const Row& row) const
{
    const CQServer& server = *row.node->item.server;
    // Only map and the game rule are copied under the lock. The row is const here, so cells, image
    // and taken must be mutable members for data() to fill them lazily.
    std::string label = server.treeLabel(labels_.showAddresses, labels_.showPorts);
    std::string map, game;
    {
        std::lock_guard guard(server.lock);
        map = server.map;
        game = server.rules.value("*gamedir");
    }
    QStringList cells = {quake(label), text(pingText(server.ping)), quake(map),
                         text(playersText(server.players, server.maxPlayers)), quake(game)};
    QIcon image = serverImage(server.kind, serverImageState(server));
    // The images come from a cache: the same picture is the same icon.
    const bool changed = row.taken && (cells != row.cells || image.cacheKey() != row.image.cacheKey());
    row.cells = std::move(cells);
    row.image = std::move(image);
    row.taken = true;
    return changed;
}

bool ServerListModel::retakeServer(int at) const
{
    // A negative index means the node has no row in this list.
    if (at < 0)
        return false;
    const Row& row = rows_[static_cast<std::size_t>(at)];
    // Rows that were never shown are skipped, because they get a fresh snapshot when first
    // displayed and need no dataChanged.
    return row.taken && snapshotServer(row);
}

const ServerListModel::Row& ServerListModel::shownRow(int at) const
{
    const Row& row = rows_[static_cast<std::size_t>(at)];
    // Player rows are already taken when loaded, so only server rows can reach the snapshot here.
    if (!row.taken && row.node)
        snapshotServer(row);
    return row;
}

void ServerListModel::emitRowChanged(int first, int last)
{
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

void ServerListModel::loadPlayers()
{
    const CQServer& server = *source_->item.server;
    // Players are copied whole under the lock, so player rows are always taken and never need a
    // later snapshot.
    std::lock_guard guard(server.lock);
    rows_.reserve(server.playerList.size());
    for (const auto& p : server.playerList) {
        Row row;
        row.rawName = p->name;
        const QString name = quake(p->name);
        const QString frags = QString::number(p->frags);
        const QString connected = text(connectedText(p->connectTime));
        // The cell order must match the column sets that listColumns gives for the same game kind.
        switch (gameKind_) {
        case kQuakeWorld:
            row.cells = {name, frags, connected, QString::number(p->ping), quake(p->skin)};
            break;
        case kQuake2:
            row.cells = {name, frags, QString::number(p->ping)};
            break;
        default:
            row.cells = {name, frags, connected, text(p->address)};
            break;
        }
        row.image = playerSwatch(p->topColor, p->bottomColor);
        row.taken = true;
        rows_.push_back(std::move(row));
    }
}

void ServerListModel::nodeChanged(TreeNode& node)
{
    // Per-node notices are ignored in players mode; player changes arrive through childrenChanged
    // and serverRefreshed.
    if (mode_ != ListMode::Servers || node.kind() != ItemKind::Server)
        return;
    // Inside a batch the node is only queued; duplicates are allowed and handled when the queue is
    // flushed.
    if (batchDepth_ > 0) {
        pending_.push_back(&node);
        return;
    }
    const int at = rowOfNode(&node);
    if (retakeServer(at))
        emitRowChanged(at, at);
}

void ServerListModel::reindex()
{
    rowOf_.clear();
    if (mode_ != ListMode::Servers)
        return;
    rowOf_.reserve(static_cast<qsizetype>(rows_.size()));
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rowOf_.insert(rows_[i].node, static_cast<int>(i));
}

void ServerListModel::endBatch()
{
    // Nested batches flush once, when the outermost one ends; an extra endBatch at depth zero does
    // nothing.
    if (batchDepth_ > 0 && --batchDepth_ == 0)
        flushChanges();
}

void ServerListModel::flushChanges()
{
    if (pending_.empty())
        return;
    std::vector<int> changed;
    if (mode_ == ListMode::Servers) {
        // A node noted twice changes only the first time.
        for (const TreeNode* node : pending_) {
            const int at = rowOfNode(node);
            if (retakeServer(at))
                changed.push_back(at);
        }
    }
    pending_.clear();
    // Sorting lets the loop merge neighbouring rows: changed rows 7, 3, 4 and 5 become two
    // signals, for rows 3..5 and 7..7.
    std::sort(changed.begin(), changed.end());
    for (std::size_t first = 0; first < changed.size();) {
        std::size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1)
            ++last;
        emitRowChanged(changed[first], changed[last]);
        first = last + 1;
    }
}

void ServerListModel::nodeRemoving(TreeNode& node)
{
    if (!source_)
        return;
    if (coversNode(node)) {
        setSource(nullptr);
        return;
    }
    if (mode_ != ListMode::Servers)
        return;
    // The node itself or the group holding rows.
    bool removed = false;
    // The loop walks from the end, so erasing row i leaves the indexes still to visit unchanged.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0; --i) {
        const TreeNode* rowNode = rows_[static_cast<std::size_t>(i)].node;
        // The second test catches a removed group that holds listed servers, as happens under a
        // root source.
        if (rowNode == &node || rowNode->parent == &node) {
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
            removed = true;
        }
    }
    // Any erase leaves rowOf_ stale, so it is rebuilt once at the end.
    if (removed)
        reindex();
}

void ServerListModel::childrenChanged(TreeNode& node)
{
    if (!source_)
        return;
    if (mode_ == ListMode::Players) {
        // In players mode, only a change to the shown server's own children matters, and it
        // reloads the players.
        if (&node == source_)
            serverRefreshed(*source_->item.server);
        return;
    }
    // A change to the root's own child list means groups came or went, which also changes the
    // wanted rows.
    if (listsServersOf(node) || (source_->kind() == ItemKind::Root && &node == source_))
        syncServerRows();
}

void ServerListModel::syncServerRows()
{
    const std::vector<TreeNode*> wanted = wantedServerNodes();
    // One look-up per wanted node: rows found get this call's stamp, the others go.
    const unsigned stamp = ++stamp_;
    std::vector<TreeNode*> added;
    for (TreeNode* node : wanted) {
        const int at = rowOfNode(node);
        if (at >= 0)
            rows_[static_cast<std::size_t>(at)].stamp = stamp;
        else
            added.push_back(node);
    }
    bool removed = false;
    // Walks down from the end and removes each run of unstamped rows with one begin/end pair. With
    // stamps K, x, x, K, x at rows 0..4, it removes rows 4..4 and then rows 1..2.
    for (int i = static_cast<int>(rows_.size()) - 1; i >= 0;) {
        if (rows_[static_cast<std::size_t>(i)].stamp == stamp) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && rows_[static_cast<std::size_t>(first - 1)].stamp != stamp)
            --first;
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        removed = true;
        i = first - 1;
    }
    if (removed)
        reindex();
    if (!added.empty()) {
        // New nodes are appended at the end, and the reorder below moves them into tree order.
        // Their index entries are added one by one, because rowOf_ is current after the removals.
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (TreeNode* node : added) {
            Row row;
            row.node = node;
            row.stamp = stamp;
            rowOf_.insert(node, static_cast<int>(rows_.size()));
            rows_.push_back(std::move(row));
        }
        endInsertRows();
    }
    // After the removals and appends, rows_ holds exactly the wanted nodes, so comparing positions
    // decides whether a reorder is needed.
    bool sameOrder = true;
    for (std::size_t i = 0; i < wanted.size() && sameOrder; ++i)
        sameOrder = rows_[i].node == wanted[i];
    if (sameOrder)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newPlace maps each old row to its new row, so persistent indexes follow their node.
    std::vector<int> newPlace(rows_.size());
    std::vector<Row> ordered;
    ordered.reserve(rows_.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        // rowOf_ is read before reindex, so it still gives the old positions.
        const auto old = static_cast<std::size_t>(rowOfNode(wanted[i]));
        newPlace[old] = static_cast<int>(i);
        ordered.push_back(std::move(rows_[old]));
    }
    rows_ = std::move(ordered);
    reindex();
    // Persistent indexes still carry the old row numbers here, and newPlace translates them.
    const QModelIndexList before = persistentIndexList();
    for (const QModelIndex& old : before)
        changePersistentIndex(old, index(newPlace[static_cast<std::size_t>(old.row())], old.column()));
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ServerListModel::labelsChanged()
{
    // Label options affect only server rows.
    if (mode_ != ListMode::Servers || rows_.empty())
        return;
    // retakeServer skips untaken rows, which will use the new labels when first shown; one
    // dataChanged then covers the whole table.
    for (int at = 0; at < rowCount(); ++at)
        retakeServer(at);
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void ServerListModel::serverRefreshed(const CQServer& server)
{
    if (mode_ != ListMode::Players || !source_ || source_->item.server != &server)
        return;
    // Rows that stay are updated in place, new ones appended, vanished ones removed.
    std::vector<Row> old = std::move(rows_);
    // loadPlayers writes into rows_, so the old rows are set aside while the fresh ones load, then
    // swapped back.
    rows_.clear();
    loadPlayers();
    std::vector<Row> fresh = std::move(rows_);
    rows_ = std::move(old);
    const int before = static_cast<int>(rows_.size());
    const int after = static_cast<int>(fresh.size());
    // Rows are matched by position, not by player. With 5 old and 3 new rows, rows 3..4 are
    // removed and rows 0..2 are replaced and reported as changed.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        rows_.resize(static_cast<std::size_t>(after));
        endRemoveRows();
    }
    for (int i = 0; i < std::min(before, after); ++i)
        rows_[static_cast<std::size_t>(i)] = std::move(fresh[static_cast<std::size_t>(i)]);
    if (std::min(before, after) > 0)
        Q_EMIT dataChanged(index(0, 0), index(std::min(before, after) - 1, columnCount() - 1));
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        for (int i = before; i < after; ++i)
            rows_.push_back(std::move(fresh[static_cast<std::size_t>(i)]));
        endInsertRows();
    }
}

TreeNode* ServerListModel::serverNodeAt(int row) const
{
    // Players mode has no server rows, so it returns null there, as it does for rows out of range.
    if (mode_ != ListMode::Servers || row < 0 || row >= rowCount())
        return nullptr;
    return rows_[static_cast<std::size_t>(row)].node;
}

std::string ServerListModel::playerNameAt(int row) const
{
    if (mode_ != ListMode::Players || row < 0 || row >= rowCount())
        return {};
    // Returns the raw name, before Quake text is decoded, unlike the shown cell.
    return rows_[static_cast<std::size_t>(row)].rawName;
}

int ServerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ServerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns().size());
}

QVariant ServerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // Roles other than display, decoration and alignment are answered before any row is touched,
    // so they never trigger a snapshot.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::DecorationRole:
        break;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            (columns()[static_cast<std::size_t>(index.column())].rightAligned ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    default:
        return {};
    }
    const Row& row = shownRow(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A row with fewer cells than columns shows empty text in the rest.
        return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
    case Qt::DecorationRole:
        // Only the first column carries the server image or the player swatch.
        return index.column() == 0 ? QVariant(row.image) : QVariant();
    default:
        return {};
    }
}

QVariant ServerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const ListColumn& column = columns()[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(column.title);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue((column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ServerListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only server rows can be dragged, and makeDragData builds their payload; when it is unset,
    // mimeData returns null.
    if (mode_ == ListMode::Servers)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList ServerListModel::mimeTypes() const
{
    return {QString::fromLatin1(kServersClipboardFormat), QString::fromLatin1(kGroupsClipboardFormat)};
}

QMimeData* ServerListModel::mimeData(const QModelIndexList& indexes) const
{
    return makeDragData ? makeDragData(indexes) : nullptr;
}

}  // namespace pellix::ui
