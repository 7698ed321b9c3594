/*
 * A five-page settings dialog for command lines, preferences, filters, refresh timing and master
 * servers, built on a QTabWidget. The sheet's constructor calls each page's load() to copy in
 * values from the shared BrowserState, and accept() calls the pages' save() methods to write them
 * back. The Command Lines page is the exception: it edits the per-game entries in place and stores
 * the shown game each time another game is picked. The masters page edits its own copy of the
 * list, and its syncing_ flag keeps list rebuilds and typed-address lookups from overwriting the
 * edit boxes.
 */
#include "browser/ui/dialogs/general_settings_sheet.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "browser/join/game_command_line.h"
#include "browser/model/default_sources.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/sheet_layout.h"
#include "platform/command_text.h"
#include "platform/process.h"

namespace pellix::dialogs {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// QSpinBox::setValue clamps to this range, so a stored ping of 9000 loads as 5000 on the Filters
// page.
QSpinBox* spin(QWidget* parent, const char* name, int low, int high)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    return box;
}

QCheckBox* check(QWidget* parent, const char* text, const char* name)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// With autoDefault off, a page button that last had focus does not take the Enter key from the
// dialog's own default button.
QPushButton* button(QWidget* parent, const char* text, const char* name)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The buddy lets the label's & mnemonic move focus to the widget beside it.
QLabel* label(QWidget* parent, const char* text, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- Command Lines

CLaunchPg::CLaunchPg(std::array<GameSettings, 4>& games, QWidget* parent) : QWidget(parent), games_(games)
{
    setObjectName(QStringLiteral("CLaunchPg"));
    game_ = new QComboBox(this);
    game_->setObjectName(QStringLiteral("combo1246"));
    // The combo row index is used directly to index both games_ and gameTable(), so the combo must
    // list games in table order.
    for (const GameInfo& g : gameTable())
        game_->addItem(QString::fromLatin1(g.displayName));
    folder_ = new QLineEdit(this);
    folder_->setObjectName(QStringLiteral("edit1004"));
    browse_ = button(this, "...", "button1245");
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("list1151"));
    list_->setHeaderLabels({QStringLiteral("Command Line")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    line_ = new QLineEdit(this);
    line_->setObjectName(QStringLiteral("edit1005"));
    new_ = button(this, "&New", "button1139");
    delete_ = button(this, "&Delete", "button1154");
    up_ = button(this, "&Up", "button1155");
    down_ = button(this, "&Down", "button1156");
    engines_ = new QComboBox(this);
    engines_->setObjectName(QStringLiteral("comboEnginesFound"));
    addEngine_ = button(this, "&Add", "buttonAddEngine");
    program_ = new QLabel(this);
    program_->setObjectName(QStringLiteral("labelProgram"));
    program_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* rules = new QLabel(QString::fromLatin1(kCommandLineRules), this);
    rules->setObjectName(QStringLiteral("labelCommandLineRules"));
    rules->setWordWrap(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(this, "&Game:", game_), 0, 0);
    grid->addWidget(game_, 0, 1, 1, 2);
    grid->addWidget(label(this, "Exe &directory:", folder_), 1, 0);
    grid->addWidget(folder_, 1, 1);
    grid->addWidget(browse_, 1, 2);
    grid->addWidget(label(this, "&Command line list:", list_), 2, 0, 1, 3);
    auto* rows = new QHBoxLayout;
    rows->addWidget(list_, 1);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {new_, delete_, up_, down_})
        side->addWidget(b);
    side->addStretch(1);
    rows->addLayout(side);
    grid->addLayout(rows, 3, 0, 1, 3);
    grid->addWidget(label(this, "&Command-line:", line_), 4, 0);
    grid->addWidget(line_, 4, 1, 1, 2);
    grid->addWidget(program_, 5, 1, 1, 2);
    grid->addWidget(rules, 6, 0, 1, 3);
    grid->addWidget(label(this, "&Engines found:", engines_), 7, 0);
    grid->addWidget(engines_, 7, 1);
    grid->addWidget(addEngine_, 7, 2);
    // The browse button is sized to its "..." text plus 24 pixels of padding.
    browse_->setFixedWidth(browse_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);

    // The guard skips re-selecting the shown game and the -1 a cleared combo reports. save() must
    // run before showGame(), because showGame() overwrites the folder box and the list with the
    // new game's data, and the old game's edits would be lost.
    connect(game_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == shown_ || index < 0)
            return;
        save();
        showGame(index);
    });
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const QSignalBlocker block(line_);
        // A null item, as on an empty list, empties the line box.
        line_->setText(item ? item->text(0) : QString());
        updateButtons();
        showProgram();
    });
    // textEdited fires only on user typing, so each keystroke goes straight into the current row.
    // With no row selected, the typed text stays in the box, and save() never stores it because it
    // reads only rows.
    connect(line_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (QTreeWidgetItem* item = list_->currentItem())
            item->setText(0, text);
        showProgram();
    });
    connect(folder_, &QLineEdit::textEdited, this, [this] { showProgram(); });
    connect(addEngine_, &QPushButton::clicked, this, &CLaunchPg::onAddEngine);
    // Engines are detected once here; showEngines() reads found_ later, when load() shows the
    // first game.
    found_ = platform::detectInstalledEngines();
    connect(new_, &QPushButton::clicked, this, &CLaunchPg::onNew);
    connect(delete_, &QPushButton::clicked, this, &CLaunchPg::onDelete);
    connect(up_, &QPushButton::clicked, this, [this] { onMove(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { onMove(1); });
    connect(browse_, &QPushButton::clicked, this, &CLaunchPg::onBrowse);
}

void CLaunchPg::load()
{
    // Resetting shown_ means no earlier game can be saved over. The signal blocker also keeps the
    // combo's change handler from running save() and showGame() a second time.
    shown_ = -1;
    const QSignalBlocker block(game_);
    game_->setCurrentIndex(0);
    showGame(0);
}

void CLaunchPg::save()
{
    if (shown_ < 0)
        return;
    // The entry's lines are replaced wholesale by the rows in their shown order; an empty row is
    // stored as an empty string.
    GameSettings& entry = games_[static_cast<std::size_t>(shown_)];
    entry.gameFolder = folder_->text().toStdString();
    entry.commandLines.clear();
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        entry.commandLines.push_back(list_->topLevelItem(i)->text(0).toStdString());
}

void CLaunchPg::showGame(int index)
{
    // shown_ is set first because showEngines() and later save() calls read it to pick the game.
    shown_ = index;
    const GameSettings& entry = games_[static_cast<std::size_t>(index)];
    folder_->setText(qs(entry.gameFolder));
    list_->clear();
    for (const std::string& line : entry.commandLines)
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(line)}));
    // On an empty list this makes no row current, so the line box is cleared explicitly below.
    list_->setCurrentItem(list_->topLevelItem(0));
    if (list_->topLevelItemCount() == 0)
        line_->clear();
    updateButtons();
    showEngines();
    showProgram();
}

