#include "assets/window_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace ost {

namespace {

const QColor kTitleBack(90, 74, 57);
const QColor kBodyBack(198, 156, 115);

QFont titleFont(int pixels)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(true);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// A title band: dark wood with a bevel, the window's name carved in on the left.
QImage titleBand(int width, const QString& name)
{
    QImage img(width, 50, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, 0, 50);
    wood.setColorAt(0, kTitleBack.lighter(135));
    wood.setColorAt(0.5, kTitleBack);
    wood.setColorAt(1, kTitleBack.darker(150));
    p.fillRect(img.rect(), wood);
    // Grain: a few faint lines across the band.
    p.setPen(QPen(QColor(0, 0, 0, 28), 1));
    for (int y = 6; y < 50; y += 7)
        p.drawLine(0, y, width, y + (y % 3) - 1);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(0, 0, width - 1, 0);
    p.drawLine(0, 0, 0, 49);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawLine(0, 49, width - 1, 49);
    p.drawLine(width - 1, 0, width - 1, 49);

    p.setFont(titleFont(24));
    const QRect text(14, 0, width - 28, 50);
    p.setPen(QColor(0, 0, 0, 170));
    p.drawText(text.translated(2, 2), Qt::AlignVCenter | Qt::AlignLeft, name);
    p.setPen(kBodyBack.lighter(120));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);
    return img;
}

// The marker beside the selected single-player entry: an arrow pointing right.
QImage marker()
{
    QImage img(22, 18, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 5);
    arrow.lineTo(11, 5);
    arrow.lineTo(11, 1);
    arrow.lineTo(21, 9);
    arrow.lineTo(11, 17);
    arrow.lineTo(11, 13);
    arrow.lineTo(1, 13);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(176, 24, 16));
    p.setPen(QPen(QColor(40, 0, 0), 1));
    p.drawPath(arrow);
    return img;
}

// The application icon: a brass "V" on a dark shield.
QImage icon()
{
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shield;
    shield.moveTo(6, 6);
    shield.lineTo(58, 6);
    shield.lineTo(58, 34);
    shield.quadTo(58, 52, 32, 61);
    shield.quadTo(6, 52, 6, 34);
    shield.closeSubpath();
    QLinearGradient back(0, 0, 64, 64);
    back.setColorAt(0, kTitleBack.lighter(130));
    back.setColorAt(1, kTitleBack.darker(160));
    p.fillPath(shield, back);
    p.setPen(QPen(kBodyBack, 3));
    p.drawPath(shield);
    p.setFont(titleFont(40));
    p.setPen(QColor(230, 190, 110));
    p.drawText(QRect(6, 4, 52, 52), Qt::AlignCenter, QStringLiteral("V"));
    return img;
}

}  // namespace

std::vector<WindowPicture> drawWindowPictures()
{
    return {
        {QStringLiteral("title_main.png"), titleBand(620, QStringLiteral("Varnel Launcher"))},
        {QStringLiteral("title_more.png"), titleBand(378, QStringLiteral("More Options"))},
        {QStringLiteral("title_boost.png"), titleBand(410, QStringLiteral("Zuvuvu Devad"))},
        {QStringLiteral("title_help.png"), titleBand(434, QStringLiteral("Help Forums"))},
        {QStringLiteral("title_diagnostics.png"), titleBand(584, QStringLiteral("Diagnostics"))},
        {QStringLiteral("marker.png"), marker()},
        {QStringLiteral("icon.png"), icon()},
    };
}

}  // namespace ost
