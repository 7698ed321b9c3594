#include "launcher/ui/borderless_window.h"

#include "launcher/ui/launcher_look.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace ost {

void CenterWindow(QWidget* window, QWidget* owner)
{
    QRect area;
    if (owner && owner->isVisible()) {
        area = owner->window()->frameGeometry();
    } else {
        QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    }
    const QSize size = window->frameGeometry().size();
    window->move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}

BorderlessDialog::BorderlessDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), owner_(owner), frameColor_(look::TitleBack())
{
    setModal(true);
    setFont(look::BodyFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, look::BodyBack());
    pal.setColor(QPalette::WindowText, look::BodyText());
    setPalette(pal);
    setAutoFillBackground(true);
}

void BorderlessDialog::setDragArea(QWidget* area)
{
    if (dragArea_)
        dragArea_->removeEventFilter(this);
    dragArea_ = area;
    if (area) {
        area->setToolTip(QString());
        area->raise();
        area->installEventFilter(this);
    }
}

void BorderlessDialog::setCloseControl(QWidget* control)
{
    if (!control)
        return;
    control->setToolTip(QStringLiteral("Close"));
    control->raise();
}

void BorderlessDialog::setHyperlinks(const QList<QLabel*>& labels)
{
    if (labels.isEmpty())
        return;
    const QCursor cursor = labels.first()->cursor();
    for (QLabel* label : labels) {
        label->setCursor(cursor);
        const QString address = label->property(kHyperlinkProperty).toString();
        label->setToolTip(address.isEmpty() ? QStringLiteral("Missing hyperlink destination") : address);
    }
}

void BorderlessDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && cancelControl_) {
        cancelControl_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool BorderlessDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dragArea_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                dragging_ = true;
                dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (dragging_ && (mouse->buttons() & Qt::LeftButton)) {
                move(mouse->globalPosition().toPoint() - dragOffset_);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BorderlessDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Four lines along the window edge.
    QPainter painter(this);
    painter.setPen(QPen(frameColor_, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void BorderlessDialog::showEvent(QShowEvent* event)
{
    CenterWindow(this, owner_);
    QDialog::showEvent(event);
}

void PrepareBorderlessWindow(BorderlessDialog& window, const BorderlessSetup& setup)
{
    window.setWindowTitleText(setup.title);
    window.setDragArea(setup.dragArea);
    window.setCloseControl(setup.closeControl);
    window.setCancelControl(setup.cancelControl);
    window.setHyperlinks(setup.hyperlinks);
}

}  // namespace ost
