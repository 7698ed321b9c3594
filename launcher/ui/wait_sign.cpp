#include "launcher/ui/wait_sign.h"

#include "launcher/ui/borderless_window.h"
#include "launcher/ui/launcher_look.h"

#include <QCoreApplication>
#include <QLabel>

namespace ost {

WaitSign::WaitSign(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("WaitSign"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look::TitleBack());
    pal.setColor(QPalette::WindowText, look::TitleText());
    setPalette(pal);
    setAutoFillBackground(true);

    label_->setObjectName(QStringLiteral("waitLabel"));
    label_->setTextFormat(Qt::PlainText);
    QFont font = look::BodyFont();
    font.setPointSizeF(13.5);
    font.setBold(true);
    label_->setFont(font);
    label_->move(kMarginX, kMarginY);
}

void WaitSign::setText(const QString& text)
{
    label_->setText(text);
    label_->adjustSize();
    // Twice the label's left margin plus its width.
    setFixedSize(2 * kMarginX + label_->width(), 2 * kMarginY + label_->height());
}

QString WaitSign::text() const { return label_->text(); }

void WaitSignController::up(const QString& text)
{
    if (sign_) {
        update(text);
        return;
    }
    sign_ = new WaitSign(owner_);
    sign_->setText(text);
    CenterWindow(sign_, owner_);
    sign_->show();
    sign_->repaint();
    QCoreApplication::processEvents();
}

void WaitSignController::update(const QString& text)
{
    if (!sign_)
        return;
    sign_->setText(text);
    CenterWindow(sign_, nullptr);
    sign_->repaint();
    QCoreApplication::processEvents();
}

void WaitSignController::down()
{
    if (sign_) {
        WaitSign* sign = sign_;
        sign_ = nullptr;
        sign->close();
        // Deleted right away: a closed wait box must not linger until the next loop turn.
        delete sign;
    }
    QCoreApplication::processEvents();
}

}  // namespace ost
