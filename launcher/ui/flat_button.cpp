#include "launcher/ui/flat_button.h"

#include "launcher/ui/launcher_look.h"

#include <QPainter>

namespace ost {

FlatButton::FlatButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent), text_(look::TitleText()), face_(look::TitleBack())
{
    setFlat(true);
    // Enter belongs to the window, not to whichever button holds the focus.
    setAutoDefault(false);
    setDefault(false);
    setFont(look::BodyFont());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void FlatButton::setColors(const QColor& text, const QColor& face)
{
    text_ = text;
    face_ = face;
    update();
}

void FlatButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor face = face_;
    if (!isEnabled())
        face = face.darker(130);
    else if (isDown())
        face = face.darker(125);
    else if (underMouse())
        face = face.lighter(125);
    painter.fillRect(rect(), face);
    // A thin darker edge tells a button from a label of the same colour.
    painter.setPen(face.lightness() < 40 ? QColor(96, 96, 96) : face.darker(150));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(text_, 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
    // A disabled button keeps a readable grey caption on any face, black included.
    painter.setPen(isEnabled() ? text_ : QColor(128, 128, 128));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

FlatButton* AddWindowButton(QWidget* parent, const char* name, const QString& caption, QRect rect, const QFont* font)
{
    auto* button = new FlatButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(rect);
    if (font)
        button->setFont(*font);
    button->setColors(look::BodyText(), look::BodyBack());
    return button;
}

}  // namespace ost
