/*
 * Paints each launcher window picture into a QImage with QPainter and returns it paired with its
 * resource file name. The title bands and the help footer share one wood look: a vertical gradient
 * around kTitleBack, faint grain lines every 7 pixels, and a light top edge over a dark bottom
 * edge. The marker and the icon are drawn on transparent ARGB32 images, and the other pictures on
 * opaque RGB32 ones. glyphs() builds the character sheet by calling drawGlyph once per code into
 * its own 20 x 20 cell. drawWindowPictures is the only exported call, and the widths it passes fix
 * each picture's size.
 */
#include "assets/window_pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace ost {

namespace {

const QColor kTitleBack(90, 74, 57);
const QColor kBodyBack(198, 156, 115);

// The size is set in pixels rather than points, so the text height in the pictures does not depend
// on the screen's resolution.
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
    // The height is fixed at 50, so only the width varies between windows.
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
    // This is the bevel: light lines on the top row and left column, and dark lines on the last
    // row (49) and last column (width - 1).
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(0, 0, width - 1, 0);
    p.drawLine(0, 0, 0, 49);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawLine(0, 49, width - 1, 49);
    p.drawLine(width - 1, 0, width - 1, 49);

    p.setFont(titleFont(24));
    const QRect text(14, 0, width - 28, 50);
    p.setPen(QColor(0, 0, 0, 170));
    // The dark copy is drawn first, 2 pixels down and to the right, and the light text goes over
    // it. This gives the carved look; in the reverse order the shadow would cover the name.
    p.drawText(text.translated(2, 2), Qt::AlignVCenter | Qt::AlignLeft, name);
    p.setPen(kBodyBack.lighter(120));
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, name);
    return img;
}

