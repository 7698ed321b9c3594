#pragma once
// CMainFrame: the browser's main window. A splitter with the group tree on the left and,
// on the right, the server or player list above the rules pane; a description bar over
// each column; two toolbars; a status bar with the status text, the count text and the
// refresh progress. The frame owns the document and the core that refreshes it, and is
// the views' side of the core (TreeViewPort).
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "browser/doc/pellix_doc_core.h"
#include "browser/join/join_sink.h"
#include "browser/join/tolvane_client.h"
#include "browser/join/tolvane_hosts.h"
#include "browser/model/browser_settings.h"
#include "browser/model/document_format.h"
#include "browser/ui/commands.h"
#include "browser/ui/models/tree_model.h"
#include "browser/ui/dialogs/tolvane_sheet.h"
#include "platform/fs.h"

class QAction;
class QDrag;
class QMimeData;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;
class QTreeView;

namespace platform {
class Registry;
}

namespace pellix::ui {

class EventBridge;
class RulesModel;
class ServerListModel;

inline constexpr const char* kFrameTitle = "Pellix 5.0";
inline constexpr const char* kDocumentBaseName = "Pellix";

class CMainFrame : public QMainWindow, public TreeViewPort {
    Q_OBJECT
public:
    // The state is the application's (read at start, saved by main at exit); the
    // registry holds the frame's own values (placement, panes, columns).
    CMainFrame(BrowserState& state, platform::Registry& registry, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Document commands (Part of the frame because the frame owns the document).
    void newDocument();
    bool openDocument(const std::string& path);
    bool saveDocument(const std::string& path);
    const std::string& documentPath() const { return path_; }
    bool modified() const { return modified_; }

    // Joins the selected server (or the one server selected in the list) on a worker
    // thread; false when a join is already running or nothing is selected.
    bool joinSelected(bool observe, int commandLine);
    bool joinRunning() const { return joinRunning_; }
    // Cancels the running join or agent flow (Esc, Stop current operation) without
    // waiting for it: a waiting exchange ends at once, a join stops before its next step.
    // False when none runs.
    bool cancelFlow();
    // A refresh of the server when it is still in the document (agent flows).
    void refreshServer(const CQServer* server);

    // Runs a drag instead of the platform's drag loop and returns the action the target
    // took (tests drop into another window with it).
    using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions supported, Qt::DropAction proposed)>;
    void setDragRunner(DragRunner runner) { dragRunner_ = std::move(runner); }

    // Shows the window the first time with the stored show state.
    void showFirst();

