/*
 * Builds the two-page server properties dialog from a copy of one queried server.
 * ServerSnapshot::of takes the values from the live server, and each page works only on that copy.
 * The General page shows the copy, runs a reverse lookup through runInBackground and passes rule
 * values that visitUrlTarget accepts to the URL opener. CPgSrvPX edits the join preferences and
 * emits changed. ServerPropertiesSheet fills in any missing hooks, lets changed enable Apply, and
 * on Apply or OK reads the page into a new ServerPrefs that it hands to savePrefs.
 */
#include "browser/ui/dialogs/server_properties_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

#include "browser/model/cq_server.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/background_call.h"
#include "platform/resolve.h"
#include "platform/shell.h"
#include "browser/ui/dialogs/sheet_layout.h"

namespace pellix::dialogs {
namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The port is printed in decimal as stored in the snapshot, after the dotted address from
// formatIp.
QString addressText(const ServerSnapshot& s) { return QStringLiteral("%1:%2").arg(qs(formatIp(s.ip))).arg(s.port); }

// A label whose text can be selected and copied with the mouse but not edited. The object name
// lets the widget be found by name.
QLabel* readOnly(const QString& text, const char* name, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

bool startsWithNoCase(const std::string& s, const char* prefix)
{
    const std::string p(prefix);
    if (s.size() < p.size())
        return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != p[i])
            return false;
    return true;
}

}  // namespace

// ip, port and kind are read without the lock, and players and maxPlayers through their atomic
// load. The lock_guard is held from its line until the return, covering the name, map and rules
// copies.
ServerSnapshot ServerSnapshot::of(const CQServer& server)
{
    ServerSnapshot s;
    s.ip = server.ip();
    s.port = server.port();
    s.kind = server.kind;
    s.players = server.players.load();
    s.maxPlayers = server.maxPlayers.load();
    const std::lock_guard<std::mutex> hold(server.lock);
    s.name = server.name;
    s.map = server.map;
    for (const auto& rule : server.rules)
        s.rules.push_back(rule);
    return s;
}

std::optional<std::string> visitUrlTarget(const std::string& value)
{
    if (value.find('.') == std::string::npos || value.find('@') != std::string::npos)
        return std::nullopt;
    // Space, tab, newline and every other byte up to 0x20, plus DEL, reject the value. Bytes of
    // 0x80 and above pass because of the unsigned cast.
    for (const char c : value)
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return std::nullopt;
    // A value that already names http or https is kept unchanged, including any ":port" after the
    // host.
    if (startsWithNoCase(value, "http://") || startsWithNoCase(value, "https://"))
        return value;
    // With no http scheme, any colon (another scheme or a port) is refused. A leading '-' or '/'
    // is also refused, so the opener is never given an argument that starts like an option or a
    // path.
    if (value.find(':') != std::string::npos || value.front() == '-' || value.front() == '/')
        return std::nullopt;
    return "http://" + value;
}

// ---------------------------------------------------------------- General

