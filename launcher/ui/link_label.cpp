#include "launcher/ui/link_label.h"

#include "launcher/core/fileops.h"
#include "launcher/ui/borderless_window.h"

#include <QMouseEvent>

namespace ost {

namespace {

std::function<void(const QString&)>& Opener()
{
    static std::function<void(const QString&)> opener = [](const QString& address) {
        OpenWithShell(address.toStdString());
    };
    return opener;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, const QString& address, QWidget* parent) : QLabel(text, parent)
{
    setProperty(kHyperlinkProperty, address);
    setCursor(Qt::PointingHandCursor);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
}

QString LinkLabel::address() const { return property(kHyperlinkProperty).toString(); }

void LinkLabel::setOpener(std::function<void(const QString&)> opener) { Opener() = std::move(opener); }

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && !address().isEmpty())
        Opener()(address());
    QLabel::mouseReleaseEvent(event);
}

}  // namespace ost
