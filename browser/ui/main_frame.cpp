/*
 * Builds and runs the browser's main window: widgets, actions, menus and toolbars, command
 * dispatch, selection tracking, the document file cycle and the saved layout. The frame owns the
 * core, the event bridge and the agent engine. Worker events reach the interface thread through
 * the bridge, which calls drain(); the core calls back into the frame's view hooks to update the
 * tree, list and rules models. Every command runs through onCommand, which recomputes the command
 * state first. Teardown order matters: views detach from the core's nodes, the bridge unhooks, the
 * core goes, then the bridge.
 */
#include "browser/ui/main_frame.h"

#include <algorithm>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "browser/model/quake_text.h"
#include "browser/model/server_prefs_store.h"
#include "browser/model/default_sources.h"
#include "browser/ui/dialogs/about_dialog.h"
#include "browser/ui/dialogs/general_settings_sheet.h"
#include "browser/ui/dialogs/group_properties_sheet.h"
#include "browser/ui/dialogs/player_profiles_sheet.h"
#include "browser/ui/dialogs/server_properties_sheet.h"
#include "browser/ui/dialogs/tolvane_sheet.h"
#include "browser/ui/drag_view.h"
#include "browser/ui/event_bridge.h"
#include "browser/join/agent_flows.h"
#include "browser/join/join_server.h"
#include "browser/join/tolvane_agent_check.h"
#include "browser/ui/find_dialog.h"
#include "browser/ui/window_join_sink.h"
#include "browser/ui/models/list_columns.h"
#include "browser/ui/models/rules_model.h"
#include "browser/ui/models/server_list_model.h"
#include "browser/ui/window_placement.h"
#include "platform/fs.h"
#include "platform/registry.h"

namespace pellix::ui {

namespace {

// Registry key holding the window placement, pane sizes and toolbar state.
const std::string kSettingsSection = std::string(kSettingsRoot) + "\\Settings";

// Nice steps the refresh workers run below the interface thread: on a busy machine the
// window's drains and paints come first, the workers still get most of what is left.
constexpr int kRefreshWorkerPriorityDrop = 5;
// How often a refreshing group is re-sorted at most.
constexpr std::chrono::milliseconds kRefreshResortInterval{250};

std::string sectionKey(const char* section) { return std::string(kSettingsRoot) + "\\" + section; }

QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }

// Reads a stored 32-bit number as signed, so the -1 written for an unset size reads back as -1
// rather than 4294967295; a missing value gives nullopt.
std::optional<int> storedNumber(const platform::RegistryTree& tree, const std::string& key, const char* name)
{
    auto value = tree.getNumber(key, name);
    if (!value)
        return std::nullopt;
    return static_cast<int>(static_cast<std::int32_t>(*value));
}

// A description bar: 20 pixels high, sunken, one line of text.
QLabel* makeDescriptionBar(QWidget* parent)
{
    auto* bar = new QLabel(parent);
    bar->setFixedHeight(20);
    bar->setFrameShape(QFrame::Panel);
    bar->setFrameShadow(QFrame::Sunken);
    bar->setTextFormat(Qt::PlainText);
    bar->setMinimumWidth(1);
    // The ignored horizontal policy and a minimum width of 1 let a long line be cut off instead of
    // widening its pane.
    bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return bar;
}

}  // namespace

// Order matters. The core is made before buildWidgets because the tree model is built over
// core_->tree(). The widgets exist before restoreFrameState sizes them. The bridge is made before
// the core and attached to its queue before start(); attach's own wake picks up anything posted
// already.
CMainFrame::CMainFrame(BrowserState& state, platform::Registry& registry, QWidget* parent)
    : QMainWindow(parent), state_(state), registry_(registry)
{
    labels_.showAddresses = state_.settings.showAddresses;
    labels_.showPorts = state_.settings.showPorts;
    descriptionBars_ = true;

    joinSink_ = std::make_unique<WindowJoinSink>(*this);
    hosts_ = std::make_unique<TolvaneHostRecords>(joinSink_.get());
    agentEngine_ = std::make_unique<UdpEngine>();
    agentEngine_->setAttempts(state_.settings.maxServerRetries);
    agentEngine_->setWait(state_.settings.msWaitForReply);
    agentClient_ = std::make_unique<TolvaneClient>(*agentEngine_);
    // The drain lambda captures this; drain() checks core_, so a drain with no core does nothing.
    bridge_ = std::make_unique<EventBridge>([this](std::chrono::milliseconds budget) { return drain(budget); });
    core_ = std::make_unique<PellixDocCore>(document_, state_.settings, *this);
    core_->findOptions().text = state_.findStrings.current;
    // A big group is re-sorted at most four times a second while it refreshes (and once
    // at its end).
    core_->setResortInterval(kRefreshResortInterval);
    core_->setWorkerPriorityDrop(kRefreshWorkerPriorityDrop);

    buildWidgets();
    buildActions();
    buildMenus();
    buildToolbars();
    restoreFrameState();

    bridge_->attach(core_->events());
    core_->setAgentCheckFactory(MakeTolvaneAgentCheckFactory(*hosts_));
    core_->start();
    // ready_ holds updateSelectionTexts back until every widget and model exists.
    ready_ = true;
    updateTitle();
    updateSelectionTexts();
    updateCommands();
}

