#pragma once
// Shared pieces of the window tests: a registry store and documents in a temporary
// folder, application state with every game folder known, and helpers that click tree
// nodes and list rows the way a user does.
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <string>

#include "browser/model/document_format.h"
#include "browser/ui/main_frame.h"
#include "browser/ui/models/server_list_model.h"
#include "browser/ui/models/tree_model.h"
#include "platform/registry.h"

namespace uitest {

using namespace pellix;
using namespace pellix::ui;

struct FrameFixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::Registry> registry;
    BrowserState state;

    FrameFixture()
    {
        registry = std::make_unique<platform::Registry>(path("registry"));
        state.allFoldersKnown = true;
        state.settings.refreshThreads = 4;
        state.settings.maxServerRetries = 1;
        state.settings.msWaitForReply = 300;
        state.settings.confirmDeletion = false;
    }
    std::string path(const char* name) const
    {
        return (dir.path() + QLatin1Char('/') + QLatin1String(name)).toStdString();
    }

    // Writes the document and returns its path.
    std::string save(DocumentModel& document, const char* name = "test.plx") const
    {
        const std::string file = path(name);
        if (saveDocumentFile(file, document) != -1)
            throw std::runtime_error("document not written");
        return file;
    }
};

inline std::unique_ptr<CQServerGroup> makeGroup(const std::string& name)
{
    auto group = std::make_unique<CQServerGroup>();
    group->name = name;
    group->refreshOnLoad = 0;
    return group;
}

// The tree node's index, found by label among the shown rows.
inline QModelIndex findTreeRow(const TreeModel& model, const QString& label, const QModelIndex& parent = {})
{
    for (int i = 0; i < model.rowCount(parent); ++i) {
        const QModelIndex index = model.index(i, 0, parent);
        if (index.data().toString() == label)
            return index;
        const QModelIndex below = findTreeRow(model, label, index);
        if (below.isValid())
            return below;
    }
    return {};
}

// Shown and active, so that the window's shortcuts reach their actions.
inline bool showFrame(CMainFrame& frame)
{
    frame.show();
    frame.activateWindow();
    return QTest::qWaitForWindowActive(&frame);
}

inline void clickIndex(QTreeView* view, const QModelIndex& index, Qt::KeyboardModifiers mods = {})
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, view->visualRect(index).center());
}

inline bool clickTreeLabel(CMainFrame& frame, const QString& label)
{
    frame.treeView()->expandAll();
    const QModelIndex index = findTreeRow(*frame.treeModel(), label);
    if (!index.isValid())
        return false;
    clickIndex(frame.treeView(), index);
    return frame.treeView()->currentIndex() == index;
}

inline QString listCell(CMainFrame& frame, int row, int column)
{
    return frame.listModel()->index(row, column).data().toString();
}

inline void clickHeader(CMainFrame& frame, int section)
{
    QHeaderView* header = frame.listView()->header();
    const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

// A right-click at the point of the view's viewport: the press selects, then the
// context menu event asks for the menu. Returns the menu the window opened, if any.
inline QMenu* rightClick(CMainFrame& frame, QTreeView* view, const QPoint& pos)
{
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, pos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = frame.contextMenu();
    if (menu && !QTest::qWaitForWindowExposed(menu))
        return nullptr;
    return menu;
}

inline QAction* menuItem(QMenu* menu, const QString& text)
{
    if (!menu)
        return nullptr;
    for (QAction* act : menu->actions())
        if (act->text() == text)
            return act;
    return nullptr;
}

// Clicks the item; for a submenu, waits until it is open and returns it.
inline QMenu* clickMenuItem(QMenu* menu, QAction* item)
{
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    QMenu* sub = item->menu();
    if (sub && !QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000))
        return nullptr;
    return sub;
}

// Runs act on the next modal widget (a flow's dialog or a box) once it is up.
inline void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

}  // namespace uitest
