#include "launcher/ui/message_box.h"

#include "launcher/core/dialogs.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"
#include "launcher/ui/message_text_area.h"
#include "launcher/ui/worker_bee.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace ost {

namespace {

bool EnterEscapeAnswerOk(MessageKind kind) { return kind == MessageKind::OkCancel || kind == MessageKind::Continue; }

}  // namespace

MessageBoxDialog::MessageBoxDialog(const QString& text, const QString& title, MessageKind kind, bool showHint,
                                   const QByteArray& picture, QWidget* owner)
    : BorderlessDialog(owner), kind_(kind), showHint_(showHint)
{
    setObjectName(QStringLiteral("message"));
    const QString caption = title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
    setWindowTitleText(caption);

    // The message decides the width: 390, or wider for a word that does not fit.
    text_ = new MessageTextArea(this);
    text_->setMessage(PrepareMessageText(text), kContentWidth);
    const int contentWidth = text_->width();
    const int width = contentWidth + 2 * kSideMargin;

    int y = 2 + 3 + 0;
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("msgTitle"));
    title_->setTextFormat(Qt::PlainText);  // titles may carry file names
    title_->setFont(look::TitleFont());
    title_->setAlignment(Qt::AlignCenter);
    look::PaintLabel(title_, look::TitleText(), look::TitleBack());
    title_->setGeometry(kSideMargin, y, contentWidth, kTitleHeight);
    // A few pixels of the band stay free so the cut title never touches its edges.
    title_->setText(FitCaption(caption, title_->fontMetrics(), contentWidth - 4));
    setDragArea(title_);
    y += kTitleHeight + kGap;

    if (!picture.isEmpty())
        pixmap_ = QPixmap::fromImage(look::PictureFromBytes(picture));
    if (!pixmap_.isNull()) {
        picture_ = new QLabel(this);
        picture_->setObjectName(QStringLiteral("msgPicture"));
        picture_->setAlignment(Qt::AlignCenter);
        picture_->setPixmap(pixmap_);
        // One pixel of room around the picture, as the tooltip's sizes say.
        const QSize size = pixmap_.size() + QSize(2, 2);
        picture_->setGeometry(kSideMargin + (contentWidth - size.width()) / 2, y, size.width(), size.height());
        picture_->setToolTip(QStringLiteral("%1x%2").arg(size.width() - 2).arg(size.height() - 2));
        picture_->installEventFilter(this);
        y += size.height() + kGap;
    }

    text_->move(kSideMargin, y);
    y += text_->height() + kGap;

    yes_ = addButton(QStringLiteral("btnYes"), QStringLiteral("Yes"), MessageButton::Yes);
    no_ = addButton(QStringLiteral("btnNo"), QStringLiteral("No"), MessageButton::No);
    cancel_ = addButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), MessageButton::Cancel);
    ok_ = addButton(QStringLiteral("btnOK"), QStringLiteral("OK"), MessageButton::Ok);
    layoutButtons(y, contentWidth);
    y += kButtonHeight + 0;

    if (showHint_) {
        y += kGap / 2;
        toggle_ = new FlatButton(QString(), this);
        toggle_->setObjectName(QStringLiteral("hintToggle"));
        toggle_->setColors(look::HintText(), look::HintBack());
        toggle_->setFont(look::TitleFont());
        toggle_->setGeometry(kSideMargin, y, kToggleSize, kToggleSize);
        connect(toggle_, &QPushButton::clicked, this, &MessageBoxDialog::toggleHint);
        hintText_ = new QLabel(QStringLiteral(" Don't show this hint in the future"), this);
        hintText_->setObjectName(QStringLiteral("hintText"));
        look::PaintLabel(hintText_, look::BodyText(), look::BodyBack());
        hintText_->setGeometry(kSideMargin + kToggleSize, y, contentWidth - kToggleSize, kToggleSize);
        y += kToggleSize;
    }
    y += 6 + 3 + 2;
    setFixedSize(width, y);
}

FlatButton* MessageBoxDialog::addButton(const QString& name, const QString& caption, MessageButton answer)
{
    auto* button = new FlatButton(caption, this);
    button->setObjectName(name);
    button->setColors(look::TitleText(), look::TitleBack());
    connect(button, &QPushButton::clicked, this, [this, answer] { this->answer(answer); });
    return button;
}

