/*
 * Builds the two agent-command dialogs in code with nested layouts. LogonDialog reads back the
 * typed user name and password through user() and password(). KickDialog reads the chosen kick
 * mode back from its radio buttons through mode(). Both close through QDialog accept or reject, so
 * callers use exec() and then read the fields.
 */
#include "browser/ui/agent_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pellix::ui {

LogonDialog::LogonDialog(const QString& user, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Logon Required"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("In order to manage the Tolvane server, you must first logon."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    // The given user name is shown for editing, so a caller can offer the last name used; the
    // password always starts empty.
    user_ = new QLineEdit(user, this);
    user_->setObjectName(QStringLiteral("user1104"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password1034"));
    password_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Username:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // After the buttons go in, focus goes to the user field when no user name was given, otherwise
    // straight to the password field.
    layout->addWidget(buttons);
    (user.isEmpty() ? user_ : password_)->setFocus();
}

// Both getters read the edits' current text, so they are only meaningful while the dialog object
// still exists, typically right after exec() returns.
QString LogonDialog::user() const { return user_->text(); }
QString LogonDialog::password() const { return password_->text(); }

KickDialog::KickDialog(const QString& text, bool byNameEnabled, KickMode mode, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Confirm Player Kick"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    byName_ = new QRadioButton(QStringLiteral("Kick by player &name"), this);
    byNumber_ = new QRadioButton(QStringLiteral("Kick by player n&umber"), this);
    // When the by-name choice is disabled, by-number is checked even if mode asked for ByName, so
    // mode() can never report a choice the user could not have made.
    byName_->setEnabled(byNameEnabled);
    (mode == KickMode::ByName && byNameEnabled ? byName_ : byNumber_)->setChecked(true);
    layout->addWidget(byName_);
    layout->addWidget(byNumber_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* yes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::YesRole);
    buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole);
    yes->setDefault(true);
    // Only the Yes button accepts; any other button clicked in the box, including No, ends in
    // reject().
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::clicked, this, [this, yes](QAbstractButton* b) {
        if (b != yes)
            reject();
    });
    layout->addWidget(buttons);
}

// Only byNumber_ is tested: whenever it is unchecked the result is ByName, which relies on the two
// radio buttons being mutually exclusive.
KickMode KickDialog::mode() const { return byNumber_->isChecked() ? KickMode::ByNumber : KickMode::ByName; }

}  // namespace pellix::ui
