/*
 * Builds the agent management sheet. The constructor sets up the shared link's engine and client
 * from the options, opens the engine, and adds one tab page for each name that sheetPages gives
 * for the user's rights. Switching tabs calls leave on the old page and activate on the new one.
 * Closing through done leaves the current page, marks the sheet closed so later page changes and
 * errors are ignored, and stops the engine on a detached thread. Helpers format file times and
 * build the detailed status dialog for one launch row.
 */
#include "browser/ui/dialogs/tolvane_sheet.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <thread>

#include "browser/join/agent_flows.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/tolvane_pages.h"

namespace pellix::dialogs {

AgentPage::AgentPage(CTolvaneSheet& sheet, QWidget* parent) : QWidget(parent), sheet_(sheet) {}

std::uint16_t sheetPort(const TolvaneUser& user, std::uint16_t serverPort) { return ManagedPort(user, serverPort); }

std::vector<std::string> sheetPages(std::uint32_t rights)
{
    std::vector<std::string> pages;
    // The order is fixed and "Game Servers" is always added, so the list is never empty. For
    // example, rights holding only kRightModifyUsers give "Game Servers" then "Tolvane Users".
    if (rights & (kRightControlConsole | kRightViewConsole))
        pages.emplace_back("Console");
    pages.emplace_back("Game Servers");
    if (rights & kRightModifyUsers)
        pages.emplace_back("Tolvane Users");
    if (rights & kRightDiagnostics)
        pages.emplace_back("Diagnostics");
    if (rights & kRightServerInfo)
        pages.emplace_back("System");
    return pages;
}

CTolvaneSheet::CTolvaneSheet(const ManagedServer& server, const TolvaneUser& user, const ConsoleChoices& choices,
                             Options options, QWidget* parent)
    : QDialog(parent), server_(server), user_(user), choices_(choices), options_(std::move(options)),
      link_(std::make_shared<AgentLink>())
{
    setObjectName(QStringLiteral("tolvaneSheet"));
    // The port given in server is replaced by the port sheetPort chooses for this user, before the
    // title or any page reads it.
    server_.port = sheetPort(user_, server.port);
    link_->address = server_.ip;
    link_->engine.setAttempts(options_.attempts);
    link_->engine.setWait(options_.waitMs);
    link_->client.setAgentPort(options_.agentPort);
    link_->client.setCredentialKey(options_.credentialKey);
    // Pages are still built when opening fails; the owner checks opened() and does not run the
    // sheet.
    opened_ = link_->engine.open();

    setWindowTitle(
        QString::asprintf("Managing %s as user '%s'", formatIpPadded(server_.ip).c_str(), user_.name.c_str()));
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("pages"));
    // Any name that is not one of the first four becomes the System page; sheetPages only yields
    // "System" there.
    for (const std::string& name : sheetPages(user_.rights)) {
        AgentPage* page = nullptr;
        if (name == "Console")
            page = new CServerConsolePg(*this);
        else if (name == "Game Servers")
            page = new CServerLaunchPg(*this);
        else if (name == "Tolvane Users")
            page = new CPgUser(*this);
        else if (name == "Diagnostics")
            page = new CPgVitals(*this);
        else
            page = new CPgSysInfo(*this);
        // Tabs are added before currentChanged is connected, so the first page is not activated by
        // that signal.
        tabs_->addTab(page, QString::fromStdString(name));
    }
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons_);
    // Return belongs to the edits (console input, ports, times), never to a default button.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(tabs_, &QTabWidget::currentChanged, this, &CTolvaneSheet::pageChanged);
    resize(640, 520);
    // Queued, the first activation runs after construction returns and the event loop turns, and
    // only when the engine opened.
    if (opened_)
        QMetaObject::invokeMethod(
            this, [this] { pageChanged(tabs_->currentIndex()); }, Qt::QueuedConnection);
}

CTolvaneSheet::~CTolvaneSheet() { closeLink(); }

std::string CTolvaneSheet::addressText() const { return formatIp(server_.ip); }

