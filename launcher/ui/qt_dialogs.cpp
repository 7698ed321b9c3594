/*
 * Implements the Dialogs port with the launcher's own Qt message, selection and wait boxes, and
 * first converts every std::string text through ToDisplayText. Owner changes go to both the boxes
 * and the wait sign, and closing down takes the wait sign away before the other windows.
 */
#include "launcher/ui/qt_dialogs.h"

#include "launcher/ui/box_text.h"
#include "launcher/ui/message_box.h"
#include "launcher/ui/selection_box.h"

#include <QApplication>
#include <QByteArray>
#include <QMessageBox>

namespace ost {

namespace {

// Copies the string's bytes, including any NULs, so the picture bytes reach the boxes unchanged.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), qsizetype(s.size())); }

}  // namespace

QtDialogs::QtDialogs(QWidget* owner) : owner_(owner) { wait_.setOwner(owner); }

// Takes the wait sign down if it is still up when the port is destroyed.
QtDialogs::~QtDialogs()
{
    if (wait_.isUp())
        wait_.down();
}

void QtDialogs::setOwner(QWidget* owner)
{
    // The wait sign follows the same owner as the boxes.
    owner_ = owner;
    wait_.setOwner(owner);
}

MessageAnswer QtDialogs::messageBox(const std::string& text, const std::string& title, MessageKind kind, bool showHint,
                                    const std::string& picture)
{
    MessageBoxDialog box(ToDisplayText(text), ToDisplayText(title), kind, showHint, Bytes(picture), owner_);
    return box.run();
}

int QtDialogs::selectionBox(const std::string& message, const std::string& options, const std::string& title,
                            const std::string& picture)
{
    SelectionBoxDialog box(ToDisplayText(message), ToDisplayText(options), ToDisplayText(title), Bytes(picture),
                           owner_);
    return box.run();
}

void QtDialogs::waitUp(const std::string& text) { wait_.up(ToDisplayText(text)); }

void QtDialogs::waitUpdate(const std::string& text) { wait_.update(ToDisplayText(text)); }

void QtDialogs::waitDown() { wait_.down(); }

void QtDialogs::plainMessage(const std::string& text)
{
    // Plain text format shows the text literally, under the application's display name.
    QMessageBox box(QMessageBox::Information, QApplication::applicationDisplayName(), ToDisplayText(text),
                    QMessageBox::Ok, owner_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void QtDialogs::processEvents() { QCoreApplication::processEvents(); }

void QtDialogs::closeAllWindows()
{
    // The wait sign is taken down before the other windows are closed.
    wait_.down();
    QApplication::closeAllWindows();
}

}  // namespace ost