void MessageBoxDialog::layoutButtons(int top, int contentWidth)
{
    const int left = kSideMargin;
    const int right = kSideMargin + contentWidth;
    const int half = contentWidth / 2 - 11;
    auto place = [top](FlatButton* b, int x, int w) { b->setGeometry(x, top, w, kButtonHeight); };
    auto only = [&](std::initializer_list<FlatButton*> shown) {
        for (FlatButton* b : {yes_, no_, cancel_, ok_})
            b->setVisible(std::find(shown.begin(), shown.end(), b) != shown.end());
    };
    auto threeButtons = [&] {
        only({yes_, no_, cancel_});
        place(yes_, left, kButtonWidth);
        place(no_, left + (contentWidth - kButtonWidth) / 2, kButtonWidth);
        place(cancel_, right - kButtonWidth, kButtonWidth);
    };

    switch (kind_) {
    case MessageKind::Ok:
    case MessageKind::EndSession:
    case MessageKind::Continue:
        only({ok_});
        place(ok_, left, contentWidth);
        if (kind_ == MessageKind::EndSession)
            ok_->setText(QStringLiteral("End Session"));
        else if (kind_ == MessageKind::Continue)
            ok_->setText(QStringLiteral("Continue"));
        break;
    case MessageKind::OkCancel:
        only({ok_, cancel_});
        place(ok_, left, half);
        place(cancel_, right - half, half);
        break;
    case MessageKind::YesNo:
        only({yes_, no_});
        place(yes_, left, half);
        place(no_, right - half, half);
        break;
    case MessageKind::YesNoCancel:
        threeButtons();
        break;
    case MessageKind::PlayNoCancel:
        threeButtons();
        yes_->setText(QStringLiteral("Play"));
        break;
    default: {
        // An unknown kind keeps the whole design: Yes, No, Cancel and OK in a row.
        only({yes_, no_, cancel_, ok_});
        const int gap = 8;
        const int w = (contentWidth - 3 * gap) / 4;
        int x = left;
        for (FlatButton* b : {yes_, no_, cancel_, ok_}) {
            place(b, x, w);
            x += w + gap;
        }
        break;
    }
    }
}

MessageAnswer MessageBoxDialog::run()
{
    // Every way out of the box goes through answer(), so the result is a button number.
    const int button = exec();
    return {static_cast<MessageButton>(button), showHint_ && hintTicked_};
}

void MessageBoxDialog::answer(MessageButton button) { done(static_cast<int>(button)); }

void MessageBoxDialog::toggleHint()
{
    hintTicked_ = !hintTicked_;
    toggle_->setText(hintTicked_ ? QStringLiteral(" X ") : QString());
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool enterOrEscape = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    if (enterOrEscape && EnterEscapeAnswerOk(kind_)) {
        answer(MessageButton::Ok);
        return;
    }
    // Escape is no answer for the other kinds; the user has to pick a button.
    if (key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    BorderlessDialog::keyPressEvent(event);
}

void MessageBoxDialog::reject()
{
    // Closed from outside (the program's end): the most cautious answer on offer.
    if (cancel_->isVisibleTo(this))
        answer(MessageButton::Cancel);
    else if (no_->isVisibleTo(this))
        answer(MessageButton::No);
    else
        answer(MessageButton::Ok);
}

bool MessageBoxDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_) {
        // A right button press on the picture, or the keyboard's menu key, pops up the
        // worker window's picture menu (without a worker window there is no menu). The
        // menu event that follows a right press is swallowed so the menu opens once.
        bool pop = false;
        if (event->type() == QEvent::MouseButtonPress)
            pop = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        else if (event->type() == QEvent::ContextMenu)
            pop = static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse;
        else
            return BorderlessDialog::eventFilter(watched, event);
        if (pop) {
            if (WorkerBee* worker = WorkerBee::Loaded())
                worker->PopImageMenu(text_, pixmap_.toImage());
        }
        return event->type() == QEvent::ContextMenu || pop;
    }
    return BorderlessDialog::eventFilter(watched, event);
}

}  // namespace ost