void CLaunchPg::setFoundEngines(std::vector<platform::FoundEngine> found)
{
    found_ = std::move(found);
    showEngines();
}

void CLaunchPg::showEngines()
{
    engines_->clear();
    if (shown_ < 0)
        return;
    // Only engines whose games mask shares the shown game's kind bit are offered. The item text
    // adds the family name for display, while the item data keeps the bare path that onAddEngine()
    // uses.
    const int kindBit = gameTable()[std::size_t(shown_)].kindBit;
    for (const platform::FoundEngine& engine : found_)
        if (engine.games & kindBit)
            engines_->addItem(qs(engine.path + "  (" + platform::familyName(engine.family) + ")"), qs(engine.path));
    // Add is greyed out whenever no engine matches the shown game.
    addEngine_->setEnabled(engines_->count() > 0);
}

// Which program the selected line starts, as a join will find it.
void CLaunchPg::showProgram()
{
    const std::vector<std::string> words = platform::splitCommandLine(line_->text().toStdString());
    if (words.empty()) {
        // The empty-line message appears only when a row is selected; with no row, the label is
        // blanked.
        program_->setText(list_->currentItem() ? QStringLiteral("Program: none (the line is empty)") : QString());
        return;
    }
    // The first word is resolved against the exe directory box; an empty result means no program
    // was found, and the label then names the word as typed.
    const std::string program = FindCommandProgram(folder_->text().toStdString(), words.front());
    program_->setText(program.empty() ? QStringLiteral("Program: \"%1\" not found").arg(qs(words.front()))
                                      : QStringLiteral("Program: %1").arg(qs(program)));
}

