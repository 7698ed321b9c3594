/*
 * Builds the Find dialog from the current find options and the text history, and reads the widgets
 * back into a FindOptions on request. The constructor fills an editable combo box with the
 * history, sets its edit text to the current search, and lays the four option boxes under it with
 * a vertical button column to the right. options() only samples the widgets, so it returns
 * whatever the user left there, whether or not the dialog was accepted.
 */
#include "browser/ui/find_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "browser/model/quake_text.h"

namespace pellix::ui {

FindDialog::FindDialog(const FindOptions& options, const std::vector<std::string>& history, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    text_ = new QComboBox(this);
    text_->setEditable(true);
    // With NoInsert, pressing Enter does not add the typed text to the list; the caller keeps the
    // history itself.
    text_->setInsertPolicy(QComboBox::NoInsert);
    text_->setMinimumContentsLength(24);
    text_->setObjectName(QStringLiteral("find1010"));
    for (const std::string& item : history)
        text_->addItem(QString::fromStdString(item));
    // Set after the items are added, so the edit field shows the current search rather than the
    // first history entry that addItem made current.
    text_->setEditText(QString::fromStdString(options.text));
    label->setBuddy(text_);
    wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    servers_ = new QCheckBox(QStringLiteral("Include &servers"), this);
    players_ = new QCheckBox(QStringLiteral("Include &players"), this);
    wholeWord_->setChecked(options.wholeWord);
    matchCase_->setChecked(options.matchCase);
    servers_->setChecked(options.servers);
    players_->setChecked(options.players);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* findNext = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    findNext->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(label, 0, 0);
    layout->addWidget(text_, 0, 1);
    layout->addWidget(wholeWord_, 1, 0, 1, 2);
    layout->addWidget(matchCase_, 2, 0, 1, 2);
    layout->addWidget(servers_, 3, 0, 1, 2);
    layout->addWidget(players_, 4, 0, 1, 2);
    layout->addWidget(buttons, 0, 2, 5, 1);
    text_->setFocus();
}

FindOptions FindDialog::options() const
{
    FindOptions o;
    o.text = text_->currentText().toStdString();
    o.wholeWord = wholeWord_->isChecked();
    o.matchCase = matchCase_->isChecked();
    o.servers = servers_->isChecked();
    o.players = players_->isChecked();
    return o;
}

}  // namespace pellix::ui
