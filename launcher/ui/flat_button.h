#pragma once
// The launcher's one owner-drawn button, used by every window: a caption in its text
// colour and font on a face colour, lighter while the mouse is over it, darker while
// pressed, a grey caption while disabled. Every press counts: a fast second click (which
// the window system reports as a double-click) clicks again.
#include <QColor>
#include <QPushButton>
#include <QRect>

namespace ost {

class FlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit FlatButton(const QString& caption, QWidget* parent = nullptr);

    void setColors(const QColor& text, const QColor& face);
    QColor faceColor() const { return face_; }
    QColor textColor() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor text_;
    QColor face_;
};

// A button of an option window: named (tests and the layout find it by name), placed
// at rect in pixels, body colours, in the body font unless a font is given.
FlatButton* AddWindowButton(QWidget* parent, const char* name, const QString& caption, QRect rect,
                            const QFont* font = nullptr);

}  // namespace ost