CMainFrame::~CMainFrame()
{
    // The application outlives the window: its focus changes while the widgets go must
    // not reach a window that is no longer a CMainFrame.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // A flow asks the interface thread for its boxes: let it finish with events running.
    if (agentEngine_)
        agentEngine_->stop();
    // Spins the event loop in 20 ms slices until joinFinished has run, so the flow's queued call
    // and any box it asks for are served; the join below then returns at once.
    while (joinRunning_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (joinThread_.joinable())
        joinThread_.join();
    ready_ = false;
    // The views let go of the core's nodes first. The bridge then takes its wake call
    // off the core's event queue (which the core owns), the core's threads end (a wake
    // they took before still finds the bridge), and only then the bridge goes.
    if (listModel_)
        listModel_->setSource(nullptr);
    if (treeModel_)
        treeModel_->detach();
    if (rulesModel_)
        rulesModel_->showServer(nullptr);
    shownServer_ = nullptr;
    if (bridge_)
        bridge_->detach();
    core_.reset();
    bridge_.reset();
}

// ---------------------------------------------------------------- widgets

void CMainFrame::buildWidgets()
{
    // Left pane: the group description bar over the tree. Right pane: the server bar over a
    // vertical splitter holding the list and the rules view. Both item views are DragSourceViews
    // whose hooks send their drags through runDrag.
    mainSplitter_ = new QSplitter(Qt::Horizontal, this);
    mainSplitter_->setChildrenCollapsible(false);

    auto* left = new QWidget(mainSplitter_);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    groupBar_ = makeDescriptionBar(left);
    auto* tree = new DragSourceView(left);
    tree->startDragHook = [this, tree](Qt::DropActions supported) { runDrag(tree, supported); };
    tree_ = tree;
    tree_->setHeaderHidden(true);
    // Server names three levels down still fit the pane's 200 pixels.
    tree_->setIndentation(12);
    tree_->setUniformRowHeights(true);
    tree_->setDragEnabled(true);
    tree_->setAcceptDrops(true);
    tree_->setDropIndicatorShown(true);
    // The tree accepts drops and proposes Copy; the list only starts drags, so a drop lands on a
    // tree node, never on a list row.
    tree_->setDragDropMode(QAbstractItemView::DragDrop);
    tree_->setDefaultDropAction(Qt::CopyAction);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(groupBar_);
    leftLayout->addWidget(tree_);

    auto* right = new QWidget(mainSplitter_);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    serverBar_ = makeDescriptionBar(right);
    rightSplitter_ = new QSplitter(Qt::Vertical, right);
    rightSplitter_->setChildrenCollapsible(false);
    auto* list = new DragSourceView(rightSplitter_);
    list->startDragHook = [this, list](Qt::DropActions supported) { runDrag(list, supported); };
    list_ = list;
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setItemsExpandable(false);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setDragEnabled(true);
    list_->setDragDropMode(QAbstractItemView::DragOnly);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionsMovable(false);
    list_->header()->setMinimumSectionSize(kMinColumnWidth);
    rules_ = new QTreeView(rightSplitter_);
    rules_->setRootIsDecorated(false);
    rules_->setUniformRowHeights(true);
    rules_->setAllColumnsShowFocus(true);
    rules_->header()->setStretchLastSection(false);
    rightLayout->addWidget(serverBar_);
    rightLayout->addWidget(rightSplitter_);

    mainSplitter_->addWidget(left);
    mainSplitter_->addWidget(right);
    // Only the right pane grows with the window; the tree keeps its width.
    mainSplitter_->setStretchFactor(0, 0);
    mainSplitter_->setStretchFactor(1, 1);
    setCentralWidget(mainSplitter_);

    // The list model's column hooks save the outgoing columns' widths and apply the stored widths
    // of the new ones whenever its columns change.
    treeModel_ = new TreeModel(core_->tree(), labels_, this);
    treeModel_->hasAgent = [this](const CQServer& server) { return hosts_->hasAgent(server.ip()); };
    tree_->setModel(treeModel_);
    listModel_ = new ServerListModel(labels_, this);
    listModel_->columnsAboutToChange = [this] { storeColumnWidths(); };
    listModel_->columnsChanged = [this] { applyColumnWidths(); };
    list_->setModel(listModel_);
    // Turns dragged tree rows into clip items: player rows are skipped, the root stands for every
    // group, a group row gives its group and a server row its server.
    treeModel_->makeDragData = [this](const QModelIndexList& indexes) {
        std::vector<ClipSource> items;
        for (const QModelIndex& index : indexes) {
            TreeNode* node = treeModel_->nodeAt(index);
            if (!node || node->kind() == ItemKind::Player)
                continue;
            if (node->kind() == ItemKind::Root)
                for (const auto& group : document_.groups)
                    items.push_back({group.get(), nullptr});
            else
                items.push_back({node->item.group && node->kind() == ItemKind::Group ? node->item.group : nullptr,
                                 node->kind() == ItemKind::Server ? node->item.server : nullptr});
        }
        return dragData(items);
    };
    treeModel_->dropData = [this](const QMimeData* data, Qt::DropAction action, const QModelIndex& target) {
        return dropOnTree(data, action, target);
    };
    // One index per row (column 0), sorted so the block keeps screen order; rows with no server
    // node add nothing.
    listModel_->makeDragData = [this](const QModelIndexList& indexes) {
        std::vector<ClipSource> items;
        std::vector<int> rows;
        for (const QModelIndex& index : indexes)
            if (index.column() == 0)
                rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            if (TreeNode* node = listModel_->serverNodeAt(row))
                items.push_back({nullptr, node->item.server});
        return dragData(items);
    };
    rulesModel_ = new RulesModel(this);
    rules_->setModel(rulesModel_);

    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { onTreeCurrentChanged(); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { onListSelectionChanged(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int section) { onHeaderClicked(section); });
    connect(list_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { onListDoubleClicked(index); });
    connect(tree_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { onContextMenuRequested(tree_, pos); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { onContextMenuRequested(list_, pos); });
    // Focus moves change the count text and the commands' targets.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        updateSelectionTexts();
        updateCommands();
    });

    // The status text stretches. The count text and the progress bar keep fixed widths of 200 and
    // 100 pixels at the right; the bar runs from 0 to 100 and shows no text.
    statusText_ = new QLabel(this);
    statusText_->setTextFormat(Qt::PlainText);
    statusText_->setMinimumWidth(1);
    statusText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    countText_ = new QLabel(this);
    countText_->setTextFormat(Qt::PlainText);
    countText_->setFixedWidth(200);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress1007"));
    progress_->setFixedWidth(100);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(16);
    statusBar()->addWidget(statusText_, 1);
    statusBar()->addPermanentWidget(countText_);
    statusBar()->addPermanentWidget(progress_);
    statusText_->setText(QString::fromLatin1(kReadyStatus));
}

// Makes one QAction per commandTable row, keyed in actions_ by command id, with the id also in its
// data. Shortcuts are parsed from a "; "-separated text in portable form; a text such as "F5;
// Ctrl+R" gives two sequences.
void CMainFrame::buildActions()
{
    for (const CommandInfo& info : commandTable()) {
        auto* act = new QAction(QString::fromLatin1(info.text), this);
        act->setData(static_cast<int>(info.id));
        act->setCheckable(info.checkable);
        act->setStatusTip(QString::fromLatin1(info.statusTip));
        QList<QKeySequence> keys;
        for (const QString& key : QString::fromLatin1(info.shortcuts).split(QStringLiteral("; "), Qt::SkipEmptyParts))
            keys.push_back(QKeySequence(key, QKeySequence::PortableText));
        act->setShortcuts(keys);
        act->setShortcutContext(Qt::WindowShortcut);
        addAction(act);  // shortcuts work while the item's menu is closed
        const Command id = info.id;
        // Every trigger goes through onCommand, which refuses the command if it is disabled at
        // that moment.
        connect(act, &QAction::triggered, this, [this, id] { onCommand(id); });
        actions_[id] = act;
    }
}

// Null for an id that commandTable does not list.
QAction* CMainFrame::action(Command id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Menus reuse the shared actions, so a command shows the same enabled and checked state in every
// menu and toolbar. The recent files are inserted before recentAnchor_.
void CMainFrame::buildMenus()
{
    auto add = [this](QMenu* menu, Command id) { menu->addAction(action(id)); };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    add(file, Command::FileNew);
    add(file, Command::FileOpen);
    add(file, Command::FileSave);
    add(file, Command::FileSaveAs);
    file->addSeparator();
    fileMenu_ = file;
    recentAnchor_ = file->addSeparator();
    add(file, Command::Properties);
    file->addSeparator();
    add(file, Command::FileExit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    add(edit, Command::EditCut);
    add(edit, Command::EditCopy);
    add(edit, Command::EditPaste);
    edit->addSeparator();
    add(edit, Command::EditFind);
    add(edit, Command::FindNext);
    edit->addSeparator();
    add(edit, Command::InsertGroup);
    add(edit, Command::InsertServer);
    add(edit, Command::DeleteItem);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, Command::ViewPellixToolbar);
    add(view, Command::ViewTolvaneToolbar);
    add(view, Command::ViewStatusBar);
    add(view, Command::WindowSplit);
    add(view, Command::ViewDescriptionBars);
    view->addSeparator();
    QMenu* arrangeServers = view->addMenu(QStringLiteral("Arrange Servers"));
    add(arrangeServers, Command::ArrangeByName);
    add(arrangeServers, Command::ArrangeByPlayers);
    add(arrangeServers, Command::ArrangeByMaxPlayers);
    add(arrangeServers, Command::ArrangeByPing);
    QMenu* arrangePlayers = view->addMenu(QStringLiteral("Arrange Players"));
    add(arrangePlayers, Command::ArrangePlayersByFrags);
    add(arrangePlayers, Command::ArrangePlayersByName);
    view->addSeparator();
    add(view, Command::ShowAddresses);
    add(view, Command::ShowPorts);
    add(view, Command::ShowRulesWindow);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    add(options, Command::JoinGame);
    add(options, Command::ObserveGame);
    options->addSeparator();
    add(options, Command::UsePlayerProfiles);
    add(options, Command::PlayerProfiles);
    options->addSeparator();
    add(options, Command::GeneralSettings);
    add(options, Command::EnableFilters);

    QMenu* tolvane = menuBar()->addMenu(QStringLiteral("&Tolvane"));
    add(tolvane, Command::CheckAgent);
    add(tolvane, Command::AgentLogon);
    add(tolvane, Command::AgentLogoff);
    add(tolvane, Command::ManageServer);
    add(tolvane, Command::KickPlayer);

    QMenu* refresh = menuBar()->addMenu(QStringLiteral("&Refresh"));
    add(refresh, Command::RebuildGroup);
    add(refresh, Command::StopRebuild);
    refresh->addSeparator();
    add(refresh, Command::RefreshSelection);
    add(refresh, Command::RefreshServer);
    add(refresh, Command::RefreshGroup);
    add(refresh, Command::StopRefreshing);
    refresh->addSeparator();
    add(refresh, Command::ManualRefresh);
    add(refresh, Command::AutoGroupRefresh);
    add(refresh, Command::AutoServerRefresh);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    add(help, Command::About);

    // Every menu and submenu refreshes the command states before it opens; the File menu also
    // rebuilds its recent-file items.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { updateCommands(); });
    connect(file, &QMenu::aboutToShow, this, [this] { updateRecentFiles(); });
    updateRecentFiles();
    // Alt+R refreshes, although "&Refresh" names the same letter: the command's key
    // goes first, as accelerators do, and the menu stays reachable with F10.
    qApp->installEventFilter(this);
}

// Installed on the whole application, so it sees events for every object. It resizes the rules
// columns when the rules viewport changes size. For key events, it acts only when the target
// widget belongs to this window.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // "Property" takes three tenths of the pane, "Value" twice that.
    if (rules_ && watched == rules_->viewport() && event->type() == QEvent::Resize) {
        const int width = rules_->viewport()->width();
        // For example, a 500-pixel viewport gives 150 and 300, leaving a tenth unused.
        rules_->header()->resizeSection(0, width * 3 / 10);
        rules_->header()->resizeSection(1, width * 6 / 10);
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool mine = widget && widget->window() == this;
        // Esc cancels a running join or agent flow; the flow's own dialogs take their Esc
        // themselves (they are other windows).
        if (mine && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && joinRunning_ &&
            widget->window() == this) {
            // Both the override and the press are swallowed, so neither a shortcut nor a widget
            // acts on Esc; only the press cancels.
            if (event->type() == QEvent::KeyPress)
                cancelFlow();
            event->accept();
            return true;
        }
        if (mine && key->key() == Qt::Key_R && key->modifiers() == Qt::AltModifier) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // a key press, not the menu's mnemonic
                return true;
            }
            // The press goes through the action, so a disabled Refresh Selection does nothing.
            if (QAction* refresh = action(Command::RefreshSelection))
                refresh->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Rebuilds the numbered recent-file items each time the File menu opens. Ampersands in paths are
// doubled so they show as text; the leading number is the mnemonic. Old items go with deleteLater
// because this runs from the menu's own aboutToShow.
void CMainFrame::updateRecentFiles()
{
    for (QAction* old : recentActions_)
        old->deleteLater();
    recentActions_.clear();
    int number = 1;
    for (const std::string& path : state_.recentFiles) {
        QString text = qs(path);
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(number++).arg(text), fileMenu_);
        // number has already been incremented, hence minus 2: the first file gets FileMru1 + 0.
        item->setData(static_cast<int>(Command::FileMru1) + number - 2);
        // Opening a recent file offers to save first; a file that fails to open leaves a new
        // document.
        connect(item, &QAction::triggered, this, [this, path] {
            if (saveModified() && !openDocument(path))
                newDocument();
        });
        fileMenu_->insertAction(recentAnchor_, item);
        recentActions_.push_back(item);
    }
}

void CMainFrame::buildToolbars()
{
    // Each strip holds one 16 by 16 button per command, in this order; a null entry
    // is a separator and takes no button.
    auto build = [this](const QString& title, const QString& strip, std::initializer_list<std::optional<Command>> ids) {
        auto* bar = new QToolBar(title, this);
        bar->setObjectName(title);
        bar->setIconSize(QSize(16, 16));
        const QPixmap pixmap(strip);
        int button = 0;
        for (const auto& id : ids) {
            if (!id) {
                bar->addSeparator();
                continue;
            }
            QAction* act = action(*id);
            // Button n takes the 16-pixel slice starting at x = n * 16; in the Pellix strip, Edit
            // Cut comes after three buttons and one separator, so it uses x 48 to 63.
            if (!pixmap.isNull())
                act->setIcon(QIcon(pixmap.copy(button * 16, 0, 16, 16)));
            ++button;
            bar->addAction(act);
            // The tool tip: the menu text without its mnemonic marks and key.
            QString tip = act->text().section(QLatin1Char('\t'), 0, 0);
            tip.remove(QLatin1Char('&'));
            act->setToolTip(tip.endsWith(QStringLiteral("...")) ? tip.chopped(3) : tip);
        }
        addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    pellixBar_ = build(QStringLiteral("Pellix"), QStringLiteral(":/toolbars/pellix.png"),
                       {Command::FileNew, Command::FileOpen, Command::FileSave, std::nullopt, Command::EditCut,
                        Command::EditCopy, Command::EditPaste, std::nullopt, Command::EditFind, std::nullopt,
                        Command::RefreshSelection, Command::StopRefreshing, Command::RebuildGroup, std::nullopt,
                        Command::JoinGame, Command::ObserveGame, std::nullopt, Command::AutoRefreshSelected,
                        Command::StopOperation});
    tolvaneBar_ = build(
        QStringLiteral("Tolvane"), QStringLiteral(":/toolbars/tolvane.png"),
        {Command::CheckAgent, Command::AgentLogon, Command::AgentLogoff, Command::ManageServer, Command::KickPlayer});
}

// ---------------------------------------------------------------- commands

CQServerGroup* CMainFrame::selectedGroup() const
{
    // A server node carries its group too, so group commands also reach the group of a selected
    // server.
    TreeNode* node = selectedNode();
    return node ? node->item.group : nullptr;
}

// Gathers what commandUi needs to enable and check the commands. That covers the tree selection,
// the list's focus, mode and selection, the rebuild and refresh state, and the target server's
// agent state. It also covers the clipboard content and the view toggles.
CommandState CMainFrame::commandState() const
{
    CommandState s;
    TreeNode* node = selectedNode();
    if (node) {
        switch (node->kind()) {
        case ItemKind::Root:
            s.treeSelection = Selected::Root;
            break;
        case ItemKind::Group:
            s.treeSelection = Selected::Group;
            break;
        case ItemKind::Server:
            s.treeSelection = Selected::Server;
            break;
        case ItemKind::Player:
            s.treeSelection = Selected::Player;
            break;
        }
    }
    s.listHasFocus = listHasFocus();
    s.listShowsPlayers = listModel_->mode() == ListMode::Players;
    s.listSelectedRows = static_cast<int>(list_->selectionModel()->selectedRows().size());
    const CQServerGroup* group = selectedGroup();
    s.groupRebuilding = group && core_->rebuilding(*group);
    s.anyRebuilding = core_->anyRebuilding();
    s.refreshMode = static_cast<int>(core_->refreshMode());
    const CQServer* server = nullptr;
    if (node && (node->kind() == ItemKind::Server || node->kind() == ItemKind::Player))
        server = node->item.server;
    // With a focused server list and exactly one selected row, that row's server is the target
    // instead of the tree's node.
    if (s.listHasFocus && !s.listShowsPlayers && s.listSelectedRows == 1)
        if (TreeNode* row = listModel_->serverNodeAt(list_->selectionModel()->selectedRows().front().row()))
            server = row->item.server;
    s.serverKind = server ? server->kind : -1;
    s.serverHasAgent = server && hosts_->hasAgent(server->ip());
    s.serverLoggedOn = server && hosts_->loggedOn(server->ip());
    s.playerSelected = (node && node->kind() == ItemKind::Player) || (s.listShowsPlayers && s.listSelectedRows > 0);
    if (s.listHasFocus)
        s.canCopy = !s.listShowsPlayers && s.listSelectedRows > 0;
    else
        s.canCopy = node && node->kind() != ItemKind::Player;
    s.firstCopyIsRoot = !s.listHasFocus && node && node->kind() == ItemKind::Root;
    s.findTextSet = !core_->findOptions().text.empty();
    s.joinRunning = joinRunning_;
    if (const QMimeData* clip = QApplication::clipboard()->mimeData())
        s.clipboardHasData = clip->hasFormat(QString::fromLatin1(kServersClipboardFormat)) ||
                             clip->hasFormat(QString::fromLatin1(kGroupsClipboardFormat));
    s.recentFiles = !state_.recentFiles.empty();
    // isVisibleTo rather than isVisible, so the answer holds while the window itself is hidden or
    // minimised.
    s.pellixToolbar = pellixBar_ ? pellixBar_->isVisibleTo(this) : true;
    s.tolvaneToolbar = tolvaneBar_ ? tolvaneBar_->isVisibleTo(this) : true;
    s.statusBar = statusBar()->isVisibleTo(this);
    s.descriptionBars = descriptionBars_;
    s.showAddresses = labels_.showAddresses;
    s.showPorts = labels_.showPorts;
    s.rulesWindow = state_.settings.rulesWindow;
    s.usePlayerProfiles = state_.settings.usePlayerProfiles;
    s.enableFilters = state_.settings.enableFilters;
    s.serverSortColumn = core_->sortState().serverSortColumn;
    s.playerSortColumn = core_->sortState().playerSortColumn;
    return s;
}

// Runs after every drain, focus change, menu opening and command; before the core exists it does
// nothing.
void CMainFrame::updateCommands()
{
    if (!core_)
        return;
    const CommandState s = commandState();
    for (auto& [id, act] : actions_) {
        const CommandUi ui = commandUi(id, s);
        act->setEnabled(ui.enabled);
        if (act->isCheckable())
            act->setChecked(ui.checked);
    }
}

// The state is recomputed before the check, so a command whose target has gone since the actions
// were last updated is refused, e.g. a shortcut pressed after the selected server was removed.
void CMainFrame::onCommand(Command id)
{
    updateCommands();
    if (QAction* act = action(id); act && !act->isEnabled())
        return;
    TreeNode* node = selectedNode();
    CQServerGroup* group = selectedGroup();
    switch (id) {
    case Command::FileNew:
        if (saveModified())
            newDocument();
        break;
    case Command::FileOpen: {
        if (!saveModified())
            break;
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), {},
                                                          QStringLiteral("Pellix Files (*.plx);;All Files (*)"));
        if (!file.isEmpty())
            openDocument(file.toStdString());
        break;
    }
    // Save without a path goes through Save As.
    case Command::FileSave:
        if (path_.empty())
            onCommand(Command::FileSaveAs);
        else
            saveDocument(path_);
        break;
    case Command::FileSaveAs: {
        QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"), qs(path_),
                                                    QStringLiteral("Pellix Files (*.plx);;All Files (*)"));
        if (file.isEmpty())
            break;
        // A name with no suffix gets ".plx", so "servers" is saved as "servers.plx".
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".plx");
        saveDocument(file.toStdString());
        break;
    }
    case Command::FileExit:
        close();
        break;
    case Command::EditCopy:
        copyItems();
        break;
    case Command::EditCut:
        cutItems();
        break;
    case Command::EditPaste:
        // No drop group is passed, so the paste target comes from the tree selection.
        pasteData(QApplication::clipboard()->mimeData(), nullptr);
        break;
    case Command::DeleteItem:
        deleteItems();
        break;
    case Command::InsertGroup:
        insertGroup();
        break;
    case Command::JoinGame:
        joinSelected(false, 0);
        break;
    case Command::CheckAgent:
    case Command::AgentLogon:
    case Command::AgentLogoff:
    case Command::KickPlayer:
        agentCommand(id);
        break;
    case Command::ObserveGame:
        joinSelected(true, 0);
        break;
    case Command::EditFind:
        find();
        break;
    case Command::FindNext:
        core_->findNext();
        break;
    case Command::InsertServer:
        insertServer();
        break;
    case Command::ViewPellixToolbar:
        if (pellixBar_)
            pellixBar_->setVisible(!pellixBar_->isVisibleTo(this));
        break;
    case Command::ViewTolvaneToolbar:
        if (tolvaneBar_)
            tolvaneBar_->setVisible(!tolvaneBar_->isVisibleTo(this));
        break;
    case Command::ViewStatusBar:
        statusBar()->setVisible(!statusBar()->isVisibleTo(this));
        break;
    case Command::WindowSplit:
        // Only gives the splitter handle the focus.
        mainSplitter_->handle(1)->setFocus();
        break;
    case Command::ViewDescriptionBars:
        setDescriptionBars(!descriptionBars_);
        break;
    case Command::ShowRulesWindow:
        setRulesWindow(!state_.settings.rulesWindow);
        break;
    // The label toggles also go into state_.settings, which main saves when the window has closed.
    case Command::ShowAddresses:
        labels_.showAddresses = !labels_.showAddresses;
        state_.settings.showAddresses = labels_.showAddresses;
        core_->setShowAddresses(labels_.showAddresses);
        break;
    case Command::ShowPorts:
        labels_.showPorts = !labels_.showPorts;
        state_.settings.showPorts = labels_.showPorts;
        core_->setShowPorts(labels_.showPorts);
        break;
    case Command::EnableFilters:
        state_.settings.enableFilters = !state_.settings.enableFilters;
        core_->applySettings(state_.settings);
        break;
    case Command::UsePlayerProfiles:
        state_.settings.usePlayerProfiles = !state_.settings.usePlayerProfiles;
        // Only the setting changes; a join reads it when it starts.
        break;
    case Command::ArrangeByName:
        // The name column depends on whether addresses are shown.
        core_->serverSortRequest(nameSortColumn(labels_.showAddresses), false);
        break;
    case Command::ArrangeByPing:
        core_->serverSortRequest(kSortByPing, false);
        break;
    case Command::ArrangeByPlayers:
        core_->serverSortRequest(kSortByPlayers, false);
        break;
    case Command::ArrangeByMaxPlayers:
        core_->serverSortRequest(kSortByMaxPlayers, false);
        break;
    case Command::ArrangePlayersByFrags:
        core_->playerSortRequest(kPlayerSortByFrags, false);
        break;
    case Command::ArrangePlayersByName:
        core_->playerSortRequest(kPlayerSortByName, false);
        break;
    case Command::RefreshSelection:
        if (listHasFocus())
            refreshListSelection();
        else if (node)
            core_->refreshItem(*node, {}, false);
        break;
    // With the server list focused, this refreshes its selected rows. With the list showing a
    // server's players, it refreshes the shown server. Otherwise it falls through to Refresh
    // Server, which refreshes a player node's parent server.
    case Command::RefreshServerNode:
        if (listHasFocus() && listModel_->mode() == ListMode::Servers) {
            refreshListSelection();
            break;
        }
        if (listHasFocus() && shownServer_) {
            refreshServer(shownServer_);
            break;
        }
        [[fallthrough]];
    case Command::RefreshServer:
        if (node)
            core_->refreshItem(node->kind() == ItemKind::Player ? *node->parent : *node, {}, false);
        break;
    case Command::RefreshGroup:
        if (group)
            if (TreeNode* groupNode = core_->tree().findGroupNode(group))
                core_->refreshItem(*groupNode, {}, false);
        break;
    case Command::StopRefreshing:
        core_->stopRefreshing(true);
        break;
    case Command::ManualRefresh:
        core_->setRefreshMode(RefreshMode::Manual);
        break;
    case Command::AutoGroupRefresh:
        core_->setRefreshMode(RefreshMode::AutoGroup);
        break;
    case Command::AutoServerRefresh:
        core_->setRefreshMode(RefreshMode::AutoServer);
        break;
    case Command::AutoRefreshSelected:
        core_->autoRefreshSelection();
        break;
    // Cancels a flow and stops the agent engine even when no flow runs, then asks the core to stop
    // what the selected group is doing.
    case Command::StopOperation:
        cancelFlow();
        agentEngine_->stop();  // ends a waiting agent exchange at once
        core_->stopCurrentOperation(group);
        break;
    case Command::RebuildGroup:
        if (group) {
            core_->rebuildGroup(*group);
            updateSelectionTexts();
        }
        break;
    case Command::StopRebuild:
        if (group)
            core_->stopRebuild(*group);
        break;
    // Cycles focus through the tree, the list and, when visible, the rules view. With three panes,
    // Previous from the tree gives (0 - 1 + 3) % 3 = 2, the rules view. Focus outside the panes
    // goes to the tree.
    case Command::NextPane:
    case Command::PreviousPane: {
        QList<QWidget*> panes{tree_, list_};
        if (rules_->isVisible())
            panes.push_back(rules_);
        int at = static_cast<int>(panes.indexOf(focusWidget()));
        const int step = id == Command::NextPane ? 1 : -1;
        at = at < 0 ? 0 : static_cast<int>((at + step + panes.size()) % panes.size());
        panes[at]->setFocus();
        break;
    }
    case Command::GeneralSettings:
        onGeneralSettings();
        break;
    case Command::Properties:
    case Command::ServerProperties:
    case Command::PlayerProperties:
        onProperties();
        break;
    case Command::PlayerProfiles:
        onPlayerProfiles();
        break;
    case Command::ManageServer:
        onManageServer();
        break;
    case Command::GroupRebuildOptions:
        onGroupRebuildOptions();
        break;
    case Command::About:
        onAbout();
        break;
    default:
        break;
    }
    // Texts and command states are updated after every command, even one that did nothing.
    updateSelectionTexts();
    updateCommands();
}