void CTolvaneSheet::setPort(std::uint16_t port, bool running)
{
    (void)running;
    // A zero port keeps the current one; running is not used here.
    if (port != 0)
        server_.port = port;
}

void CTolvaneSheet::pageChanged(int index)
{
    // After done, tab changes made during teardown activate no page.
    if (closed_)
        return;
    if (current_)
        current_->leave();
    current_ = qobject_cast<AgentPage*>(tabs_->widget(index));
    if (current_)
        current_->activate();
}

void CTolvaneSheet::setBusy(bool busy)
{
    busy_ = busy;
    // Pages are not switched while an exchange runs: the next page's first exchange
    // would have to wait for it.
    tabs_->tabBar()->setEnabled(!busy);
    // The wait cursor covers the whole dialog while an exchange runs.
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    Q_EMIT busyChanged(busy);
}

void CTolvaneSheet::showClientError()
{
    // Once the link is gone, kErrCancelled is reported with no refusal text, and showError then
    // returns anyway because the sheet is closed.
    showError(link_ ? link_->client.lastError() : kErrCancelled, link_ ? link_->client.lastFailureText() : "");
}

void CTolvaneSheet::showError(std::int32_t code, const std::string& refusal)
{
    if (closed_)
        return;
    // A refusal text from the agent takes the place of the generic text for the code.
    const std::string text = refusal.empty() ? tolvaneErrorText(code) : refusal;
    QMessageBox::warning(this, QString::fromLatin1(kTolvaneErrorCaption), QString::fromStdString(text));
}

bool CTolvaneSheet::askFirst(const QString& question)
{
    return QMessageBox::question(this, QStringLiteral("Pellix"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void CTolvaneSheet::done(int result)
{
    // The guard makes a second done only forward to QDialog::done. closed_ is set before the link
    // goes, so run refuses any new exchange.
    if (!closed_) {
        if (current_)
            current_->leave();
        closed_ = true;
        closeLink();
        unsetCursor();
    }
    QDialog::done(result);
}

void CTolvaneSheet::closeLink()
{
    if (!link_)
        return;
    // Stopping ends a waiting exchange at once; the exchange's thread holds its own
    // share of the link and lets it go when it ends. Nothing here waits for the network.
    std::thread([link = std::move(link_)] { link->engine.stop(); }).detach();
}

QString fileTimeText(std::uint64_t fileTime)
{
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in file time
    // Times before 1970 show as unknown as well, which keeps the subtraction below from wrapping.
    if (fileTime == 0 || fileTime < kUnixEpoch)
        return QString::fromLatin1(kUnknownText);
    // File time counts 100 ns units, so dividing by 10,000,000 gives seconds and drops any
    // fraction. For example, kUnixEpoch + 25,000,000 gives 2 seconds after 1970-01-01 UTC, shown
    // in local time.
    const qint64 seconds = qint64((fileTime - kUnixEpoch) / 10000000ull);
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    const QLocale locale = QLocale::system();
    return QStringLiteral("%1 %2").arg(locale.toString(when.date(), QLocale::ShortFormat),
                                       locale.toString(when.time(), QLocale::ShortFormat));
}

CServerStatusDlg::CServerStatusDlg(const LaunchSettingsReply& row, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("serverStatus"));
    setWindowTitle(QStringLiteral("Detailed Server Status"));
    setMinimumWidth(320);
    auto* form = new QFormLayout;
    // Each value label can be selected with the mouse and gets an object name so it can be found
    // later.
    auto value = [&](const char* label, const QString& text, const char* name) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(QString::fromLatin1(label), l);
    };
    value("Current status:",
          (row.running ? QStringLiteral("Port %1 running") : QStringLiteral("Port %1 stopped")).arg(row.port),
          "currentStatus");
    value("Last started at:", fileTimeText(row.lastStart), "lastStarted");
    value("Last started by:", QString::fromStdString(startedByText(row.startedBy)), "startedBy");
    value("Last stopped at:", fileTimeText(row.lastStop), "lastStopped");
    value("Last stopped by:", QString::fromStdString(startedByText(row.stoppedBy)), "stoppedBy");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace pellix::dialogs
