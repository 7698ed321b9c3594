#pragma once
// The property sheets' common frame: the pages' tabs over a row of buttons whose accept
// and reject end the sheet.
#include <QDialog>
#include <QDialogButtonBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellix::dialogs {

inline QDialogButtonBox* layOutSheet(QDialog* sheet, QTabWidget* tabs,
                                     QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok |
                                                                                 QDialogButtonBox::Cancel)
{
    auto* row = new QDialogButtonBox(buttons, sheet);
    QObject::connect(row, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    QObject::connect(row, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    auto* box = new QVBoxLayout(sheet);
    box->addWidget(tabs);
    box->addWidget(row);
    return row;
}

}  // namespace pellix::dialogs
