#pragma once
// The launcher's message box (window "message"): every notice and question of the
// launcher, with the button set of its kind and an optional "don't show" tick.
#include "launcher/core/dialogs.h"
#include "launcher/ui/borderless_window.h"

#include <QByteArray>
#include <QPixmap>

class QLabel;

namespace ost {

class FlatButton;
class MessageTextArea;

class MessageBoxDialog : public BorderlessDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 390;
    static constexpr int kSideMargin = 11;  // 2 + 3 + 6 on either side
    static constexpr int kContentWidth = kWidth - 2 * kSideMargin;
    static constexpr int kTitleHeight = 25;
    static constexpr int kButtonHeight = 25;
    static constexpr int kButtonWidth = 100;  // each of three buttons
    static constexpr int kToggleSize = 19;
    static constexpr int kGap = 14;

    // text holds backslash-n line breaks; an empty title stands for the program's title;
    // picture holds the bytes of a picture file or nothing.
    MessageBoxDialog(const QString& text, const QString& title, MessageKind kind, bool showHint,
                     const QByteArray& picture, QWidget* owner);

    // Shows the box modally; the button that answered, and the hint tick when the box
    // offered it.
    MessageAnswer run();

    MessageKind kind() const { return kind_; }
    bool hintTicked() const { return hintTicked_; }
    MessageTextArea* textArea() const { return text_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FlatButton* addButton(const QString& name, const QString& caption, MessageButton answer);
    void layoutButtons(int top, int contentWidth);
    void answer(MessageButton button);
    void toggleHint();

    MessageKind kind_;
    bool showHint_;
    bool hintTicked_ = false;
    QLabel* title_ = nullptr;
    QLabel* picture_ = nullptr;
    QPixmap pixmap_;
    MessageTextArea* text_ = nullptr;
    FlatButton* yes_ = nullptr;
    FlatButton* no_ = nullptr;
    FlatButton* cancel_ = nullptr;
    FlatButton* ok_ = nullptr;
    FlatButton* toggle_ = nullptr;
    QLabel* hintText_ = nullptr;
};

}  // namespace ost
