#pragma once
// The Find dialog: the find text with its history and the four options. Accepting it
// stores them; the caller saves the history and runs Find Next.
#include <QDialog>
#include <string>
#include <vector>

#include "browser/doc/find_next.h"

class QCheckBox;
class QComboBox;

namespace pellix::ui {

class FindDialog : public QDialog {
    Q_OBJECT
public:
    FindDialog(const FindOptions& options, const std::vector<std::string>& history, QWidget* parent = nullptr);

    // The options as the dialog shows them (text included).
    FindOptions options() const;

    QComboBox* textBox() const { return text_; }

private:
    QComboBox* text_ = nullptr;
    QCheckBox* wholeWord_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
    QCheckBox* servers_ = nullptr;
    QCheckBox* players_ = nullptr;
};

}  // namespace pellix::ui
