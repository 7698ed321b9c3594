#pragma once
// The tree view's model over the document's server tree. The model keeps, per shown
// node, a row of its own (the node, its shown children, a snapshot of what it draws),
// so it can tell Qt what changed after the core has changed the tree. Model indexes
// point at these rows, never at the core's nodes, and a row goes (announced to Qt)
// when the core says its node is about to be destroyed. data() reads only snapshots;
// a row's snapshot is taken the first time a view asks for it (the players under
// collapsed servers are never drawn), and only rows already taken are compared and
// announced when their node changes.
#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "browser/doc/server_tree.h"

namespace pellix::ui {

struct LabelOptions {
    bool showAddresses = false;
    bool showPorts = false;
};

class TreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TreeModel(ServerTree& tree, const LabelOptions& labels, QObject* parent = nullptr);
    ~TreeModel() override;

    // The core's notifications (TreeViewPort).
    void nodeChanged(TreeNode& node);
    // Between beginBatch() and the matching endBatch() (they nest), nodeChanged only
    // notes the node; flushChanges() or the last endBatch() takes the snapshots and tells
    // the views once per run of neighbouring rows whose snapshot changed. Rows that go
    // in between are simply left out.
    void beginBatch() { ++batchDepth_; }
    void endBatch();
    void flushChanges();
    void nodeRemoving(TreeNode& node);
    void childrenChanged(TreeNode& node);
    void labelsChanged();
    // Forgets every row (before the tree goes away).
    void detach();

    TreeNode* nodeAt(const QModelIndex& index) const;
    QModelIndex indexOf(const TreeNode* node) const;
    // Whether the model shows the node (it has a row).
    bool showsNode(const TreeNode* node) const { return rows_.contains(node); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Servers whose host runs an agent are drawn in bold.
    std::function<bool(const CQServer&)> hasAgent;

    // Drag and drop: the frame fills these in (clipboard formats).
    std::function<QMimeData*(const QModelIndexList&)> makeDragData;
    std::function<bool(const QMimeData*, Qt::DropAction, const QModelIndex&)> dropData;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

private:
    struct Row {
        TreeNode* node = nullptr;
        Row* parent = nullptr;
        int place = 0;       // row number among the parent's rows
        unsigned stamp = 0;  // childrenChanged's mark of the rows it keeps
        std::vector<Row*> rows;
        // The snapshot: taken on first read (data() is const).
        mutable QString label;
        mutable QIcon image;
        mutable bool bold = false;
        mutable bool taken = false;
    };

    Row* makeRow(TreeNode& node, Row* parent);
    Row* rowOf(const TreeNode* node) const { return rows_.value(node, nullptr); }
    void dropRow(Row* row);
    // Takes the row's snapshot. Returns whether the label, image or boldness changed; a
    // row not taken before counts as unchanged (no view has shown it).
    bool snapshot(const Row& row) const;
    // Takes the snapshot of a row a view has read again; false for a row not read yet,
    // which is left for its first read.
    bool retake(const Row& row) const;
    // The row, its snapshot taken now when it has not been yet.
    const Row& shownRow(const QModelIndex& index) const;
    // dataChanged for each run of neighbouring rows among these (sorted here).
    void emitRuns(std::vector<Row*>& rows);
    QModelIndex indexOfRow(const Row* row) const;
    static void renumber(Row& row);
    void updateChildSnapshots(Row& row);

    ServerTree& tree_;
    const LabelOptions& labels_;
    // Rows live in a pool and are reused: a big group's player rows come and go by the
    // tens of thousands, and the index is an open table (no allocation per entry).
    QHash<const TreeNode*, Row*> rows_;
    std::deque<Row> pool_;
    std::vector<Row*> freeRows_;
    Row* top_ = nullptr;  // the root's row
    unsigned stamp_ = 0;
    int batchDepth_ = 0;
    std::vector<const TreeNode*> pending_;  // changed while batched; may have gone since
};

}  // namespace pellix::ui
