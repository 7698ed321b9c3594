#include "launcher/ui/message_text_area.h"

#include "launcher/ui/box_text.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/line_scroll_bar.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ost {

MessageTextArea::MessageTextArea(QWidget* parent)
    : QWidget(parent), edit_(new QPlainTextEdit(this)), bar_(new LineScrollBar(this))
{
    setObjectName(QStringLiteral("msgTextArea"));
    edit_->setObjectName(QStringLiteral("msgText"));
    edit_->setReadOnly(true);
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setWordWrapMode(QTextOption::WordWrap);
    edit_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit_->document()->setDocumentMargin(0);
    edit_->setFont(look::BodyFont());
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Base, look::BodyBack());
    pal.setColor(QPalette::Text, look::BodyText());
    edit_->setPalette(pal);
    edit_->viewport()->installEventFilter(this);
    edit_->installEventFilter(this);

    bar_->setObjectName(QStringLiteral("msgScroll"));
    bar_->installEventFilter(this);
    bar_->hide();

    connect(bar_, &QScrollBar::valueChanged, this, &MessageTextArea::onBarMoved);
    // Keys in the text area scroll it too; the bar follows.
    connect(edit_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
        if (!scrolling_)
            return;
        bar_->setValue(top + 1);
        if (bar_->value() != top + 1)
            edit_->verticalScrollBar()->setValue(bar_->value() - 1);
    });
}

int MessageTextArea::lineHeight() const
{
    // The height the text area gives each line, which may exceed the font's line spacing.
    QTextLayout layout(QStringLiteral("X"), edit_->font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    return int(std::ceil(line.height()));
}

void MessageTextArea::setMessage(const QString& text, int minWidth)
{
    const QFont font = edit_->font();
    const int lineHeight = this->lineHeight();
    int width = minWidth;
    WrappedText measured = MeasureWrappedText(text, font, width);
    width = std::max(width, measured.widest);

    const int fullHeight = measured.lines * lineHeight;
    const int height = std::min(fullHeight, kMaxHeight);
    scrolling_ = fullHeight > height;
    int textWidth = width;
    if (scrolling_) {
        textWidth = width - kBarWidth - kBarGap;
        measured = MeasureWrappedText(text, font, textWidth);
        if (measured.widest > textWidth) {
            textWidth = measured.widest;
            width = textWidth + kBarWidth + kBarGap;
        }
    }
    lines_ = measured.lines;
    visible_ = std::max(1, height / lineHeight);

    edit_->setPlainText(text);
    edit_->setGeometry(0, 0, textWidth, height);
    setFixedSize(width, height);

    bar_->setVisible(scrolling_);
    if (scrolling_) {
        bar_->setGeometry(width - kBarWidth, 0, kBarWidth, height);
        const QSignalBlocker block(bar_);
        bar_->setRange(1, lines_ - visible_ + 1);
        bar_->setSingleStep(1);
        bar_->setPageStep(visible_);  // thumb = visible / lines of the track
        bar_->setValue(1);
        bar_->setToolTip(QStringLiteral("Lines = %1").arg(lines_));
    }
}

int MessageTextArea::firstLine() const { return scrolling_ ? bar_->value() : 1; }

void MessageTextArea::onBarMoved(int value)
{
    // The text area scrolls by whole lines, counted from 0.
    edit_->verticalScrollBar()->setValue(value - 1);
    bar_->setToolTip(QStringLiteral("Lines = %1, showing line %2 of %3.  Visible lines = %4.")
                         .arg(lines_)
                         .arg(value)
                         .arg(bar_->maximum())
                         .arg(visible_));
}

void MessageTextArea::scrollByNotches(int notches)
{
    bar_->setValue(std::clamp(bar_->value() - notches, bar_->minimum(), bar_->maximum()));
}

bool MessageTextArea::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == bar_ || watched == edit_ || watched == edit_->viewport())) {
        if (!scrolling_)
            return true;
        // One line per notch of 120, whatever the desktop's wheel setting says.
        wheelRemainder_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
        const int notches = wheelRemainder_ / 120;
        wheelRemainder_ -= notches * 120;
        if (notches != 0)
            scrollByNotches(notches);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ost
