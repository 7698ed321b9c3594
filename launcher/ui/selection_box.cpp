/*
 * Builds a fixed-layout modal dialog whose geometry is computed once in the constructor from the
 * design constants. From the top, it stacks a draggable title label, an optional picture, a
 * wrapped message and a column of flat buttons, one per comma-separated option. A running y offset
 * adds each part's height and gaps, and the final y sets the window height. Clicking a button ends
 * exec with that button's index. Escape is swallowed, and reject answers -1.
 */
#include "launcher/ui/selection_box.h"

#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace ost {

SelectionBoxDialog::SelectionBoxDialog(const QString& message, const QString& options, const QString& title,
                                       const QByteArray& picture, QWidget* owner)
    : BorderlessDialog(owner)
{
    setObjectName(QStringLiteral("Selection"));
    // An empty title falls back to the application's display name; the same text is used for the
    // window title and the title label.
    const QString caption = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    setWindowTitleText(caption);

    // The entries first: their common width may widen the window.
    const QFontMetrics entryMetrics(look::BodyFont());
    int entryWidth = kMinEntryWidth;
    // Options are split on commas with empty parts kept, so an empty options string still gives
    // one blank entry; each part is trimmed, then padded with spaces.
    const QStringList parts = options.split(u',');
    for (const QString& part : parts) {
        const QString entryCaption = QStringLiteral("   ") + part.trimmed() + QStringLiteral("    ");
        auto* entry = new FlatButton(entryCaption, this);
        // The name is taken before appending, so the buttons are named selOption0, selOption1 and
        // so on, matching their indices.
        entry->setObjectName(QStringLiteral("selOption%1").arg(entries_.size()));
        entry->setColors(look::TitleText(), look::TitleBack());
        const int index = int(entries_.size());
        // The index is captured by value; done(index) makes exec, and so run, return it.
        connect(entry, &QPushButton::clicked, this, [this, index] { done(index); });
        entries_.append(entry);
        // The widest padded caption sets the width of every button, with kMinEntryWidth (80 px) as
        // the floor.
        entryWidth = std::max(entryWidth, entryMetrics.horizontalAdvance(entryCaption));
    }

    const QString shownMessage = PrepareMessageText(message);
    const QFontMetrics bodyMetrics(look::BodyFont());
    // The window is kDesignWidth (320 px) wide unless the entries need more. Example: entries 300
    // px wide give 300 + 2 * 24 = 348 px.
    const int width = std::max(kDesignWidth, entryWidth + 2 * kSideMargin);
    const int messageWidth = width - 2 * kSideMargin;

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("selTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(look::TitleFont());
    title_->setAlignment(Qt::AlignCenter);
    look::PaintLabel(title_, look::TitleText(), look::TitleBack());
    title_->setGeometry(0, 0, width, kTitleHeight);
    // The caption is fitted to the window width less 8 pixels.
    title_->setText(FitCaption(caption, title_->fontMetrics(), width - 8));
    setDragArea(title_);
    int y = kTitleHeight;

    QPixmap pixmap = picture.isEmpty() ? QPixmap() : QPixmap::fromImage(look::PictureFromBytes(picture));
    if (!pixmap.isNull()) {
        // A picture wider than the message area is scaled down to that width, keeping its aspect
        // ratio; it is then centred horizontally.
        if (pixmap.width() > messageWidth)
            pixmap = pixmap.scaledToWidth(messageWidth, Qt::SmoothTransformation);
        auto* pictureLabel = new QLabel(this);
        pictureLabel->setObjectName(QStringLiteral("selPicture"));
        pictureLabel->setPixmap(pixmap);
        y += kPictureGap;
        pictureLabel->setGeometry((width - pixmap.width()) / 2, y, pixmap.width(), pixmap.height());
        y += pixmap.height();
    }

    if (!shownMessage.isEmpty()) {
        auto* messageLabel = new QLabel(this);
        messageLabel->setTextFormat(Qt::PlainText);
        messageLabel->setText(shownMessage);
        messageLabel->setObjectName(QStringLiteral("selMessage"));
        messageLabel->setWordWrap(true);
        messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        look::PaintLabel(messageLabel, look::BodyText(), look::BodyBack());
        // The message is measured wrapped inside a 4000 px tall box, so its needed width can be
        // found. The label is narrowed to that width and centred, and its height comes from
        // heightForWidth.
        const QRect needed = bodyMetrics.boundingRect(QRect(0, 0, messageWidth, 4000),
                                                      Qt::TextWordWrap | Qt::AlignHCenter, shownMessage);
        const int labelWidth = std::min(messageWidth, needed.width());
        y += kPictureGap;
        messageLabel->setGeometry((width - labelWidth) / 2, y, labelWidth, messageLabel->heightForWidth(labelWidth));
        y += messageLabel->height();
    }

    y += kFirstEntryGap;
    const int entryLeft = (width - entryWidth) / 2;
    for (FlatButton* entry : entries_) {
        entry->setGeometry(entryLeft, y, entryWidth, kEntryHeight);
        y += kEntryHeight + kEntryGap;
    }
    // The gap after the last entry is taken back, so kBottomGap alone separates the last entry
    // from the bottom edge.
    y -= kEntryGap;
    setFixedSize(width, y + kBottomGap);
}

int SelectionBoxDialog::run() { return exec(); }

void SelectionBoxDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), look::BodyBack());
    // Outer frame at 15,15 twips filled and edged in the title background, inner frame
    // at 60,60 twips edged in the body text colour around the body.
    const int outer = 15 / 15;
    const int inner = 60 / 15;
    painter.setPen(look::TitleBack());
    painter.setBrush(look::TitleBack());
    painter.drawRect(QRect(outer, outer, width() - 2 * outer, height() - 2 * outer).adjusted(0, 0, -1, -1));
    painter.setPen(look::BodyText());
    painter.setBrush(look::BodyBack());
    painter.drawRect(QRect(inner, inner, width() - 2 * inner, height() - 2 * inner).adjusted(0, 0, -1, -1));
}

void SelectionBoxDialog::keyPressEvent(QKeyEvent* event)
{
    // Only a click on an entry answers.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    BorderlessDialog::keyPressEvent(event);
}

// Closing without a choice answers -1 rather than QDialog's default 0, which would be the first
// entry's index.
void SelectionBoxDialog::reject() { done(-1); }

}  // namespace ost
