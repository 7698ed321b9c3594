#pragma once
// The tree and list views of the frame: a drag they start is run by the frame, which
// knows what a move takes away from the document.
#include <QTreeView>
#include <functional>

namespace pellix::ui {

class DragSourceView : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void(Qt::DropActions)> startDragHook;

protected:
    void startDrag(Qt::DropActions supported) override
    {
        if (startDragHook)
            startDragHook(supported);
        else
            QTreeView::startDrag(supported);
    }
};

}  // namespace pellix::ui
