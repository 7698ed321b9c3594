/*
 * Copies a server group's name, refresh flag, rebuild kinds and per-kind source lists into a plain
 * GroupSourcesEdit record, shows that record on a tabbed sheet, and turns the edited widgets back
 * into the record. GroupSourcesEdit::of reads a CQServerGroup, the sheet's constructor fills its
 * widgets from the copy it keeps in edit_, accept parses every widget back into edit_, and
 * edited() exposes the result, which applyTo can write onto a group. The QuakeWorld page offers
 * the settings' master list as checkboxes instead of a URL box, while the Quake and Quake II pages
 * carry a free-text master list of their own.
 */
#include "browser/ui/dialogs/group_properties_sheet.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "browser/model/cq_server_group.h"
#include "browser/model/game_kind.h"
#include "browser/model/game_table.h"
#include "browser/model/group_sources.h"
#include "browser/ui/dialogs/sheet_layout.h"

namespace pellix::dialogs {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Builds a label whose & mnemonic moves focus to buddy; parent owns the new label.
QLabel* label(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setBuddy(buddy);
    return l;
}

// Multi-line box for lists of one entry per line: wrapping is off so each visible line stays one
// entry, and Tab moves focus instead of inserting a tab character.
QPlainTextEdit* lines(const char* name, const QString& text, QWidget* parent)
{
    auto* edit = new QPlainTextEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    return edit;
}

}  // namespace

// Kinds 0 to 3 are read; where the group returns no list for a kind (a null pointer), that slot of
// the record stays empty.
GroupSourcesEdit GroupSourcesEdit::of(const CQServerGroup& group)
{
    GroupSourcesEdit e;
    e.name = group.name;
    // The group stores the flag as an integer; any non-zero value counts as on.
    e.refreshOnLoad = group.refreshOnLoad != 0;
    e.rebuildKinds = group.rebuildKinds;
    for (int kind = 0; kind < 4; ++kind) {
        if (const auto* urls = group.urlList(kind))
            e.urls[static_cast<std::size_t>(kind)] = *urls;
        if (const auto* include = group.includeList(kind))
            e.includes[static_cast<std::size_t>(kind)] = *include;
        // QuakeWorld's per-kind master list is skipped here because its masters travel in the
        // separate masters field, copied below.
        if (const auto* masters = group.masterList(kind); masters && kind != kQuakeWorld)
            e.otherMasters[static_cast<std::size_t>(kind)] = *masters;
    }
    e.masters = group.masters;
    return e;
}

// Writes each field back, but only into lists the group returns for a kind, so a kind without a
// list does not gain one.
void GroupSourcesEdit::applyTo(CQServerGroup& group) const
{
    group.name = name;
    // The boolean goes back as exactly 1 or 0.
    group.refreshOnLoad = refreshOnLoad ? 1 : 0;
    group.rebuildKinds = rebuildKinds;
    for (int kind = 0; kind < 4; ++kind) {
        if (auto* urlList = group.urlList(kind))
            *urlList = urls[static_cast<std::size_t>(kind)];
        if (auto* include = group.includeList(kind))
            *include = includes[static_cast<std::size_t>(kind)];
        // The QuakeWorld slot is skipped for the same reason as in of(); its masters are written
        // as the whole masters vector after the loop.
        if (auto* list = group.masterList(kind); list && kind != kQuakeWorld)
            *list = otherMasters[static_cast<std::size_t>(kind)];
    }
    group.masters = masters;
}