// The chosen engine as the first line, the one Join Game uses.
void CLaunchPg::onAddEngine()
{
    if (engines_->currentIndex() < 0)
        return;
    // The path is quoted as one command word, so a path with spaces still splits back into a
    // single program word.
    const std::string line = platform::quoteCommandWord(engines_->currentData().toString().toStdString());
    auto* item = new QTreeWidgetItem(QStringList{qs(line)});
    list_->insertTopLevelItem(0, item);
    list_->setCurrentItem(item);
}

void CLaunchPg::updateButtons()
{
    // Row -1 means no selection, which disables all three row buttons.
    const int row = list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : -1;
    delete_->setEnabled(row >= 0);
    up_->setEnabled(row > 0);
    // Example: with 3 rows and row 2 selected, 2+1 < 3 is false, so Down is disabled.
    down_->setEnabled(row >= 0 && row + 1 < list_->topLevelItemCount());
}

void CLaunchPg::onNew()
{
    // The new row goes above the selected one (row 1 selected: the new row is 1 and the old one
    // moves to 2), or at the end when nothing is selected.
    const int row =
        list_->currentItem() ? list_->indexOfTopLevelItem(list_->currentItem()) : list_->topLevelItemCount();
    auto* item = new QTreeWidgetItem(QStringList{QString()});
    list_->insertTopLevelItem(row, item);
    // Selecting the empty row runs the currentItemChanged handler, which empties the line box;
    // focus then moves there for typing.
    list_->setCurrentItem(item);
    line_->setFocus();
}

void CLaunchPg::onDelete()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    int row = list_->indexOfTopLevelItem(item);
    // takeTopLevelItem only detaches the row, so it is deleted here. The selection then moves to
    // the row that took its place, or to the new last row: deleting row 2 of 3 leaves 2 rows, so
    // row 2 clamps to 1.
    delete list_->takeTopLevelItem(row);
    if (row >= list_->topLevelItemCount())
        row = list_->topLevelItemCount() - 1;
    list_->setCurrentItem(row >= 0 ? list_->topLevelItem(row) : nullptr);
    // With no row left, the line box and buttons are reset here directly instead of through the
    // selection handler.
    if (row < 0) {
        line_->clear();
        updateButtons();
    }
}

void CLaunchPg::onMove(int step)
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const int row = list_->indexOfTopLevelItem(item);
    const int to = row + step;
    // Moves past either end are ignored; for example, Up on row 0 gives -1.
    if (to < 0 || to >= list_->topLevelItemCount())
        return;
    // The same item is detached and reinserted, so its text survives the move. updateButtons()
    // runs because its row number changed.
    list_->takeTopLevelItem(row);
    list_->insertTopLevelItem(to, item);
    list_->setCurrentItem(item);
    updateButtons();
}

void CLaunchPg::onBrowse()
{
    const QString title = QStringLiteral("Choose the folder where %1 is installed").arg(game_->currentText());
    // The picker opens at the folder currently typed. A cancel returns an empty string, so the box
    // keeps its text.
    const QString folder = QFileDialog::getExistingDirectory(this, title, folder_->text());
    if (!folder.isEmpty())
        folder_->setText(QDir::toNativeSeparators(folder));
}

// ---------------------------------------------------------------- Preferences

CPgPref::CPgPref(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPgPref"));
    autoload_ = check(this, "&Auto-load last .plx file when Pellix starts", "check1089");
    confirmDeletion_ = check(this, "&Prompt for confirmation before deleting groups and servers", "check1090");
    confirmKick_ = check(this, "Prompt for confirmation before &kicking a player", "check1091");
    doubleClick_ = check(this, "&Join game when servers are double-clicked", "check1218");
    showAddresses_ = check(this, "Show &addresses in server names", "check1022");
    showPorts_ = check(this, "Show p&orts in server addresses", "check1019");
    auto* box = new QVBoxLayout(this);
    for (QCheckBox* c : {autoload_, confirmDeletion_, confirmKick_, doubleClick_, showAddresses_, showPorts_})
        box->addWidget(c);
    box->addStretch(1);
}

// Each checkbox maps to one settings flag, and save() writes back exactly these six.
void CPgPref::load(const BrowserSettings& s)
{
    autoload_->setChecked(s.autoloadLastFile);
    confirmDeletion_->setChecked(s.confirmDeletion);
    confirmKick_->setChecked(s.confirmKick);
    doubleClick_->setChecked(s.quakeOnDoubleClick);
    showAddresses_->setChecked(s.showAddresses);
    showPorts_->setChecked(s.showPorts);
}

