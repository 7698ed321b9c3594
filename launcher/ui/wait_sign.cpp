/*
 * Provides a frameless tool window that shows one label, sized to its text plus fixed margins.
 * WaitSignController keeps one such window and shows, retexts or hides it. After each of these
 * calls it runs processEvents, so the change reaches the screen while the caller goes on with long
 * work on the same thread.
 */
#include "launcher/ui/wait_sign.h"

#include "launcher/ui/borderless_window.h"
#include "launcher/ui/launcher_look.h"

#include <QCoreApplication>
#include <QLabel>

namespace ost {

WaitSign::WaitSign(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("WaitSign"));
    // The box appears without taking focus from the window the user is in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look::TitleBack());
    pal.setColor(QPalette::WindowText, look::TitleText());
    setPalette(pal);
    setAutoFillBackground(true);

    label_->setObjectName(QStringLiteral("waitLabel"));
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(look::WaitFont());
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

WaitSignController::~WaitSignController() { delete sign_.data(); }

void WaitSignController::up(const QString& text)
{
    if (isUp()) {
        update(text);
        return;
    }
    // A box made for a different owner is deleted and rebuilt, so it is always parented to the
    // current owner.
    if (sign_ && sign_->parentWidget() != owner_.data())
        delete sign_.data();
    if (!sign_)
        sign_ = new WaitSign(owner_);
    up_ = true;
    sign_->setText(text);
    CenterWindow(sign_, owner_);
    sign_->show();
    // repaint paints at once, and processEvents lets the window system show it before the caller
    // goes back to blocking work.
    sign_->repaint();
    QCoreApplication::processEvents();
}

void WaitSignController::update(const QString& text)
{
    if (!isUp())
        return;
    sign_->setText(text);
    CenterWindow(sign_, nullptr);
    sign_->repaint();
    QCoreApplication::processEvents();
}

void WaitSignController::down()
{
    if (isUp())
        sign_->hide();  // gone from the screen at once, not at the next loop turn
    // up_ is cleared even when the box was already destroyed, so the next up builds a new one.
    up_ = false;
    QCoreApplication::processEvents();
}

}  // namespace ost
