/*
 * Collects a server address, port and game type for insertion. A dotted IPv4 address closes the
 * dialog at once; a name is looked up through the resolver on a background call, and the dialog
 * closes only when that lookup returns a non-zero address. While a lookup runs, resolving_ is set,
 * the buttons are disabled and a wait cursor is pushed; finishResolve undoes all three, and the
 * destructor pops the cursor if the dialog is destroyed first.
 */
#include "browser/ui/dialogs/insert_server_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/model/game_table.h"
#include "browser/model/ipv4.h"
#include "browser/ui/dialogs/background_call.h"
#include "platform/resolve.h"

namespace pellix::dialogs {

InsertServerDialog::InsertServerDialog(QWidget* parent, Ipv4Resolver resolver)
    : QDialog(parent), resolver_(std::move(resolver))
{
    // An empty resolver falls back to the platform's IPv4 lookup.
    if (!resolver_)
        resolver_ = [](const std::string& name) { return platform::resolveIpv4(name); };
    setObjectName(QStringLiteral("InsertServerDialog"));
    setWindowTitle(QStringLiteral("Insert Server"));
    host_ = new QLineEdit(this);
    host_->setObjectName(QStringLiteral("edit1000"));
    // 26000 is only the starting text; choosing a type replaces it with that game's default port.
    port_ = new QLineEdit(QStringLiteral("26000"), this);
    port_->setObjectName(QStringLiteral("edit1017"));
    port_->setValidator(new QIntValidator(0, 65535, port_));
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("combo1244"));
    for (const GameInfo& game : gameTable())
        type_->addItem(QString::fromLatin1(game.displayName));
    type_->setCurrentIndex(0);
    // activated fires only on a user's choice, so the port changes only when a type is picked;
    // combo index i is gameTable()[i].
    connect(type_, &QComboBox::activated, this, [this](int index) {
        port_->setText(QString::number(gameTable()[static_cast<std::size_t>(index)].defaultPort));
    });
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Server IP address or DNS name:"), host_);
    form->addRow(QStringLiteral("&Port:"), port_);
    form->addRow(QStringLiteral("Server &Type:"), type_);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addWidget(buttons_);
    setMinimumWidth(440);
}

InsertServerDialog::~InsertServerDialog()
{
    // Closed while a name was being resolved: the lookup's answer finds no dialog.
    if (resolving_)
        QApplication::restoreOverrideCursor();
}

void InsertServerDialog::accept()
{
    // OK is ignored while a lookup is pending, so only one background call runs at a time.
    if (resolving_)
        return;
    // toUInt gives 0 for empty or unparsable text, so a blank port field and a literal 0 both land
    // in the zero-port warning.
    const std::uint16_t port = static_cast<std::uint16_t>(port_->text().toUInt());
    if (port == 0) {
        QMessageBox::warning(this, QStringLiteral("Address Error"), QString::fromLatin1(kZeroPortMessage));
        port_->setFocus();
        return;
    }
    const std::string host = host_->text().trimmed().toStdString();
    // Reset so a hostName left from an earlier failed lookup does not survive a later dotted
    // address.
    result_ = {};
    result_.port = port;
    result_.kind = gameTable()[static_cast<std::size_t>(type_->currentIndex())].kind;
    if (const auto ip = parseDottedIp(host)) {
        result_.ip = *ip;
        QDialog::accept();
        return;
    }
    result_.hostName = host;
    resolving_ = true;
    buttons_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The worker lambda captures copies of the resolver and host rather than this; only the
    // completion callback uses the dialog.
    runInBackground<std::optional<std::uint32_t>>(
        this, [resolver = resolver_, host] { return resolver(host); },
        [this](std::optional<std::uint32_t> ip) { finishResolve(ip); });
}

void InsertServerDialog::finishResolve(std::optional<std::uint32_t> ip)
{
    resolving_ = false;
    QApplication::restoreOverrideCursor();
    buttons_->setEnabled(true);
    // A missing answer and an address of 0 both count as failure; the dialog stays open with focus
    // back on the host box.
    if (!ip || *ip == 0) {
        QMessageBox::warning(this, QStringLiteral("Pellix"), QString::fromLatin1(kUnresolvedNameMessage));
        host_->setFocus();
        return;
    }
    result_.ip = *ip;
    QDialog::accept();
}

}  // namespace pellix::dialogs
