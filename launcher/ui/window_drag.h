#pragma once
// Moving a borderless window by one of its widgets: pressing the left button on the area
// hands the move to the window system (QWindow::startSystemMove); where the window
// system cannot move it, the window follows the mouse until the button is released. A
// double-click on the area runs onDoubleClick.
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QWidget;

namespace ost {

class WindowDragArea : public QObject {
public:
    WindowDragArea(QWidget* area, std::function<void()> onDoubleClick = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> area_;
    std::function<void()> onDoubleClick_;
    QPoint offset_;
    bool following_ = false;
};

// Centres window on the screen it is on (the primary screen when it has none).
void CentreOnScreen(QWidget* window);

}  // namespace ost