void CPgPref::save(BrowserSettings& s) const
{
    s.autoloadLastFile = autoload_->isChecked();
    s.confirmDeletion = confirmDeletion_->isChecked();
    s.confirmKick = confirmKick_->isChecked();
    s.quakeOnDoubleClick = doubleClick_->isChecked();
    s.showAddresses = showAddresses_->isChecked();
    s.showPorts = showPorts_->isChecked();
}

// ---------------------------------------------------------------- Filters

CFilterPg::CFilterPg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CFilterPg"));
    enable_ = check(this, "&Enable Filters", "check1038");
    auto* action = new QGroupBox(QStringLiteral("Action taken for excluded servers:"), this);
    // Both radios share the group box as parent, so Qt makes them mutually exclusive.
    deleteServers_ = new QRadioButton(QStringLiteral("&Delete from group"), action);
    deleteServers_->setObjectName(QStringLiteral("radio1083"));
    hideServers_ = new QRadioButton(QStringLiteral("&Hide until next group refresh"), action);
    hideServers_->setObjectName(QStringLiteral("radio1084"));
    auto* actionBox = new QVBoxLayout(action);
    actionBox->addWidget(deleteServers_);
    actionBox->addWidget(hideServers_);

    auto* criteria = new QGroupBox(QStringLiteral("Criteria to exclude servers:"), this);
    doPing_ = check(criteria, "Servers with &ping over", "check1066");
    ping_ = spin(criteria, "spin1067", 1, 5000);
    ping_->setSuffix(QStringLiteral(" ms"));
    noResponse_ = check(criteria, "Servers with &no response", "check1088");
    full_ = check(criteria, "&Full Servers", "check1060");
    empty_ = check(criteria, "&Empty Servers", "check1061");
    lessThan_ = check(criteria, "Servers with &less than", "check1064");
    less_ = spin(criteria, "spin1065", 1, 32);
    less_->setSuffix(QStringLiteral(" players"));
    moreThan_ = check(criteria, "Servers with &more than", "check1062");
    more_ = spin(criteria, "spin1063", 1, 32);
    more_->setSuffix(QStringLiteral(" players"));
    auto* grid = new QGridLayout(criteria);
    grid->addWidget(doPing_, 0, 0);
    grid->addWidget(ping_, 0, 1);
    grid->addWidget(noResponse_, 1, 0);
    grid->addWidget(full_, 2, 0);
    grid->addWidget(empty_, 3, 0);
    grid->addWidget(lessThan_, 4, 0);
    grid->addWidget(less_, 4, 1);
    grid->addWidget(moreThan_, 5, 0);
    grid->addWidget(more_, 5, 1);
    grid->setColumnStretch(2, 1);

    auto* box = new QVBoxLayout(this);
    box->addWidget(enable_);
    box->addWidget(action);
    box->addWidget(criteria);
    box->addStretch(1);

    // The spin boxes are left out of dependents_ because each also depends on its own checkbox;
    // updateEnabled() handles them separately.
    dependents_ = {action,      deleteServers_, hideServers_, criteria,  doPing_,
                   noResponse_, full_,          empty_,       lessThan_, moreThan_};
    for (QCheckBox* c : {enable_, doPing_, lessThan_, moreThan_})
        connect(c, &QCheckBox::toggled, this, &CFilterPg::updateEnabled);
    // This runs once at construction so the initial enabled state matches the unchecked boxes
    // before load() runs.
    updateEnabled();
}

void CFilterPg::updateEnabled()
{
    const bool on = enable_->isChecked();
    for (QWidget* w : dependents_)
        w->setEnabled(on);
    // Example: with filters on but the ping box unchecked, the ping spin box stays disabled.
    ping_->setEnabled(on && doPing_->isChecked());
    less_->setEnabled(on && lessThan_->isChecked());
    more_->setEnabled(on && moreThan_->isChecked());
}

void CFilterPg::load(const BrowserSettings& s, const StoredFilterNumbers& stored)
{
    enable_->setChecked(s.enableFilters);
    (s.deleteBadResponse ? deleteServers_ : hideServers_)->setChecked(true);
    doPing_->setChecked(s.doMaxPing);
    // Numbers never stored start from the page's own.
    ping_->setValue(stored.maxPing ? s.maxPing : kInitialMaxPing);
    noResponse_->setChecked(s.doNoResponse);
    full_->setChecked(s.noFullServers);
    empty_->setChecked(s.noEmptyServer);
    lessThan_->setChecked(s.noTooEmptyServers);
    less_->setValue(stored.minPlayers ? s.minPlayers : kInitialMinPlayers);
    moreThan_->setChecked(s.noTooFullServers);
    more_->setValue(stored.maxPlayers ? s.maxPlayers : kInitialMaxPlayers);
    updateEnabled();
}