CServPropPg::CServPropPg(const ServerSnapshot& server, UrlOpener opener, ReverseResolver resolver, QWidget* parent)
    : QWidget(parent), server_(server), opener_(std::move(opener)), resolver_(std::move(resolver))
{
    setObjectName(QStringLiteral("CServPropPg"));
    auto* grid = new QGridLayout(this);
    auto* name = readOnly(qs(server.name), "static1181", this);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid->addWidget(name, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("IP Address:"), this), 1, 0);
    grid->addWidget(readOnly(addressText(server), "static1182", this), 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("DNS Name:"), this), 2, 0);
    // Stays empty until Get DNS answers.
    dns_ = readOnly(QString(), "static1184", this);
    grid->addWidget(dns_, 2, 1);
    getDns_ = new QPushButton(QStringLiteral("&Get DNS"), this);
    getDns_->setObjectName(QStringLiteral("button1217"));
    // Without auto-default, this button does not become the dialog's default when it has focus, so
    // Enter still reaches OK.
    getDns_->setAutoDefault(false);
    grid->addWidget(getDns_, 2, 2);
    grid->addWidget(new QLabel(QStringLiteral("Level:"), this), 3, 0);
    grid->addWidget(readOnly(qs(server.map), "static1075", this), 3, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Players:"), this), 4, 0);
    grid->addWidget(
        readOnly(QStringLiteral("%1 out of %2").arg(server.players).arg(server.maxPlayers), "static1074", this), 4, 1,
        1, 2);
    rules_ = new QTreeWidget(this);
    rules_->setObjectName(QStringLiteral("list1008"));
    rules_->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Value")});
    rules_->setRootIsDecorated(false);
    rules_->setUniformRowHeights(true);
    rules_->header()->setStretchLastSection(true);
    // Rules are listed in snapshot order, and duplicate fields are kept as separate rows.
    for (const auto& [field, value] : server.rules)
        rules_->addTopLevelItem(new QTreeWidgetItem(QStringList{qs(field), qs(value)}));
    auto* rulesLabel = new QLabel(QStringLiteral("&Server Settings:"), this);
    rulesLabel->setBuddy(rules_);
    grid->addWidget(rulesLabel, 5, 0, 1, 3);
    grid->addWidget(rules_, 6, 0, 1, 3);
    visit_ = new QPushButton(QStringLiteral("&Visit URL"), this);
    visit_->setObjectName(QStringLiteral("button1180"));
    visit_->setAutoDefault(false);
    grid->addWidget(visit_, 7, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(6, 1);

    connect(rules_, &QTreeWidget::currentItemChanged, this, &CServPropPg::updateVisit);
    // A double-click also makes the row current, so visit() reads the clicked row.
    connect(rules_, &QTreeWidget::itemDoubleClicked, this, &CServPropPg::visit);
    connect(visit_, &QPushButton::clicked, this, &CServPropPg::visit);
    connect(getDns_, &QPushButton::clicked, this, [this] {
        // Disabling the button while a lookup runs allows only one lookup per page at a time.
        getDns_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The cursor comes back when the answer arrives, or when the page goes first.
        auto* restore = new QObject(this);
        connect(restore, &QObject::destroyed, [] { QApplication::restoreOverrideCursor(); });
        // The worker lambda captures copies of the resolver and the address, not the page.
        runInBackground<std::optional<std::string>>(
            this, [resolve = resolver_, ip = server_.ip] { return resolve(ip); },
            [this, restore](std::optional<std::string> name) {
                delete restore;
                getDns_->setEnabled(true);
                // A lookup that returns nothing shows the fixed kCouldNotResolveName text.
                dns_->setText(name ? qs(*name) : QString::fromLatin1(kCouldNotResolveName));
            });
    });
    // With no rules, setCurrentItem(nullptr) changes nothing and emits no signal, so updateVisit
    // is called explicitly to set Visit's first state.
    rules_->setCurrentItem(rules_->topLevelItem(0));
    updateVisit();
}

void CServPropPg::updateVisit()
{
    const QTreeWidgetItem* item = rules_->currentItem();
    // Visit is enabled only when the value column of the current row gives a target.
    visit_->setEnabled(item && visitUrlTarget(item->text(1).toStdString()).has_value());
}

// Re-checks the value, because a double-click reaches here even when the Visit button is disabled.
void CServPropPg::visit()
{
    const QTreeWidgetItem* item = rules_->currentItem();
    if (!item)
        return;
    if (const auto url = visitUrlTarget(item->text(1).toStdString()))
        opener_(*url);
}

// ---------------------------------------------------------------- Pellix Settings

CPgSrvPX::CPgSrvPX(const ServerSnapshot& server, const std::vector<std::string>& gameFolders, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CPgSrvPX"));
    game_ = new QComboBox(this);
    game_->setObjectName(QStringLiteral("combo1208"));
    // Editable, so a folder not in gameFolders can be typed.
    game_->setEditable(true);
    for (const std::string& folder : gameFolders)
        game_->addItem(qs(folder));
    commands_ = new QPlainTextEdit(this);
    commands_->setObjectName(QStringLiteral("edit1107"));
    // Tab moves focus to the next field instead of inserting a tab character.
    commands_->setTabChangesFocus(true);
    player_ = new QLineEdit(this);
    player_->setObjectName(QStringLiteral("edit1109"));
    player_->setEchoMode(QLineEdit::Password);
    observer_ = new QLineEdit(this);
    observer_->setObjectName(QStringLiteral("edit1110"));
    observer_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Name:"), readOnly(qs(server.name), "static1181", this));
    form->addRow(QStringLiteral("Address:"), readOnly(addressText(server), "static1182", this));
    form->addRow(QStringLiteral("&Game:"), game_);
    auto* commandsLabel = new QLabel(QStringLiteral("Post-&connect console commands:"), this);
    commandsLabel->setBuddy(commands_);
    form->addRow(commandsLabel);
    form->addRow(commands_);
    form->addRow(new QLabel(QStringLiteral("Private server passwords (QuakeWorld only):"), this));
    form->addRow(QStringLiteral("&Player:"), player_);
    form->addRow(QStringLiteral("&Observer:"), observer_);

    // textEdited fires only for user edits, not for setText. The combo and plain-text signals also
    // fire for programmatic changes, which is why load blocks them.
    connect(game_, &QComboBox::editTextChanged, this, &CPgSrvPX::changed);
    connect(commands_, &QPlainTextEdit::textChanged, this, &CPgSrvPX::changed);
    connect(player_, &QLineEdit::textEdited, this, &CPgSrvPX::changed);
    connect(observer_, &QLineEdit::textEdited, this, &CPgSrvPX::changed);
}

void CPgSrvPX::load(const ServerPrefs& prefs)
{
    // Blocking these two widgets keeps load from emitting changed, so Apply starts disabled.
    const QSignalBlocker a(game_), b(commands_);
    game_->setEditText(qs(prefs.game));
    commands_->setPlainText(qs(prefs.postCommands));
    player_->setText(qs(prefs.playerPassword));
    observer_->setText(qs(prefs.observerPassword));
}

void CPgSrvPX::save(ServerPrefs& prefs) const
{
    // On an editable combo, currentText is whatever is in the edit field, typed or picked.
    prefs.game = game_->currentText().toStdString();
    prefs.postCommands = commands_->toPlainText().toStdString();
    prefs.playerPassword = player_->text().toStdString();
    prefs.observerPassword = observer_->text().toStdString();
}

// ---------------------------------------------------------------- the sheet

ServerPropertiesSheet::ServerPropertiesSheet(const ServerSnapshot& server, const ServerPrefs& prefs,
                                             const std::vector<std::string>& gameFolders, Hooks hooks, QWidget* parent)
    : QDialog(parent), hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("ServerPropertiesSheet"));
    setWindowTitle(QStringLiteral("%1 Properties").arg(qs(server.name)));
    // Defaults are filled only for hooks the caller left empty, so a caller-supplied hook is kept.
    if (!hooks_.openUrl)
        hooks_.openUrl = [](const std::string& url) { platform::openWithShell(url); };
    if (!hooks_.reverseLookup)
        hooks_.reverseLookup = [](std::uint32_t ip) { return platform::reverseLookupIpv4(ip); };
    tabs_ = new QTabWidget(this);
    tabs_->addTab(new CServPropPg(server, hooks_.openUrl, hooks_.reverseLookup, tabs_), QStringLiteral("General"));
    settings_ = new CPgSrvPX(server, gameFolders, tabs_);
    // Preferences are loaded before changed is connected to Apply, so loading cannot enable Apply.
    settings_->load(prefs);
    tabs_->addTab(settings_, QStringLiteral("Pellix Settings"));
    // Only accept and reject are wired by layOutSheet. Apply, which has the apply role, is handled
    // by the clicked connection below.
    buttons_ = layOutSheet(this, tabs_, QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    QPushButton* applyButton = buttons_->button(QDialogButtonBox::Apply);
    applyButton->setEnabled(false);
    connect(settings_, &CPgSrvPX::changed, applyButton, [applyButton] { applyButton->setEnabled(true); });
    // After Apply saves, the button stays disabled until the next change.
    connect(applyButton, &QPushButton::clicked, this, [this, applyButton] {
        apply();
        applyButton->setEnabled(false);
    });
    resize(480, 480);
}

// Builds a new ServerPrefs from the page alone. When savePrefs is empty, nothing is stored.
void ServerPropertiesSheet::apply()
{
    ServerPrefs prefs;
    settings_->save(prefs);
    if (hooks_.savePrefs)
        hooks_.savePrefs(prefs);
}

void ServerPropertiesSheet::accept()
{
    // OK saves whether or not anything changed since the last Apply.
    apply();
    QDialog::accept();
}

// Names are sorted case-insensitively, without "." and "..". A folder that does not exist gives an
// empty list.
std::vector<std::string> subFolders(const std::string& folder)
{
    std::vector<std::string> out;
    // An empty path would make QDir list the current directory, so it returns early instead.
    if (folder.empty())
        return out;
    const QStringList names =
        QDir(qs(folder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
        out.push_back(name.toStdString());
    return out;
}

}  // namespace pellix::dialogs
