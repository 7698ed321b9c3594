#pragma once
// The list view's model: the servers of the selected group (or of every group for the
// root) in server mode, the players of the selected server in player mode. Server rows
// hold their node and a snapshot of the cells, taken the first time a view asks for the
// row (a group of ten thousand servers shows a few dozen at a time); only rows already
// taken are compared and announced when their server changes. A row goes (announced to
// Qt) when the core says its node is about to be destroyed. Player rows are snapshots of the server's
// player list, taken under the server's lock. The core owns order and filtering: the
// rows follow the tree's order of shown server nodes.
#include <QAbstractTableModel>
#include <QIcon>
#include <QHash>
#include <functional>
#include <vector>

#include "browser/doc/server_tree.h"
#include "browser/ui/models/list_columns.h"
#include "browser/ui/models/tree_model.h"

namespace pellix::ui {

class ServerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ServerListModel(const LabelOptions& labels, QObject* parent = nullptr);

    // The node whose servers or players the list shows: root or group (servers), server
    // or player (that server's players); nullptr shows nothing.
    void setSource(TreeNode* node);
    TreeNode* source() const { return source_; }
    ListMode mode() const { return mode_; }
    // The game of the shown server in player mode (decides the columns).
    int playerGameKind() const { return gameKind_; }
    const std::vector<ListColumn>& columns() const { return listColumns(mode_, gameKind_); }
    // The column set setSource(node) would show.
    static const std::vector<ListColumn>& columnsFor(const TreeNode* node);
    // The server the list shows players of, or nullptr.
    CQServer* shownServer() const;

    // The core's notifications.
    void nodeChanged(TreeNode& node);
    // Between beginBatch() and the matching endBatch() (they nest), nodeChanged only
    // notes the node; flushChanges() or the last endBatch() takes the snapshots of the
    // noted rows in one pass and tells the views once per run of neighbouring rows whose
    // cells changed.
    void beginBatch() { ++batchDepth_; }
    void endBatch();
    void flushChanges();
    void nodeRemoving(TreeNode& node);
    void childrenChanged(TreeNode& node);
    void labelsChanged();
    void serverRefreshed(const CQServer& server);

    // Server mode: the server node of a row; player mode: nullptr.
    TreeNode* serverNodeAt(int row) const;
    // Player mode: the player's name as the server sent it.
    std::string playerNameAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Around a change of the column set: the widths of the old set are stored first,
    // the new set's are read after.
    std::function<void()> columnsAboutToChange;
    std::function<void()> columnsChanged;

    std::function<QMimeData*(const QModelIndexList&)> makeDragData;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

private:
    struct Row {
        TreeNode* node = nullptr;  // server mode
        std::string rawName;       // player mode: the name as sent
        // The snapshot: taken on first read in server mode (data() is const).
        mutable QStringList cells;
        mutable QIcon image;
        mutable bool taken = false;
        unsigned stamp = 0;  // syncServerRows' mark of the rows it keeps
    };

    bool coversNode(const TreeNode& node) const;  // node is the source or holds it
    bool listsServersOf(const TreeNode& group) const;
    std::vector<TreeNode*> wantedServerNodes() const;
    void syncServerRows();
    // Takes the row's snapshot. Returns whether the cells or the image changed; a row
    // not taken before counts as unchanged (no view has shown it).
    bool snapshotServer(const Row& row) const;
    // Takes the snapshot of the server row at a (-1: none) again when a view has read it;
    // false for a row not read yet, which is left for its first read.
    bool retakeServer(int at) const;
    // The row's snapshot, taken now when it has not been yet.
    const Row& shownRow(int at) const;
    void emitRowChanged(int first, int last);
    // Server mode: the row of each node, rebuilt after rows go or move.
    void reindex();
    int rowOfNode(const TreeNode* node) const { return rowOf_.value(node, -1); }
    void loadPlayers();

    const LabelOptions& labels_;
    TreeNode* source_ = nullptr;
    ListMode mode_ = ListMode::Servers;
    int gameKind_ = 0;
    std::vector<Row> rows_;
    QHash<const TreeNode*, int> rowOf_;
    unsigned stamp_ = 0;
    int batchDepth_ = 0;
    std::vector<const TreeNode*> pending_;  // changed while batched; may have gone since
};

}  // namespace pellix::ui