void CFilterPg::save(BrowserSettings& s) const
{
    // Every value is written back even when filters or a criterion are off, so disabled numbers
    // are kept for later.
    s.enableFilters = enable_->isChecked();
    s.deleteBadResponse = deleteServers_->isChecked();
    s.doMaxPing = doPing_->isChecked();
    s.maxPing = ping_->value();
    s.doNoResponse = noResponse_->isChecked();
    s.noFullServers = full_->isChecked();
    s.noEmptyServer = empty_->isChecked();
    s.noTooEmptyServers = lessThan_->isChecked();
    s.minPlayers = less_->value();
    s.noTooFullServers = moreThan_->isChecked();
    s.maxPlayers = more_->value();
}

// ---------------------------------------------------------------- Refresh

CServerPg::CServerPg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CServerPg"));
    threads_ = spin(this, "spin1023", 1, 20);
    // Zero seconds is allowed here; the maximum of 86400 is one day.
    seconds_ = spin(this, "spin1020", 0, 86400);
    tries_ = spin(this, "spin1036", 1, 10);
    wait_ = spin(this, "spin1037", 100, 5000);
    auto* grid = new QGridLayout(this);
    auto* threadsLabel = label(this, "", threads_);
    threadsLabel->setObjectName(QStringLiteral("label1242"));
    // The 20 in the label matches the threads spin box maximum.
    threadsLabel->setText(QStringLiteral("&Refresh threads (%1 max):").arg(20));
    grid->addWidget(threadsLabel, 0, 0);
    grid->addWidget(threads_, 0, 1);
    grid->addWidget(label(this, "&Seconds between auto-refresh:", seconds_), 1, 0);
    grid->addWidget(seconds_, 1, 1);
    grid->addWidget(label(this, "&Times to try each server:", tries_), 2, 0);
    grid->addWidget(tries_, 2, 1);
    grid->addWidget(label(this, "&Milliseconds to wait for replies:", wait_), 3, 0);
    grid->addWidget(wait_, 3, 1);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
}

void CServerPg::load(const BrowserSettings& s)
{
    threads_->setValue(s.refreshThreads);
    seconds_->setValue(s.refreshSeconds);
    tries_->setValue(s.maxServerRetries);
    wait_->setValue(s.msWaitForReply);
}

void CServerPg::save(BrowserSettings& s) const
{
    s.refreshThreads = threads_->value();
    s.refreshSeconds = seconds_->value();
    s.maxServerRetries = tries_->value();
    s.msWaitForReply = wait_->value();
}

// ---------------------------------------------------------------- QW Masters

