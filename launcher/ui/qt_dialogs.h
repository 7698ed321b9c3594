#pragma once
// The launcher's Dialogs port on Qt Widgets: its own message, selection and wait boxes.
#include "launcher/core/dialogs.h"
#include "launcher/ui/wait_sign.h"

#include <QPointer>

class QWidget;

namespace ost {

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr);
    ~QtDialogs() override;

    // The window the boxes centre on; none centres them on the screen.
    void setOwner(QWidget* owner);
    QWidget* owner() const { return owner_; }

    MessageAnswer messageBox(const std::string& text, const std::string& title, MessageKind kind, bool showHint = false,
                             const std::string& picture = {}) override;
    int selectionBox(const std::string& message, const std::string& options, const std::string& title,
                     const std::string& picture = {}) override;
    void waitUp(const std::string& text) override;
    void waitUpdate(const std::string& text) override;
    void waitDown() override;
    void plainMessage(const std::string& text) override;
    void processEvents() override;
    void closeAllWindows() override;

    const WaitSignController& wait() const { return wait_; }

private:
    QPointer<QWidget> owner_;
    WaitSignController wait_;
};

}  // namespace ost
