#pragma once
// The launcher's selection box (window "Selection"): a message, an optional picture and
// one entry per option; clicking an entry answers its index.
#include "launcher/ui/borderless_window.h"

#include <QByteArray>
#include <QList>

class QLabel;

namespace ost {

class FlatButton;

class SelectionBoxDialog : public BorderlessDialog {
    Q_OBJECT
public:
    // Sizes of the design, in pixels (designed in twips, 15 to the pixel).
    static constexpr int kDesignWidth = 4800 / 15;
    static constexpr int kTitleHeight = 375 / 15;
    static constexpr int kSideMargin = 360 / 15;
    static constexpr int kPictureGap = 240 / 15;
    static constexpr int kFirstEntryGap = 360 / 15;
    static constexpr int kEntryGap = 90 / 15;
    static constexpr int kEntryHeight = 375 / 15;
    static constexpr int kMinEntryWidth = 1200 / 15;
    static constexpr int kBottomGap = 420 / 15;

    // options: entries separated by commas; picture: bytes of a picture file or nothing.
    SelectionBoxDialog(const QString& message, const QString& options, const QString& title, const QByteArray& picture,
                       QWidget* owner);

    // Shows the box modally; the 0-based index of the entry clicked, or -1 when the box
    // was closed from outside without a choice.
    int run();

    const QList<FlatButton*>& entries() const { return entries_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    QLabel* title_ = nullptr;
    QList<FlatButton*> entries_;
};

}  // namespace ost