CPgMasters::CPgMasters(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPgMasters"));
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("list1135"));
    list_->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Master Alias")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->header()->setStretchLastSection(true);
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("edit1000"));
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("edit1017"));
    // The validator limits the port box to 0..65535, and typedMaster() checks the range again.
    port_->setValidator(new QIntValidator(0, 65535, port_));
    alias_ = new QLineEdit(this);
    alias_->setObjectName(QStringLiteral("edit1001"));
    add_ = button(this, "A&dd", "button1139");
    remove_ = button(this, "&Remove", "button1136");
    reset_ = button(this, "&Reset Defaults", "button1241");

    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 1, 5);
    grid->addWidget(label(this, "&IP Address:", address_), 1, 0);
    grid->addWidget(address_, 1, 1);
    grid->addWidget(label(this, "&Port:", port_), 1, 2);
    grid->addWidget(port_, 1, 3);
    grid->addWidget(label(this, "&Alias:", alias_), 2, 0);
    grid->addWidget(alias_, 2, 1, 1, 3);
    auto* side = new QVBoxLayout;
    side->addWidget(add_);
    side->addWidget(remove_);
    side->addWidget(reset_);
    grid->addLayout(side, 1, 4, 3, 1);
    grid->setColumnStretch(1, 1);
    // The port box is capped at the width of six zeros plus 16 pixels.
    port_->setMaximumWidth(port_->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);

    connect(address_, &QLineEdit::textEdited, this, &CPgMasters::onAddressTyped);
    connect(port_, &QLineEdit::textEdited, this, &CPgMasters::onAddressTyped);
    connect(alias_, &QLineEdit::textEdited, this, &CPgMasters::onAliasEdited);
    connect(list_, &QTreeWidget::currentItemChanged, this, &CPgMasters::onRowSelected);
    connect(add_, &QPushButton::clicked, this, [this] {
        auto typed = typedMaster();
        // Add does nothing unless the boxes name a valid master that is not already listed.
        if (!typed || matchingRow() >= 0)
            return;
        typed->name = alias_->text().toStdString();
        masters_.push_back(std::move(*typed));
        // fill() selects the new last row, which copies it back into the boxes.
        fill(static_cast<int>(masters_.size()) - 1);
    });
    connect(remove_, &QPushButton::clicked, this, [this] {
        // Remove acts on the row matching the typed address and port, which onAddressTyped() keeps
        // selected.
        const int row = matchingRow();
        if (row < 0)
            return;
        masters_.erase(masters_.begin() + row);
        // The next row at the same index is selected, or the last one. Removing row 1 of 2 gives
        // min(1, 0) = 0; removing the only row gives -1, which leaves nothing selected.
        fill(std::min(row, static_cast<int>(masters_.size()) - 1));
    });
    connect(reset_, &QPushButton::clicked, this, [this] {
        // The reset touches only the page's copy; the state changes only on OK.
        masters_ = defaultMasters();
        fill(-1);
    });
}

void CPgMasters::load(const std::vector<AddressEntry>& masters)
{
    // The page keeps its own copy, and save() hands it back whole. The port box starts at 27000.
    masters_ = masters;
    syncing_ = true;
    address_->clear();
    port_->setText(QStringLiteral("27000"));
    alias_->clear();
    syncing_ = false;
    fill(-1);
}

void CPgMasters::save(std::vector<AddressEntry>& masters) const { masters = masters_; }

void CPgMasters::fill(int select)
{
    // While rebuilding, syncing_ makes onRowSelected() ignore the selection changes, so clearing
    // and refilling cannot copy rows into the boxes.
    syncing_ = true;
    list_->clear();
    for (const AddressEntry& m : masters_) {
        const QString address = QStringLiteral("%1:%2").arg(qs(m.host.empty() ? formatIp(m.ip) : m.host)).arg(m.port);
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{address, qs(m.name)}));
    }
    syncing_ = false;
    // This selection happens after syncing_ is cleared, so a chosen row fills the boxes. With no
    // row, onRowSelected() only updates the buttons and the boxes keep their text.
    if (select >= 0 && select < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(select));
    else
        list_->setCurrentItem(nullptr);
    sizeColumns();
    updateButtons();
}

void CPgMasters::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sizeColumns();
}

void CPgMasters::sizeColumns()
{
    // "Address" takes four tenths of the list, more (up to seven tenths) when a master's
    // host name needs it; "Master Alias" the rest.
    const int width = list_->viewport()->width();
    int widest = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        widest = std::max(widest, list_->fontMetrics().horizontalAdvance(list_->topLevelItem(i)->text(0)));
    // Example: for a 400-pixel viewport the bounds are 160..280. A widest address of 200 gives
    // 216, one of 300 gives 280, and one of 50 gives 160. The max() keeps the upper bound no lower
    // than the lower one, as std::clamp requires.
    list_->setColumnWidth(0, std::clamp(widest + 16, width * 4 / 10, std::max(width * 4 / 10, width * 7 / 10)));
}

std::optional<AddressEntry> CPgMasters::typedMaster() const
{
    // A dotted address or a host name, kept as typed; the port from its own box.
    const std::string address = address_->text().trimmed().toStdString();
    bool ok = false;
    // An empty or non-numeric port fails toUInt, so the boxes name no master.
    const unsigned port = port_->text().toUInt(&ok);
    // A colon in the address box is refused, so the port can only come from its own box.
    if (!ok || port > 65535 || address.find(':') != std::string::npos)
        return std::nullopt;
    // The parser receives address:port, with 27000 in place of a zero port. Afterward, the entry's
    // port is set to the number typed.
    auto entry = parseMasterAddress(address + ':' + std::to_string(port == 0 ? 27000 : port), 27000);
    if (entry)
        entry->port = static_cast<std::uint16_t>(port);
    return entry;
}