    // For tests and the benchmark.
    PellixDocCore& core() { return *core_; }
    DocumentModel& document() { return document_; }
    QTreeView* treeView() const { return tree_; }
    QTreeView* listView() const { return list_; }
    QTreeView* rulesView() const { return rules_; }
    TreeModel* treeModel() const { return treeModel_; }
    ServerListModel* listModel() const { return listModel_; }
    EventBridge& bridge() const { return *bridge_; }
    QAction* action(Command id) const;
    // The context menu opened last by a right-click, while it is open.
    QMenu* contextMenu() const { return contextMenu_; }
    // The File menu's recent-file items ("&1 path", ...), as last shown.
    const std::vector<QAction*>& recentFileActions() const { return recentActions_; }
    QLabel* statusTextPane() const { return statusText_; }
    QLabel* countPane() const { return countText_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* groupBar() const { return groupBar_; }
    QLabel* serverBar() const { return serverBar_; }
    QSplitter* rightSplitter() const { return rightSplitter_; }
    // The enable rules' view of the window right now.
    CommandState commandState() const;
    // Brings every action's enabled and checked state up to date.
    void updateCommands();

    // --- TreeViewPort
    bool viewsReady() const override { return ready_; }
    bool listHasFocus() const override;
    void refreshListSelection() override;
    TreeNode* selectedNode() const override;
    void selectNode(TreeNode& node) override;
    const CQServer* shownServer() const override { return shownServer_; }
    void nodeChanged(TreeNode& node) override;
    void nodeRemoving(TreeNode& node) override;
    void childrenChanged(TreeNode& node) override;
    void labelsChanged() override;
    void sortChanged() override {}
    void clearServerList() override;
    void shownServerRefreshed(const CQServer& server) override;
    void setProgress(int position) override;
    void showStatus(const std::string& text) override;
    void showMessage(const std::string& caption, const std::string& text) override;
    void rebuildSourcesFailed(const CQServerGroup& group) override;
    void beginWait() override;
    void endWait() override;
    void documentModified() override;

public Q_SLOTS:
    // Hooks for the settings dialogs, which arrive separately; their commands stay
    // disabled until then.
    void onGeneralSettings();
    void onSettingsApplied(const BrowserSettings& before);
    void onProperties();
    void onPlayerProfiles();
    void onManageServer();
    void openTolvaneSheet(std::uint32_t ip, std::uint16_t port, std::uint32_t multiplier, CQServerGroup* group);
    void addAgentServers(CQServerGroup* group, const std::vector<dialogs::AgentGameServer>& servers);
    void onGroupRebuildOptions();
    void onAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildActions();
    void buildMenus();
    void buildToolbars();
    void updateRecentFiles();
    void onCommand(Command id);
    void find();
    void onTreeCurrentChanged();
    void onListSelectionChanged();
    void onHeaderClicked(int section);
    void onListDoubleClicked(const QModelIndex& index);
    void onContextMenuRequested(QTreeView* view, const QPoint& pos);
    QMenu* buildContextMenu(ContextMenu which);
    CQServer* selectedServer() const;
    void joinFinished();
    // Runs work on the flow thread with a wait cursor; false while another one runs.
    // `cancelled` is the flag cancelFlow sets (a new one when none is given).
    bool runFlow(CQServer& server, std::function<void(CQServer& copy)> work,
                 std::shared_ptr<std::atomic<bool>> cancelled = {});
    void agentCommand(Command id);
    // Kicks the players selected in the list (or the tree's player node) on the flow
    // thread; askForAll asks "Kick the currently selected players?" even for one player.
    void kickSelectedPlayers(bool askForAll);
    std::vector<std::string> selectedPlayerNames() const;
    void updateSelectionTexts();
    void setRulesWindow(bool on);
    void setDescriptionBars(bool on);
    CQServerGroup* selectedGroup() const;
    bool saveModified();
    // Saving over the open document's file when it changed on disk since it was opened
    // or saved here asks first: overwrite, or keep the other version and cancel.
    bool mayOverwrite(const std::string& path);
    void removeAllGroups();
    void afterDocumentChange();
    void updateTitle();
    bool drain(std::chrono::milliseconds budget);

    // Editing (frame_edit.cpp).
    std::vector<ClipSource> copySources() const;
    QMimeData* makeClipData(const std::vector<ClipSource>& items) const;
    void copyItems();
    void cutItems();
    bool pasteData(const QMimeData* data, CQServerGroup* dropGroup);
    void deleteItems();
    void insertGroup();
    // The group's property sheet; rebuildOptions opens it on the games its rebuild includes.
    void editGroup(CQServerGroup& group, bool rebuildOptions);
    void insertServer();
    void showPlayerProperties(const CQServer& server, int index);
    void deleteSources(const std::vector<ClipSource>& items);
    void deleteGroup(CQServerGroup& group);
    QMimeData* dragData(const std::vector<ClipSource>& items);
    bool dropOnTree(const QMimeData* data, Qt::DropAction action, const QModelIndex& target);
    // A drag from one of the views; after a move into another window the dragged items
    // leave this document.
    void runDrag(QTreeView* view, Qt::DropActions supported);
    // The items still in the document.
    std::vector<ClipSource> presentItems(const std::vector<ClipSource>& items) const;

    // Persistence of the frame's own values.
    void restoreFrameState();
    void storeFrameState();
    void storeColumnWidths();
    void applyColumnWidths();

    BrowserState& state_;
    platform::Registry& registry_;
    DocumentModel document_;
    LabelOptions labels_;
    std::string path_;
    std::optional<platform::FileState> diskState_;  // path_'s file as this window last read or wrote it
    bool modified_ = false;
    bool ready_ = false;
    bool buildingDocument_ = false;  // afterDocumentChange selects a node once the tree is built
    bool descriptionBars_ = true;
    int waitDepth_ = 0;
    const CQServer* shownServer_ = nullptr;
    std::optional<int> storedShowState_;

    // The agent records the refresh workers write: they outlive the core.
    std::unique_ptr<TolvaneHostRecords> hosts_;
    // The engine and client of the agent commands run from the window.
    std::unique_ptr<UdpEngine> agentEngine_;
    std::unique_ptr<TolvaneClient> agentClient_;
    // The server a running flow works on, and the document's server it copies.
    const CQServer* flowCopy_ = nullptr;
    const CQServer* flowOriginal_ = nullptr;

    // Destroyed after the core: the core's threads post through it until they end.
    std::unique_ptr<EventBridge> bridge_;
    std::unique_ptr<PellixDocCore> core_;

    TreeModel* treeModel_ = nullptr;
    ServerListModel* listModel_ = nullptr;
    RulesModel* rulesModel_ = nullptr;
    QSplitter* mainSplitter_ = nullptr;
    QSplitter* rightSplitter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QTreeView* list_ = nullptr;
    QTreeView* rules_ = nullptr;
    QLabel* groupBar_ = nullptr;
    QLabel* serverBar_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLabel* countText_ = nullptr;
    QProgressBar* progress_ = nullptr;

public:
    QToolBar* pellixToolbar() const { return pellixBar_; }
    QToolBar* tolvaneToolbar() const { return tolvaneBar_; }

private:
    QToolBar* pellixBar_ = nullptr;
    QToolBar* tolvaneBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentAnchor_ = nullptr;  // the recent files go before it
    std::vector<QAction*> recentActions_;
    std::map<Command, QAction*> actions_;
    QPointer<QMenu> contextMenu_;
    std::unique_ptr<JoinSink> joinSink_;
    std::thread joinThread_;
    bool joinRunning_ = false;
    std::function<void()> afterFlow_;  // on the interface thread once the flow ended
    std::shared_ptr<std::atomic<bool>> flowCancelled_;
    // The items of a drag that started here, deleted after a move.
    std::vector<ClipSource> dragged_;
    DragRunner dragRunner_;
};

}  // namespace pellix::ui