// Accepting stores the options in the core and in the settings and adds the text to the find
// history. It then saves that history to the registry and searches at once.
void CMainFrame::find()
{
    FindDialog dialog(core_->findOptions(), state_.findStrings.items, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const FindOptions options = dialog.options();
    core_->findOptions() = options;
    state_.settings.findWholeWord = options.wholeWord;
    state_.settings.findMatchCase = options.matchCase;
    state_.settings.findServers = options.servers;
    state_.settings.findPlayers = options.players;
    rememberMruText(state_.findStrings, options.text);
    const std::vector<std::string> history = state_.findStrings.items;
    registry_.update([&](platform::RegistryTree& tree) { saveMruTexts(tree, "Find Strings", history); });
    core_->findNext();
}

void CMainFrame::onGeneralSettings()
{
    dialogs::GeneralSettingsSheet sheet(state_, this);
    connect(&sheet, &dialogs::GeneralSettingsSheet::applied, this, &CMainFrame::onSettingsApplied);
    sheet.exec();
}

// Called by the general settings sheet with the settings as they were before; state_ already holds
// the new ones. The masters are saved on every apply, and the labels go to the core only when the
// address or port toggle changed.
void CMainFrame::onSettingsApplied(const BrowserSettings& before)
{
    const BrowserSettings& now = state_.settings;
    // The refresh workers take the new tries, wait and thread count at once, and so do
    // the window's own agent exchanges.
    core_->applySettings(now);
    agentEngine_->setAttempts(now.maxServerRetries);
    agentEngine_->setWait(now.msWaitForReply);
    registry_.update([this](platform::RegistryTree& tree) { saveMasters(tree, state_.masters); });
    if (now.showAddresses != before.showAddresses || now.showPorts != before.showPorts) {
        labels_.showAddresses = now.showAddresses;
        labels_.showPorts = now.showPorts;
        core_->setShowAddresses(now.showAddresses);
        core_->setShowPorts(now.showPorts);
    }
}

// Chooses what Properties shows: a group's sheet from a group node in the tree, or a player's
// sheet from a tree player node or a single player row. Failing those, it shows the server of a
// tree server node or of a single selected server row. The server sheet gets a snapshot, the
// sub-folders of that kind's game folder, and the stored preferences.
void CMainFrame::onProperties()
{
    TreeNode* node = selectedNode();
    if (node && node->kind() == ItemKind::Group && !listHasFocus()) {
        editGroup(*node->item.group, false);
        return;
    }
    if (node && node->kind() == ItemKind::Player && !listHasFocus() && node->item.server) {
        showPlayerProperties(*node->item.server, node->item.player);
        return;
    }
    // The row number is used as the index into the shown server's player list;
    // showPlayerProperties checks it under the lock.
    if (listHasFocus() && listModel_->mode() == ListMode::Players && node && node->item.server) {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        if (rows.size() == 1)
            showPlayerProperties(*node->item.server, rows.front().row());
        return;
    }
    CQServer* server = nullptr;
    if (node && node->kind() == ItemKind::Server)
        server = node->item.server;
    if (listHasFocus() && listModel_->mode() != ListMode::Players) {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        if (rows.size() == 1)
            if (TreeNode* row = listModel_->serverNodeAt(rows.front().row()))
                server = row->item.server;
    }
    if (!server)
        return;
    const dialogs::ServerSnapshot snapshot = dialogs::ServerSnapshot::of(*server);
    std::vector<std::string> folders;
    // When several games share the kind, the last match wins.
    for (std::size_t i = 0; i < gameTable().size(); ++i)
        if (gameTable()[i].kind == snapshot.kind)
            folders = dialogs::subFolders(state_.games[i].gameFolder);
    dialogs::ServerPropertiesSheet::Hooks hooks;
    hooks.savePrefs = [this, ip = snapshot.ip, port = snapshot.port](const ServerPrefs& prefs) {
        saveServerPrefs(registry_, ip, port, prefs);
    };
    dialogs::ServerPropertiesSheet sheet(snapshot, loadServerPrefs(registry_, snapshot.ip, snapshot.port), folders,
                                         std::move(hooks), this);
    sheet.exec();
}
// Copies the name, colours and skin under the server's lock and returns on an out-of-range index,
// so the sheet works on copies. The QuakeWorld game's settings are passed along with the server's
// kind; qw stays 0 when no game is QuakeWorld.
void CMainFrame::showPlayerProperties(const CQServer& server, int index)
{
    QString name;
    int top = 0, bottom = 0;
    std::string skin;
    {
        const std::lock_guard<std::mutex> hold(server.lock);
        if (index < 0 || index >= static_cast<int>(server.playerList.size()))
            return;
        const CQPlayer& player = *server.playerList[static_cast<std::size_t>(index)];
        name = QString::fromStdString(quakeTextToUtf8(player.name));
        top = player.topColor;
        bottom = player.bottomColor;
        skin = player.skin;
    }
    std::size_t qw = 0;
    for (std::size_t i = 0; i < gameTable().size(); ++i)
        if (gameTable()[i].kind == kQuakeWorld)
            qw = i;
    dialogs::PlayerPropertiesSheet sheet(name, top, bottom, skin, server.kind, state_.games[qw], this);
    sheet.exec();
}

void CMainFrame::onPlayerProfiles()
{
    dialogs::PlayerProfilesSheet sheet(
        state_.games, [this](const GameInfo& game) { return LoadProfileFamily(registry_, game); },
        [this](const GameInfo& game, const ProfileFamily& family) { SaveProfileFamily(registry_, game, family); },
        this);
    sheet.exec();
}
// Runs the agent check and logon as a flow, then opens the console sheet from afterFlow_ once
// joinFinished runs on the interface thread. The results travel in a shared struct that the worker
// writes and the callback reads after the thread has been joined. The managed server's group is
// noted now for the servers the sheet adds later.
void CMainFrame::onManageServer()
{
    CQServer* server = selectedServer();
    if (!server || joinRunning_)
        return;
    if (!agentEngine_->receiving() && !agentEngine_->open())
        return;
    agentEngine_->resetStop();
    AgentContext ctx{*agentClient_, *hosts_, *joinSink_, registry_};
    // The agent check and the logon run off the interface thread like the other agent
    // commands; the sheet opens once they are done.
    struct Prepared {
        bool ok = false;
        std::uint32_t ip = 0;
        std::uint16_t port = 0;
        std::uint32_t multiplier = 0;
    };
    auto prepared = std::make_shared<Prepared>();
    CQServerGroup* group = nullptr;
    if (TreeNode* node = core_->tree().findServerNode(server))
        group = node->item.group;
    const bool started = runFlow(*server, [ctx, prepared](CQServer& copy) {
        prepared->ok = PrepareManage(ctx, copy);
        prepared->ip = copy.ip();
        prepared->port = copy.port();
        prepared->multiplier = std::uint32_t(copy.agentState.load());  // the credential multiplier
    });
    // Set after runFlow returns, which is in time: joinFinished arrives as a queued call that the
    // interface thread handles later.
    if (started)
        afterFlow_ = [this, prepared, group] {
            if (prepared->ok)
                openTolvaneSheet(prepared->ip, prepared->port, prepared->multiplier, group);
        };
}

// Opens the console only for a host with a record. The console choices and command history are
// read from the registry, not from state_. When the sheet closes, they are written back to both.
void CMainFrame::openTolvaneSheet(std::uint32_t ip, std::uint16_t port, std::uint32_t multiplier, CQServerGroup* group)
{
    const std::optional<TolvaneHostRecord> host = hosts_->find(ip);
    if (!host)
        return;
    const platform::RegistryTree tree = registry_.snapshot();
    const BrowserSettings stored = loadBrowserSettings(tree);
    dialogs::ConsoleChoices choices;
    choices.autoRefresh = stored.consoleAutoRefresh;
    choices.autoRefreshSeconds = stored.consoleAutoRefreshSeconds;
    choices.fullRefresh = stored.getFullConsole;
    choices.history = loadMruTexts(tree, "Commands").items;
    dialogs::CTolvaneSheet::Options options;
    options.credentialKey = LoadCredentialKey(registry_);
    options.multiplier = multiplier;
    options.addServers = [this, group](const std::vector<dialogs::AgentGameServer>& servers) {
        addAgentServers(group, servers);
    };
    dialogs::CTolvaneSheet sheet(dialogs::ManagedServer{ip, port}, host->user, choices, options, this);
    if (!sheet.opened()) {
        QMessageBox::information(this, QStringLiteral("Pellix"), QString::fromLatin1(dialogs::kUnableToInitConsole));
        return;
    }
    sheet.exec();
    const dialogs::ConsoleChoices& chosen = sheet.choices();
    state_.settings.consoleAutoRefresh = chosen.autoRefresh;
    state_.settings.consoleAutoRefreshSeconds = chosen.autoRefreshSeconds;
    state_.settings.getFullConsole = chosen.fullRefresh;
    state_.commands.items = chosen.history;
    const BrowserSettings settings = state_.settings;
    registry_.update([&](platform::RegistryTree& t) {
        saveConsoleSettings(t, settings);
        saveMruTexts(t, "Commands", chosen.history);
    });
}

void CMainFrame::addAgentServers(CQServerGroup* group, const std::vector<dialogs::AgentGameServer>& servers)
{
    // The group the managed server belonged to, when it is still in the document.
    const bool present = group && std::any_of(document_.groups.begin(), document_.groups.end(),
                                              [&](const auto& g) { return g.get() == group; });
    // A group that has gone or is being rebuilt gets nothing. Otherwise addServer discards
    // duplicates, and only the servers actually added are refreshed. The document is marked
    // changed even when every server was a duplicate.
    if (!present || core_->rebuilding(*group))
        return;
    std::vector<CQServer*> added;
    for (const dialogs::AgentGameServer& entry : servers)
        if (CQServer* server = group->addServer(std::make_unique<CQServer>(entry.ip, entry.port, entry.kind), true))
            added.push_back(server);
    core_->buildServerNodes(*group);
    for (CQServer* server : added)
        if (TreeNode* node = core_->tree().findServerNode(server))
            core_->refreshItem(*node, {}, false);
    documentModified();
}
void CMainFrame::onAbout()
{
    dialogs::AboutDialog about(dialogs::AboutFacts::ofThisMachine(), this);
    about.exec();
}

// Showing the rules gives them 100 pixels at the bottom and the list the rest, at least 1; a
// 400-pixel splitter becomes 300 and 100. Rules that are already visible keep their size.
void CMainFrame::setRulesWindow(bool on)
{
    state_.settings.rulesWindow = on;
    if (on && !rules_->isVisibleTo(this)) {
        rules_->show();
        const int total = rightSplitter_->height();
        rightSplitter_->setSizes({std::max(1, total - 100), 100});
    } else if (!on) {
        rules_->hide();
    }
}

void CMainFrame::setDescriptionBars(bool on)
{
    descriptionBars_ = on;
    groupBar_->setVisible(on);
    serverBar_->setVisible(on);
}

// ---------------------------------------------------------------- selection

void CMainFrame::onTreeCurrentChanged()
{
    // The list follows the tree's current node.
    TreeNode* node = selectedNode();
    listModel_->setSource(node);
    updateSelectionTexts();
    updateCommands();
}

void CMainFrame::onListSelectionChanged()
{
    updateSelectionTexts();
    updateCommands();
}

// Asks the core for the description lines and the count for the current tree and list selection.
// The rules model is reset only when the server to show changes or it no longer shows that server;
// the first rule is then made current.
void CMainFrame::updateSelectionTexts()
{
    if (!core_ || !ready_)
        return;
    ListSelection list;
    list.hasFocus = listHasFocus();
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    list.selectedRows = static_cast<int>(rows.size());
    if (rows.size() == 1)
        if (TreeNode* row = listModel_->serverNodeAt(rows.front().row()))
            list.selectedServer = row->item.server;
    const SelectionTexts texts = core_->selectionTexts(list);
    groupBar_->setText(qs(quakeTextToUtf8(texts.groupLine)));
    serverBar_->setText(qs(quakeTextToUtf8(texts.serverLine)));
    countText_->setText(qs(texts.countText));
    if (texts.server != shownServer_ || (texts.server && rulesModel_->server() != texts.server)) {
        shownServer_ = texts.server;
        rulesModel_->showServer(shownServer_);
        if (rulesModel_->rowCount() > 0)
            rules_->setCurrentIndex(rulesModel_->index(0, 0));
    }
}

// Maps a clicked column to a sort request. In a player list, the column's kind is used directly.
// The name column gives the name sort for the address mode, and the game column a sort by the
// game-directory rule. Any other column sorts by its kind.
void CMainFrame::onHeaderClicked(int section)
{
    const auto& columns = listModel_->columns();
    if (section < 0 || section >= static_cast<int>(columns.size()))
        return;
    const int kind = columns[static_cast<std::size_t>(section)].kind;
    if (listModel_->mode() == ListMode::Players) {
        core_->playerSortRequest(kind, false);
    } else if (kind == kServerColName) {
        core_->serverSortRequest(nameSortColumn(labels_.showAddresses), false);
    } else if (kind == kServerColGame) {
        core_->serverSortRequest(kSortByRule, false, std::string(kGameDirRule));
    } else {
        core_->serverSortRequest(kind, false);
    }
    updateCommands();
}

// A double click joins the selected server when quakeOnDoubleClick is set, and refreshes the
// clicked row otherwise.
void CMainFrame::onListDoubleClicked(const QModelIndex& index)
{
    TreeNode* node = listModel_->serverNodeAt(index.row());
    if (!node)
        return;
    if (state_.settings.quakeOnDoubleClick)
        joinSelected(false, 0);
    else
        core_->refreshItem(*node, {}, false);
}

void CMainFrame::onContextMenuRequested(QTreeView* view, const QPoint& pos)
{
    // The menu acts on what is under the pointer: that item becomes the selection first.
    const QModelIndex index = view->indexAt(pos);
    std::optional<ContextMenu> which;
    if (view == tree_) {
        if (!index.isValid())
            return;
        if (tree_->currentIndex() != index)
            tree_->setCurrentIndex(index);
        tree_->setFocus(Qt::MouseFocusReason);
        TreeNode* node = selectedNode();
        if (!node)
            return;
        switch (node->kind()) {
        case ItemKind::Group:
            which = ContextMenu::Group;
            break;
        case ItemKind::Server:
            which = ContextMenu::Server;
            break;
        case ItemKind::Player:
            which = ContextMenu::PlayerNode;
            break;
        default:
            return;  // the root has no menu
        }
    } else {
        list_->setFocus(Qt::MouseFocusReason);
        if (!index.isValid())
            which = ContextMenu::ListSpace;
        else {
            // A right click on a row already selected keeps a multi-row selection; a click on an
            // unselected row makes that row current.
            if (!list_->selectionModel()->isRowSelected(index.row(), {}))
                list_->setCurrentIndex(index);
            which = listModel_->mode() == ListMode::Players ? ContextMenu::Player : ContextMenu::Server;
        }
    }
    // Only one context menu is open at a time; each deletes itself on close.
    if (contextMenu_)
        contextMenu_->close();
    contextMenu_ = buildContextMenu(*which);
    contextMenu_->popup(view->viewport()->mapToGlobal(pos));
}

// Builds a menu from the entry table for its kind. Plain items reuse the shared action; items with
// their own text copy its tip and state as they are now. Submenu begin and end entries keep a
// stack of open menus, and an unmatched end is ignored. The command-lines entry lists the selected
// server's command lines.
QMenu* CMainFrame::buildContextMenu(ContextMenu which)
{
    updateCommands();
    auto* menu = new QMenu(QString::fromLatin1(contextMenuTitle(which)), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("menu%1").arg(static_cast<int>(which)));
    std::vector<QMenu*> open{menu};
    for (const ContextEntry& entry : contextMenuEntries(which)) {
        QMenu* current = open.back();
        switch (entry.kind) {
        case ContextEntry::Item: {
            QAction* shared = action(entry.id);
            if (!entry.text) {
                current->addAction(shared);
                break;
            }
            // Same command and rule as the main menu's item, under this menu's text.
            auto* act = current->addAction(QString::fromLatin1(entry.text));
            act->setStatusTip(shared->statusTip());
            act->setEnabled(shared->isEnabled());
            act->setCheckable(shared->isCheckable());
            act->setChecked(shared->isChecked());
            const Command id = entry.id;
            connect(act, &QAction::triggered, this, [this, id] { onCommand(id); });
            break;
        }
        case ContextEntry::Separator:
            current->addSeparator();
            break;
        case ContextEntry::SubmenuBegin:
            open.push_back(current->addMenu(QString::fromLatin1(entry.text)));
            break;
        case ContextEntry::SubmenuEnd:
            if (open.size() > 1)
                open.pop_back();
            break;
        case ContextEntry::CommandLines: {
            QMenu* lines = current->addMenu(QString::fromLatin1(entry.text));
            const CQServer* server = selectedServer();
            const bool canJoin = action(Command::JoinGame)->isEnabled();
            if (server && isKnownKind(server->kind)) {
                const auto& list = state_.games[std::size_t(server->kind)].commandLines;
                // At most as many lines as the command-line id range holds; ids 100 to 109 would
                // allow 10.
                const int count = std::min<int>(int(list.size()), kLastCommandLineId - kFirstCommandLineId + 1);
                for (int i = 0; i < count; ++i) {
                    QString text = QString::fromStdString(list[std::size_t(i)]);
                    text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // shown as typed
                    QAction* act = lines->addAction(text);
                    act->setData(kFirstCommandLineId + i);
                    act->setEnabled(canJoin);
                    // The line's index becomes the commandLine passed to joinSelected.
                    connect(act, &QAction::triggered, this, [this, i] { joinSelected(false, i); });
                }
            }
            lines->setEnabled(canJoin && !lines->isEmpty());
            break;
        }
        }
    }
    return menu;
}

// A single selected row in a focused server list comes first. Next comes the list's current row
// when the list has focus. Last comes the tree's server or player node.
CQServer* CMainFrame::selectedServer() const
{
    if (listHasFocus() && listModel_->mode() == ListMode::Servers) {
        const QModelIndexList rows = list_->selectionModel()->selectedRows();
        if (rows.size() == 1)
            if (TreeNode* node = listModel_->serverNodeAt(rows.front().row()))
                return node->item.server;
    }
    if (listModel_->mode() == ListMode::Servers) {
        const QModelIndex current = list_->currentIndex();
        if (listHasFocus() && current.isValid())
            if (TreeNode* node = listModel_->serverNodeAt(current.row()))
                return node->item.server;
    }
    TreeNode* node = selectedNode();
    if (node && (node->kind() == ItemKind::Server || node->kind() == ItemKind::Player))
        return node->item.server;
    return nullptr;
}

// ---------------------------------------------------------------- TreeViewPort

bool CMainFrame::listHasFocus() const { return list_ && list_->hasFocus(); }

// With no rows picked in a player list, the server the list shows (its source node) is refreshed
// instead.
void CMainFrame::refreshListSelection()
{
    std::vector<TreeNode*> nodes;
    for (const QModelIndex& row : list_->selectionModel()->selectedRows())
        if (TreeNode* node = listModel_->serverNodeAt(row.row()))
            nodes.push_back(node);
    if (nodes.empty() && listModel_->mode() == ListMode::Players && listModel_->source())
        nodes.push_back(listModel_->source());
    for (TreeNode* node : nodes)
        core_->refreshItem(*node, {}, false);
}

TreeNode* CMainFrame::selectedNode() const { return treeModel_ ? treeModel_->nodeAt(tree_->currentIndex()) : nullptr; }

void CMainFrame::selectNode(TreeNode& node)
{
    const QModelIndex index = treeModel_->indexOf(&node);
    if (!index.isValid())
        return;
    tree_->scrollTo(index);
    tree_->setCurrentIndex(index);
}

void CMainFrame::nodeChanged(TreeNode& node)
{
    treeModel_->nodeChanged(node);
    listModel_->nodeChanged(node);
}

// Called before the node goes: the list and tree models let go first, then the rules view is
// cleared if the node holds the shown server. The root holds every server, and a group holds its
// own.
void CMainFrame::nodeRemoving(TreeNode& node)
{
    listModel_->nodeRemoving(node);
    treeModel_->nodeRemoving(node);
    if (!shownServer_)
        return;
    bool holds = node.kind() == ItemKind::Root;
    if (node.kind() == ItemKind::Server)
        holds = node.item.server == shownServer_;
    if (node.kind() == ItemKind::Group && node.item.group)
        for (const auto& server : node.item.group->servers)
            holds = holds || server.get() == shownServer_;
    if (holds) {
        shownServer_ = nullptr;
        rulesModel_->showServer(nullptr);
    }
}

void CMainFrame::childrenChanged(TreeNode& node)
{
    treeModel_->childrenChanged(node);
    listModel_->childrenChanged(node);
    // When the root's children change and nothing is current, the root is expanded and made
    // current; afterDocumentChange's build is left out, since it selects its own node.
    if (&node == &core_->tree().root() && !tree_->currentIndex().isValid() && !buildingDocument_) {
        tree_->expand(treeModel_->indexOf(&node));
        tree_->setCurrentIndex(treeModel_->indexOf(&node));
    }
}

void CMainFrame::labelsChanged()
{
    treeModel_->labelsChanged();
    listModel_->labelsChanged();
    updateSelectionTexts();
}

void CMainFrame::clearServerList()
{
    shownServer_ = nullptr;
    rulesModel_->showServer(nullptr);
}

void CMainFrame::shownServerRefreshed(const CQServer& server)
{
    listModel_->serverRefreshed(server);
    if (rulesModel_->server() == &server) {
        rulesModel_->showServer(&server);
        if (rulesModel_->rowCount() > 0)
            rules_->setCurrentIndex(rulesModel_->index(0, 0));
    }
    updateSelectionTexts();
}

void CMainFrame::setProgress(int position) { progress_->setValue(position); }

// An empty text shows the ready status.
void CMainFrame::showStatus(const std::string& text)
{
    statusText_->setText(text.empty() ? QString::fromLatin1(kReadyStatus) : qs(quakeTextToUtf8(text)));
}

void CMainFrame::showMessage(const std::string& caption, const std::string& text)
{
    const QString body = qs(quakeTextToUtf8(text, QuakeTextMode::MultiLine));
    // The box's own loop draws the window: rows changed so far are shown first.
    treeModel_->flushChanges();
    listModel_->flushChanges();
    if (caption == kMasterErrorCaption)
        QMessageBox::warning(this, qs(caption), body);
    else
        QMessageBox::information(this, qs(caption), body);
}

void CMainFrame::rebuildSourcesFailed(const CQServerGroup& group)
{
    treeModel_->flushChanges();
    listModel_->flushChanges();
    // No answers at all reads as a failed rebuild; some answers read as incomplete.
    showStatus(group.rebuildAnswered == 0 ? kRebuildFailedStatus : kRebuildIncompleteStatus);
    QMessageBox::warning(this, QString::fromLatin1(kRebuildFailedCaption),
                         qs(quakeTextToUtf8(rebuildFailureText(group), QuakeTextMode::MultiLine)));
}

// Nested waits share one override cursor: it goes back when the outermost endWait runs, and an
// extra endWait does nothing.
void CMainFrame::beginWait()
{
    if (waitDepth_++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::endWait()
{
    if (waitDepth_ > 0 && --waitDepth_ == 0)
        QApplication::restoreOverrideCursor();
}

void CMainFrame::documentModified()
{
    modified_ = true;
    updateTitle();
}

// Handles queued refresh events until the budget runs out. With 8 ms, no new event is taken once 8
// ms have passed, though one already begun is handled to its end. Returns true when events remain,
// so the bridge queues another drain and the window can paint in between.
bool CMainFrame::drain(std::chrono::milliseconds budget)
{
    if (!core_)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    RefreshEventQueue& queue = core_->events();
    // Changed rows are told to the views once, at the end, a run of neighbours at a time.
    treeModel_->beginBatch();
    listModel_->beginBatch();
    // A re-sort that has come due goes first and counts against the slice; the last one,
    // when the refresh is over, comes after the events.
    core_->flushResorts(false);
    while (std::chrono::steady_clock::now() < deadline) {
        auto event = queue.take(std::chrono::milliseconds(0));
        if (!event)
            break;
        core_->handle(*event);
    }
    // The final re-sort runs only once no refresh is left.
    if (core_->refreshIdle())
        core_->flushResorts(true);
    listModel_->endBatch();
    treeModel_->endBatch();
    updateCommands();
    return queue.size() > 0;
}

// ---------------------------------------------------------------- document

void CMainFrame::removeAllGroups()
{
    // Nothing may be written into the servers while they go.
    core_->stopRefreshing(false);
    core_->setRefreshMode(RefreshMode::Manual);
    std::vector<CQServerGroup*> groups;
    for (auto& group : document_.groups)
        groups.push_back(group.get());
    // The groups stay in the document; only their tree nodes go, and the caller then replaces
    // document_.
    for (CQServerGroup* group : groups)
        core_->removeGroupFromTree(*group);
}

void CMainFrame::newDocument()
{
    removeAllGroups();
    document_ = pellix::newDocument();
    path_.clear();
    diskState_.reset();
    afterDocumentChange();
}

// A file that fails to load leaves the current document untouched and shows the error. On success,
// the stored refresh mode is set to 0 and the path goes to the recent files.
bool CMainFrame::openDocument(const std::string& path)
{
    // Taken before the read: a change made after it is seen at the next save.
    const std::optional<platform::FileState> state = platform::fileState(path);
    DocumentLoad load = loadDocumentFile(path);
    if (!load.ok) {
        QMessageBox::warning(this, QString::fromLatin1(kDocumentBaseName), qs(load.error));
        return false;
    }
    removeAllGroups();
    document_ = std::move(load.document);
    document_.refreshMode = 0;
    path_ = path;
    diskState_ = state;
    rememberRecentFile(state_.recentFiles, path);
    afterDocumentChange();
    return true;
}

// Takes the sort columns from the document with direction 1, builds the tree, and expands the root
// and every row under it. It then makes the first row under the root current, or the root when
// there is none. When that index is already current no signal fires, so onTreeCurrentChanged is
// called directly.
void CMainFrame::afterDocumentChange()
{
    SortState& sort = core_->sortState();
    sort.serverSortColumn = document_.serverSortColumn;
    sort.playerSortColumn = document_.playerSortColumn;
    sort.sortDirection = 1;
    modified_ = false;
    // The list is filled once, for the node selected below, not at each step of the build.
    listModel_->setSource(nullptr);
    buildingDocument_ = true;
    core_->buildTree(true);
    buildingDocument_ = false;
    const QModelIndex root = treeModel_->indexOf(&core_->tree().root());
    tree_->expand(root);
    for (int i = 0; i < treeModel_->rowCount(root); ++i)
        tree_->expand(treeModel_->index(i, 0, root));
    const QModelIndex first = treeModel_->rowCount(root) > 0 ? treeModel_->index(0, 0, root) : root;
    if (tree_->currentIndex() == first)
        onTreeCurrentChanged();
    else
        tree_->setCurrentIndex(first);
    updateTitle();
    updateSelectionTexts();
    updateCommands();
    // Asked once the window is up, not in the middle of building it.
    if (state_.shouldAskForFolders())
        QTimer::singleShot(0, this, [this] {
            if (QMessageBox::question(this, QString::fromLatin1(kDocumentBaseName), qs(kMissingFoldersQuestion),
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
                onGeneralSettings();
        });
}

// The refresh mode and sort columns are copied into the document so the file records them. On
// failure, the error number's text is shown and the path, modified flag and disk state stay as
// they were.
bool CMainFrame::saveDocument(const std::string& path)
{
    // Workers write into the servers while they refresh: the file is written from a
    // document at rest.
    if (!core_->refreshIdle())
        core_->stopRefreshing(true);
    document_.refreshMode = static_cast<int>(core_->refreshMode());
    document_.serverSortColumn = core_->sortState().serverSortColumn;
    document_.playerSortColumn = core_->sortState().playerSortColumn;
    if (!mayOverwrite(path))
        return false;
    if (const int error = saveDocumentFile(path, document_); error != platform::kSuccess) {
        // The reason too: a full disk or a file-size limit is something the player can mend.
        QMessageBox::warning(this, QString::fromLatin1(kDocumentBaseName),
                             QString::fromLatin1(kFailedToSaveDocument) + QStringLiteral("\n\n") +
                                 QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.'));
        return false;
    }
    // This disk state is what mayOverwrite compares against at the next save.
    diskState_ = platform::fileState(path);
    path_ = path;
    modified_ = false;
    rememberRecentFile(state_.recentFiles, path);
    updateTitle();
    return true;
}

// Asks only when saving to the file that was opened or last saved here and its file state now
// differs from the one recorded then. A different path, no record, or no state readable now lets
// the save go ahead.
bool CMainFrame::mayOverwrite(const std::string& path)
{
    if (path != path_ || !diskState_)
        return true;
    const std::optional<platform::FileState> now = platform::fileState(path);
    if (!now || *now == *diskState_)
        return true;
    QMessageBox box(
        QMessageBox::Warning, QString::fromLatin1(kDocumentBaseName),
        QStringLiteral("%1 was changed by another program or window since it was opened or saved here.\n\n"
                       "Overwrite it with this window's list, or keep the other version and cancel the save?")
            .arg(QFileInfo(qs(path)).fileName()),
        QMessageBox::NoButton, this);
    QPushButton* overwrite = box.addButton(QStringLiteral("&Overwrite"), QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("&Keep Other, Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().back()));
    box.exec();
    return box.clickedButton() == overwrite;
}

// Returns whether the caller may go on: Cancel stops, No discards, Yes saves. An untitled document
// goes through Save As, and a cancelled Save As leaves modified_ set, which reads as stop.
bool CMainFrame::saveModified()
{
    if (!modified_)
        return true;
    const QString name = path_.empty() ? QString::fromLatin1(kDocumentBaseName) : QFileInfo(qs(path_)).fileName();
    const auto answer = QMessageBox::question(this, QString::fromLatin1(kDocumentBaseName),
                                              QStringLiteral("Save changes to %1?").arg(name),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    if (path_.empty()) {
        onCommand(Command::FileSaveAs);
        return !modified_;
    }
    return saveDocument(path_);
}

void CMainFrame::updateTitle()
{
    const QString name = path_.empty() ? QString::fromLatin1(kDocumentBaseName) : QFileInfo(qs(path_)).fileName();
    setWindowTitle(name + QStringLiteral(" - ") + QString::fromLatin1(kFrameTitle));
}

// ---------------------------------------------------------------- persistence

void CMainFrame::restoreFrameState()
{
    // Starts at 640 by 480, then applies the stored normal rectangle, whose right and bottom are
    // exclusive: left 0 and right 800 give a width of 800. A maximized flag overrides the stored
    // show state, which showFirst applies later.
    const platform::RegistryTree tree = registry_.snapshot();
    // Placement: the normal rectangle, and the show state for the first showing.
    resize(640, 480);
    if (auto text = tree.getString(kSettingsSection, "WindowPos")) {
        if (auto p = parsePlacement(*text)) {
            const QRect normal(QPoint(p->left, p->top), QPoint(p->right - 1, p->bottom - 1));
            if (normal.width() > 0 && normal.height() > 0)
                setGeometry(normal);
            storedShowState_ = (p->flags & kPlacementMaximizedFlag) ? kShowMaximized : static_cast<int>(p->showState);
        }
    }
    // A missing or -1 size falls back to 200 pixels for the panes and 100 for the rules; a stored
    // minimum is applied only when positive.
    const int cx = storedNumber(tree, kSettingsSection, "Pane 0 cxCur").value_or(-1);
    const int cxMin = storedNumber(tree, kSettingsSection, "Pane 0 cxMin").value_or(-1);
    const int rightCx = storedNumber(tree, kSettingsSection, "Pane 1 cxCur").value_or(200);
    const int cy = storedNumber(tree, kSettingsSection, "Pane 1 cyCur").value_or(-1);
    const int cyMin = storedNumber(tree, kSettingsSection, "Pane 1 cyMin").value_or(-1);
    if (cxMin > 0)
        tree_->parentWidget()->setMinimumWidth(cxMin);
    mainSplitter_->setSizes({cx > 0 ? cx : 200, rightCx > 0 ? rightCx : 200});
    if (cyMin > 0)
        list_->setMinimumHeight(cyMin);
    rightSplitter_->setSizes({cy > 0 ? cy : 200, 100});
    if (auto bars = tree.getString(kSettingsSection, "Toolbars"))
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(*bars)));
    setRulesWindow(state_.settings.rulesWindow);
    applyColumnWidths();
}

void CMainFrame::showFirst()
{
    if (storedShowState_ == kShowMaximized)
        showMaximized();
    else if (storedShowState_ == kShowMinimized)
        showMinimized();
    else
        show();
}

// Saves each column's current width under the key for the list's mode, named by column kind, in
// one registry update.
void CMainFrame::storeColumnWidths()
{
    const auto& columns = listModel_->columns();
    const std::string key = sectionKey(columnSection(listModel_->mode()));
    std::vector<std::pair<std::string, int>> widths;
    for (std::size_t i = 0; i < columns.size(); ++i)
        widths.emplace_back(columnValueName(columns[i].kind), list_->header()->sectionSize(static_cast<int>(i)));
    registry_.update([&](platform::RegistryTree& tree) {
        for (const auto& [name, width] : widths)
            tree.setNumber(key, name, static_cast<std::uint32_t>(width));
    });
}

// Reads the widths back by the same names; a column never stored takes its default width, and a
// stored one goes through shownColumnWidth.
void CMainFrame::applyColumnWidths()
{
    const platform::RegistryTree tree = registry_.snapshot();
    const auto& columns = listModel_->columns();
    const std::string key = sectionKey(columnSection(listModel_->mode()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto stored = storedNumber(tree, key, columnValueName(columns[i].kind).c_str());
        list_->header()->resizeSection(static_cast<int>(i),
                                       stored ? shownColumnWidth(*stored) : columns[i].defaultWidth);
    }
}

// Writes the normal rectangle with exclusive right and bottom (QRect's are inclusive, hence + 1),
// so restoreFrameState reads back the same size. The minimums are stored as -1, and so is the
// rules height when the rules are hidden; restore reads -1 as the default.
void CMainFrame::storeFrameState()
{
    WindowPlacement p;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.right() + 1;
    p.bottom = normal.bottom() + 1;
    p.showState = isMaximized() ? kShowMaximized : (isMinimized() ? kShowMinimized : kShowNormal);
    p.flags = isMaximized() ? kPlacementMaximizedFlag : 0;
    const QList<int> columns = mainSplitter_->sizes();
    const QList<int> rows = rightSplitter_->sizes();
    const std::string bars = saveState().toBase64().toStdString();
    const int cyCur = rules_->isVisibleTo(this) && !rows.isEmpty() ? rows[0] : -1;
    storeColumnWidths();
    registry_.update([&](platform::RegistryTree& tree) {
        tree.setString(kSettingsSection, "WindowPos", formatPlacement(p));
        tree.setNumber(kSettingsSection, "Pane 0 cxCur", static_cast<std::uint32_t>(columns.value(0, -1)));
        tree.setNumber(kSettingsSection, "Pane 0 cxMin", static_cast<std::uint32_t>(-1));
        tree.setNumber(kSettingsSection, "Pane 1 cxCur", static_cast<std::uint32_t>(columns.value(1, 200)));
        tree.setNumber(kSettingsSection, "Pane 1 cyCur", static_cast<std::uint32_t>(cyCur));
        tree.setNumber(kSettingsSection, "Pane 1 cyMin", static_cast<std::uint32_t>(-1));
        tree.setString(kSettingsSection, "Toolbars", bars);
    });
}

// A refused save keeps the window open. Otherwise the layout is stored while the widgets still
// exist, and refreshing stops with the mode set to manual before the window closes.
void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!saveModified()) {
        event->ignore();
        return;
    }
    storeFrameState();
    core_->stopRefreshing(false);
    core_->setRefreshMode(RefreshMode::Manual);
    event->accept();
}

}  // namespace pellix::ui
