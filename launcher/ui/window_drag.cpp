/*
 * Provides WindowDragArea, an event filter installed on a widget, which moves that widget's
 * top-level window. A left-button press first asks the window system to move the window. If it
 * refuses, following_ and offset_ record the grab, and later mouse moves reposition the window
 * until release. The filter object is parented to the area, so it lives as long as the area does.
 * CentreOnScreen places a window's frame in the middle of its screen.
 */
#include "launcher/ui/window_drag.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace ost {

WindowDragArea::WindowDragArea(QWidget* area, std::function<void()> onDoubleClick)
    : QObject(area), area_(area), onDoubleClick_(std::move(onDoubleClick))
{
    area->installEventFilter(this);
}

bool WindowDragArea::eventFilter(QObject* watched, QEvent* event)
{
    // Events for any other watched object pass through untouched.
    if (watched != area_)
        return false;
    QWidget* window = area_->window();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        QWindow* handle = window->windowHandle();
        // When the window system takes over the move, the press is consumed and no manual
        // following starts.
        if (handle && handle->startSystemMove())
            return true;
        following_ = true;
        // The grab offset is measured from the frame's top-left corner. Example: a press at global
        // (500, 300) on a window whose frame starts at (400, 250) keeps (100, 50) under the cursor
        // while moving.
        offset_ = mouse->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (following_ && (mouse->buttons() & Qt::LeftButton)) {
            window->move(mouse->globalPosition().toPoint() - offset_);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        following_ = false;
        // The release is not consumed, so the area still receives it.
        return false;
    case QEvent::MouseButtonDblClick:
        following_ = false;
        if (onDoubleClick_)
            onDoubleClick_();
        return true;
    default:
        return false;
    }
}

void CentreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    // Uses the whole screen geometry, not the available area, and centres the frame size, borders
    // included.
    window->move(area.x() + area.width() / 2 - size.width() / 2, area.y() + area.height() / 2 - size.height() / 2);
}

}  // namespace ost