int CPgMasters::matchingRow() const
{
    const auto typed = typedMaster();
    if (!typed)
        return -1;
    // The first entry equal to the typed one wins; -1 is returned when the boxes are invalid or
    // match nothing.
    for (std::size_t i = 0; i < masters_.size(); ++i)
        if (masters_[i] == *typed)
            return static_cast<int>(i);
    return -1;
}

void CPgMasters::onAddressTyped()
{
    const int row = matchingRow();
    // syncing_ stops onRowSelected() from rewriting the address and port boxes while the user is
    // typing in them. Only the alias is copied from a matching row.
    syncing_ = true;
    list_->setCurrentItem(row >= 0 ? list_->topLevelItem(row) : nullptr);
    if (row >= 0)
        alias_->setText(qs(masters_[static_cast<std::size_t>(row)].name));
    syncing_ = false;
    updateButtons();
}

void CPgMasters::onRowSelected()
{
    // Selections made by fill() or onAddressTyped() are ignored here.
    if (syncing_)
        return;
    QTreeWidgetItem* item = list_->currentItem();
    if (item) {
        // List rows follow masters_ order because fill() adds them in that order, so the row index
        // is the vector index.
        const AddressEntry& m = masters_[static_cast<std::size_t>(list_->indexOfTopLevelItem(item))];
        address_->setText(qs(m.host.empty() ? formatIp(m.ip) : m.host));
        port_->setText(QString::number(m.port));
        alias_->setText(qs(m.name));
    }
    updateButtons();
}

// Alias edits rename the selected master at once, both in masters_ and in its list row.
void CPgMasters::onAliasEdited()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const int row = list_->indexOfTopLevelItem(item);
    masters_[static_cast<std::size_t>(row)].name = alias_->text().toStdString();
    item->setText(1, alias_->text());
}

void CPgMasters::updateButtons()
{
    const int row = matchingRow();
    // Add needs a valid, unlisted master; Remove needs a listed one. The two are never enabled
    // together.
    add_->setEnabled(typedMaster().has_value() && row < 0);
    remove_->setEnabled(row >= 0);
}

// ---------------------------------------------------------------- the sheet

GeneralSettingsSheet::GeneralSettingsSheet(BrowserState& state, QWidget* parent) : QDialog(parent), state_(state)
{
    setObjectName(QStringLiteral("GeneralSettingsSheet"));
    setWindowTitle(QStringLiteral("General Settings"));
    tabs_ = new QTabWidget(this);
    // This page gets the live per-game array rather than a copy.
    launch_ = new CLaunchPg(state.games, tabs_);
    pref_ = new CPgPref(tabs_);
    filter_ = new CFilterPg(tabs_);
    server_ = new CServerPg(tabs_);
    masters_ = new CPgMasters(tabs_);
    tabs_->addTab(launch_, QStringLiteral("Command Lines"));
    tabs_->addTab(pref_, QStringLiteral("Preferences"));
    tabs_->addTab(filter_, QStringLiteral("Filters"));
    tabs_->addTab(server_, QStringLiteral("Refresh"));
    tabs_->addTab(masters_, QStringLiteral("QW Masters"));
    buttons_ = layOutSheet(this, tabs_);

    launch_->load();
    pref_->load(state.settings);
    filter_->load(state.settings, state.filterNumbersStored);
    server_->load(state.settings);
    // An empty stored list shows the defaults, which are stored if the user presses OK.
    masters_->load(state.masters.empty() ? defaultMasters() : state.masters);
    resize(520, 420);
}

void GeneralSettingsSheet::accept()
{
    const BrowserSettings before = state_.settings;
    // now starts as a copy, so settings that no page edits keep their values.
    BrowserSettings now = before;
    pref_->save(now);
    filter_->save(now);
    // filter_->save() wrote all three numbers, so all three are marked as stored.
    state_.filterNumbersStored = {true, true, true};  // the page's numbers are the settings' now
    server_->save(now);
    // Only the shown game is saved here; the other games were already stored when the user
    // switched away from them.
    launch_->save();
    masters_->save(state_.masters);
    state_.settings = now;
    QDialog::accept();
    // applied() is emitted after QDialog::accept() and after the state is updated. Receivers can
    // compare before with state_.settings to see what changed.
    Q_EMIT applied(before);
}

}  // namespace pellix::dialogs
