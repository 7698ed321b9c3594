#pragma once
// The two small dialogs of the agent commands: "Logon Required" (user name and a hidden
// password) and "Confirm Player Kick" (by name or by number).
#include <QDialog>

#include "browser/join/join_sink.h"

class QLineEdit;
class QRadioButton;

namespace pellix::ui {

class LogonDialog : public QDialog {
    Q_OBJECT
public:
    LogonDialog(const QString& user, QWidget* parent = nullptr);
    QString user() const;
    QString password() const;
    QLineEdit* userEdit() const { return user_; }
    QLineEdit* passwordEdit() const { return password_; }

private:
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
};

class KickDialog : public QDialog {
    Q_OBJECT
public:
    KickDialog(const QString& text, bool byNameEnabled, KickMode mode, QWidget* parent = nullptr);
    KickMode mode() const;
    QRadioButton* byName() const { return byName_; }
    QRadioButton* byNumber() const { return byNumber_; }

private:
    QRadioButton* byName_ = nullptr;
    QRadioButton* byNumber_ = nullptr;
};

}  // namespace pellix::ui