// The help window's bottom picture: a wood band like the title's, with a brass badge
// holding a question mark in the middle, a rail running out to either side and a rivet
// at each end.
QImage helpFooter(int width)
{
    const int height = 40;
    QImage img(width, height, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, 0, height);
    wood.setColorAt(0, kTitleBack.darker(150));
    wood.setColorAt(0.5, kTitleBack);
    wood.setColorAt(1, kTitleBack.darker(170));
    p.fillRect(img.rect(), wood);
    p.setPen(QPen(QColor(0, 0, 0, 28), 1));
    // The grain starts at 5 instead of 6, giving lines at 5, 12, 19, 26 and 33 in the 40-pixel
    // band.
    for (int y = 5; y < height; y += 7)
        p.drawLine(0, y, width, y + (y % 3) - 1);
    p.setPen(QColor(255, 255, 255, 70));
    p.drawLine(0, 0, width - 1, 0);
    p.setPen(QColor(0, 0, 0, 140));
    p.drawLine(0, height - 1, width - 1, height - 1);

    const QColor brass(230, 190, 110);
    const QPointF centre(width / 2.0, height / 2.0);
    const qreal badge = 14;
    // Rails: a bright line over a dark one, from the badge to the rivets.
    for (int side : {-1, 1}) {
        // Each rail starts 6 pixels outside the badge's radius of 14 and ends 24 pixels from the
        // picture's edge. At width 434 the left rail runs from x 197 to 24 and the right one from
        // 237 to 410.
        const qreal inner = centre.x() + side * (badge + 6);
        const qreal outer = side < 0 ? 24.0 : width - 24.0;
        p.setPen(QPen(QColor(0, 0, 0, 120), 3));
        p.drawLine(QPointF(inner, centre.y() + 1), QPointF(outer, centre.y() + 1));
        p.setPen(QPen(brass.darker(115), 2));
        p.drawLine(QPointF(inner, centre.y()), QPointF(outer, centre.y()));
        // Three small diamonds along each rail.
        for (int k = 1; k <= 3; ++k) {
            // The diamonds sit at one quarter, one half and three quarters of the way from the
            // inner end to the outer end. On the left rail at width 434 they are at x 153.75,
            // 110.5 and 67.25.
            const qreal x = inner + (outer - inner) * k / 4.0;
            QPolygonF diamond;
            diamond << QPointF(x, centre.y() - 5) << QPointF(x + 5, centre.y()) << QPointF(x, centre.y() + 5)
                    << QPointF(x - 5, centre.y());
            p.setPen(QPen(QColor(60, 40, 20), 1));
            p.setBrush(brass);
            p.drawPolygon(diamond);
        }
        // The rivet's rim still uses the 1-pixel dark pen left over from the diamonds. The
        // highlight after it turns the pen off, and the next pass of the loop sets its pens again
        // before drawing.
        p.setBrush(brass.darker(130));
        p.drawEllipse(QPointF(outer, centre.y()), 5, 5);
        p.setBrush(QColor(255, 240, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(outer - 1.5, centre.y() - 1.5), 1.5, 1.5);
    }
    // The gradient's centre is moved 4 pixels up and left of the badge's centre, and its radius of
    // 22.4 reaches past the badge. This puts the brightest spot toward the top left.
    QRadialGradient shine(centre - QPointF(4, 4), badge * 1.6);
    shine.setColorAt(0, brass.lighter(125));
    shine.setColorAt(1, brass.darker(150));
    p.setPen(QPen(QColor(60, 40, 20), 2));
    p.setBrush(shine);
    p.drawEllipse(centre, badge, badge);
    p.setFont(titleFont(20));
    p.setPen(kTitleBack.darker(160));
    p.drawText(QRectF(centre.x() - badge, centre.y() - badge, 2 * badge, 2 * badge), Qt::AlignCenter,
               QStringLiteral("?"));
    return img;
}

// The marker beside the selected single-player entry: an arrow pointing right.
QImage marker()
{
    QImage img(22, 18, QImage::Format_ARGB32);
    // QImage does not clear its pixels when it is created, so the transparent fill is needed;
    // without it the area around the arrow would hold leftover memory.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    // The shaft runs from x 1 to 11 between y 5 and 13. The head widens to y 1..17 and ends in a
    // tip at (21, 9), all inside the 22 x 18 image.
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
    // The shield has a flat top at y 6 and straight sides down to y 34. Two quadratic curves then
    // meet at the point (32, 61).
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

// One glyph of the console character set, 20 x 20 on black: codes 32..126 are the
// printable characters, 0..31 and 127 the console's symbols (bars, brackets, gold digits,
// slider pieces, arrows); 128..255 repeat 0..127 in the second (brown-gold) colour.
void drawGlyph(QPainter& p, const QRect& cell, int code)
{
    // The low seven bits choose the shape and the high bit chooses the colour. For example, code
    // 200 gives base 72 ('H') drawn in the brown-gold ink.
    const int base = code & 127;
    const bool second = code >= 128;
    const QColor ink = second ? QColor(196, 128, 56) : QColor(224, 220, 208);
    const QColor gold(232, 184, 48);
    p.fillRect(cell, Qt::black);
    // The translate is undone by restore. Without it, each cell's offset would add to the offsets
    // of all the cells drawn before it.
    p.save();
    p.translate(cell.topLeft());
    p.setRenderHint(QPainter::Antialiasing, false);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(17);
    mono.setBold(true);
    p.setFont(mono);
    const QRect box(0, 0, 20, 20);
    auto text = [&](const QString& t, const QColor& colour) {
        p.setPen(colour);
        p.drawText(box, Qt::AlignCenter, t);
    };
    if (base >= 32 && base <= 126) {
        if (base != 32)
            text(QString(QChar(base)), ink);
    } else if (base >= 18 && base <= 27) {
        // Codes 18 to 27 draw the digits '0' to '9'. For example, 21 gives '3', in gold in the
        // first set and in the brown-gold ink in the second.
        text(QString(QChar('0' + base - 18)), second ? ink : gold);
    } else {
        // From here on, shapes are filled with the ink and have no outline. The text lambda and
        // the default case set a pen of their own.
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        switch (base) {
        case 16:
            text(QStringLiteral("["), second ? ink : gold);
            break;
        case 17:
            text(QStringLiteral("]"), second ? ink : gold);
            break;
        case 28:
        case 5:
        case 14:
        case 15:
            // Codes 5, 14 and 15 draw a dot of radius 3, and code 28 a smaller one of radius 2.
            p.drawEllipse(QPoint(10, 10), base == 28 ? 2 : 3, base == 28 ? 2 : 3);
            break;
        case 29:  // slider: left end, middle, right end
            // The three slider pieces join into one bar when placed side by side. Piece 29 runs
            // from x 3 to the cell's right edge with a stop at x 3..6. Piece 30 fills the whole
            // width. Piece 31 runs from x 0 to 17 with a stop at x 14..17.
            p.drawRect(3, 7, 17, 6);
            p.drawRect(3, 4, 3, 12);
            break;
        case 30:
            p.drawRect(0, 7, 20, 6);
            break;
        case 31:
            p.drawRect(0, 7, 17, 6);
            p.drawRect(14, 4, 3, 12);
            break;
        case 1:
        case 2:
        case 3:
        case 4:  // box corners
            // An odd code puts the corner on the left (x 2) and a code of 2 or less puts it at the
            // top (y 2). So 1 is top-left, 2 top-right, 3 bottom-left and 4 bottom-right. Each
            // corner is one 8 x 3 bar and one 3 x 8 bar.
            p.drawRect(base % 2 ? 2 : 10, base <= 2 ? 2 : 10, 8, 3);
            p.drawRect(base % 2 ? 2 : 15, base <= 2 ? 2 : 10, 3, 8);
            break;
        case 127:
        case 13:  // arrows
        case 6:
        case 7: {
            QPolygon arrow;
            // Codes 127 and 6 point left; codes 13 and 7 point right.
            if (base == 127 || base == 6)
                arrow << QPoint(3, 10) << QPoint(15, 3) << QPoint(15, 17);
            else
                arrow << QPoint(17, 10) << QPoint(5, 3) << QPoint(5, 17);
            p.drawPolygon(arrow);
            break;
        }
        case 12:
            p.drawPolygon(QPolygon() << QPoint(10, 2) << QPoint(18, 10) << QPoint(10, 18) << QPoint(2, 10));
            break;
        case 0:
        case 8:
        case 9:
        case 10:
        case 11:
        default:
            // These codes draw a hollow square in the ink. Odd codes (9 and 11) give a 7 x 7
            // square at (6, 6), and even codes (0, 8 and 10) give an 11 x 11 square at (4, 4).
            p.setBrush(Qt::NoBrush);
            p.setPen(ink);
            p.drawRect(base % 2 ? 6 : 4, base % 2 ? 6 : 4, base % 2 ? 7 : 11, base % 2 ? 7 : 11);
            break;
        }
    }
    p.restore();
}

// The 256 glyphs as one 320 x 320 picture: code k at column k % 16, row k / 16.
QImage glyphs()
{
    QImage img(320, 320, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    // Code k goes to cell (k % 16, k / 16). For example, 65 ('A') lands at column 1, row 4, which
    // is pixel (20, 80).
    for (int code = 0; code < 256; ++code)
        drawGlyph(p, QRect((code % 16) * 20, (code / 16) * 20, 20, 20), code);
    return img;
}

}  // namespace

std::vector<WindowPicture> drawWindowPictures()
{
    // Each entry pairs the file name the launcher loads under its resource prefix with the picture
    // drawn for it.
    return {
        {QStringLiteral("title_main.png"), titleBand(620, QStringLiteral("Varnel Launcher"))},
        {QStringLiteral("title_more.png"), titleBand(378, QStringLiteral("More Options"))},
        {QStringLiteral("title_boost.png"), titleBand(410, QStringLiteral("Zuvuvu Devad"))},
        {QStringLiteral("title_help.png"), titleBand(434, QStringLiteral("Help Forums"))},
        {QStringLiteral("help_footer.png"), helpFooter(434)},
        {QStringLiteral("title_diagnostics.png"), titleBand(584, QStringLiteral("Diagnostics"))},
        {QStringLiteral("marker.png"), marker()},
        {QStringLiteral("icon.png"), icon()},
        {QStringLiteral("glyphs.png"), glyphs()},
    };
}

}  // namespace ost