// Builds the General page and then one page per game-table entry. Widget slots in urls_, includes_
// and otherMasters_ that no page fills stay null from their zero initialisation, and accept uses
// that null to skip them.
GroupPropertiesSheet::GroupPropertiesSheet(const GroupSourcesEdit& group,
                                           const std::vector<AddressEntry>& settingsMasters, QWidget* parent)
    : QDialog(parent), edit_(group), settingsMasters_(settingsMasters)
{
    setObjectName(QStringLiteral("GroupPropertiesSheet"));
    setWindowTitle(QStringLiteral("%1 Properties").arg(qs(group.name)));
    tabs_ = new QTabWidget(this);

    // General
    auto* general = new QWidget(tabs_);
    general->setObjectName(QStringLiteral("CGroupGenPg"));
    name_ = new QLineEdit(qs(group.name), general);
    name_->setObjectName(QStringLiteral("edit1001"));
    refreshOnLoad_ = new QCheckBox(QStringLiteral("&Refresh servers when group is first loaded"), general);
    refreshOnLoad_->setObjectName(QStringLiteral("check1243"));
    refreshOnLoad_->setChecked(group.refreshOnLoad);
    kinds_ = new QListWidget(general);
    kinds_->setObjectName(QStringLiteral("list1232"));
    // rebuildKindChoices turns the stored rebuildKinds value into one flag per game; list row i
    // stands for gameTable()[i], the same order accept reads the rows back in.
    const std::array<bool, 4> chosen = rebuildKindChoices(group.rebuildKinds);
    for (std::size_t i = 0; i < gameTable().size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromLatin1(gameTable()[i].displayName), kinds_);
        // The checkbox, not the selection, records whether a kind joins a rebuild.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen[i] ? Qt::Checked : Qt::Unchecked);
    }
    auto* generalBox = new QVBoxLayout(general);
    generalBox->addWidget(label("&Group name:", name_, general));
    generalBox->addWidget(name_);
    generalBox->addWidget(refreshOnLoad_);
    generalBox->addWidget(label("&Types of servers to include in rebuild:", kinds_, general));
    generalBox->addWidget(kinds_, 1);
    tabs_->addTab(general, QStringLiteral("General"));

    // One page per game, in game-table order.
    masters_ = nullptr;
    for (const GameInfo& game : gameTable()) {
        // The game's kind, not its table position, indexes the four-slot widget and record arrays,
        // so kind must lie in 0 to 3.
        const auto kind = static_cast<std::size_t>(game.kind);
        auto* page = new QWidget(tabs_);
        auto* box = new QVBoxLayout(page);
        includes_[kind] = lines("edit1013", qs(includeListText(group.includes[kind])), page);
        if (game.kind == kQuakeWorld) {
            page->setObjectName(QStringLiteral("CGroupQWPg"));
            masters_ = new QListWidget(page);
            masters_->setObjectName(QStringLiteral("list1133"));
            // One checkable row per settings master, in settings order; accept reads the rows back
            // by that same position.
            for (const AddressEntry& master : settingsMasters_) {
                auto* item = new QListWidgetItem(qs(masterChoiceText(master)), masters_);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                item->setCheckState(groupUsesMaster(group.masters, master) ? Qt::Checked : Qt::Unchecked);
            }
            box->addWidget(label("&QuakeWorld masters to use when building the server list:", masters_, page));
            box->addWidget(masters_, 1);
        } else {
            page->setObjectName(QStringLiteral("CGroupQPg"));
            // Every kind other than QuakeWorld gets a URL box, and only Quake and Quake II also
            // get a master box, so otherMasters_ stays null for the rest.
            urls_[kind] = lines("edit1239", qs(urlListText(group.urls[kind])), page);
            box->addWidget(label("&URLs to use when building the server list:", urls_[kind], page));
            box->addWidget(urls_[kind], 1);
            if (game.kind == kQuake || game.kind == kQuake2) {
                otherMasters_[kind] = lines("editMasters", qs(masterListText(group.otherMasters[kind])), page);
                box->addWidget(label(game.kind == kQuake ? "&Masters (getservers) to use, one host:port per line:"
                                                         : "&Masters to use, one host:port per line:",
                                     otherMasters_[kind], page));
                box->addWidget(otherMasters_[kind], 1);
            }
        }
        box->addWidget(label("&Server addresses to include in the server list:", includes_[kind], page));
        box->addWidget(includes_[kind], 1);
        tabs_->addTab(page, QString::fromLatin1(game.displayName));
    }

    layOutSheet(this, tabs_);
    resize(500, 440);
}

// Reads every widget back into edit_ and then closes; Cancel goes through reject and leaves edit_
// as the copy passed in.
void GroupPropertiesSheet::accept()
{
    edit_.name = name_->text().toStdString();
    edit_.refreshOnLoad = refreshOnLoad_->isChecked();
    std::array<bool, 4> chosen{};
    // Stops at four rows so a longer game table cannot write past the four-slot array.
    for (int i = 0; i < kinds_->count() && i < 4; ++i)
        chosen[static_cast<std::size_t>(i)] = kinds_->item(i)->checkState() == Qt::Checked;
    edit_.rebuildKinds = rebuildKindsFromChoices(chosen);
    for (std::size_t kind = 0; kind < 4; ++kind) {
        if (urls_[kind])
            edit_.urls[kind] = parseUrlList(urls_[kind]->toPlainText().toStdString());
        if (includes_[kind])
            edit_.includes[kind] = parseIncludeList(includes_[kind]->toPlainText().toStdString());
        // parseMasterList is given this kind's default master port along with the text, matching
        // the host:port-per-line form shown in the page's label.
        if (otherMasters_[kind])
            edit_.otherMasters[kind] = parseMasterList(otherMasters_[kind]->toPlainText().toStdString(),
                                                       defaultMasterPort(static_cast<int>(kind)));
    }
    if (masters_) {
        std::vector<bool> picked;
        for (int i = 0; i < masters_->count(); ++i)
            picked.push_back(masters_->item(i)->checkState() == Qt::Checked);
        // picked holds one flag per list row, in the same order as settingsMasters_, which
        // chosenMasters receives alongside it.
        edit_.masters = chosenMasters(settingsMasters_, picked);
    }
    QDialog::accept();
}

}  // namespace pellix::dialogs
