#include "assets/pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace ost {

namespace {

// The launcher's colour scheme.
const QColor kTitleBack(90, 74, 57);
const QColor kBodyBack(198, 156, 115);
const QColor kTitleText(255, 255, 255);
const QColor kBodyText(0, 0, 0);

constexpr QSize kGammaSize(152, 114);
constexpr QSize kEntrySize(304, 228);

// A fixed pseudo-random sequence: the pack comes out the same on every build.
quint32 hashOf(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

QFont pixelFont(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QImage blank(QSize size, const QColor& fill)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// Text with a one-pixel dark shadow, readable on light and dark ground.
void shadowText(QPainter& p, const QRect& box, int flags, const QString& text, const QColor& colour)
{
    p.setPen(QColor(0, 0, 0, 200));
    p.drawText(box.translated(1, 1), flags, text);
    p.setPen(colour);
    p.drawText(box, flags, text);
}

void brickWall(QPainter& p, const QRect& area, int brickW, int brickH, quint32 seed)
{
    p.fillRect(area, QColor(48, 40, 33));
    for (int row = 0; row * brickH < area.height(); ++row) {
        const int shift = (row % 2) * brickW / 2;
        for (int x = -shift; x < area.width(); x += brickW) {
            const quint32 h = hashOf(seed + static_cast<quint32>(row * 131 + x));
            const int tone = 88 + static_cast<int>(h % 34);
            const QRect brick(area.left() + x + 1, area.top() + row * brickH + 1, brickW - 2, brickH - 2);
            p.fillRect(brick, QColor(tone, tone * 85 / 100, tone * 68 / 100));
            p.fillRect(QRect(brick.left(), brick.top(), brick.width(), 1),
                       QColor(tone + 22, tone * 95 / 100, tone * 75 / 100));
        }
    }
}

void torch(QPainter& p, QPointF at, qreal size)
{
    QRadialGradient glow(at, size * 3.2);
    glow.setColorAt(0, QColor(255, 190, 90, 150));
    glow.setColorAt(1, QColor(255, 150, 40, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(at, size * 3.2, size * 3.2);
    p.fillRect(QRectF(at.x() - size * 0.18, at.y() + size * 0.3, size * 0.36, size * 1.2), QColor(60, 42, 25));
    QRadialGradient flame(at, size * 0.7);
    flame.setColorAt(0, QColor(255, 250, 200));
    flame.setColorAt(0.5, QColor(255, 170, 40));
    flame.setColorAt(1, QColor(200, 60, 10, 0));
    p.setBrush(flame);
    p.drawEllipse(QRectF(at.x() - size * 0.45, at.y() - size * 0.8, size * 0.9, size * 1.4));
}

// The dungeon hall behind the gamma preview: brick walls, a dark arch, torches.
QImage hallScene(QSize size)
{
    QImage img = blank(size, Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int floorTop = size.height() * 70 / 100;
    brickWall(p, QRect(0, 0, size.width(), floorTop), size.width() / 6, size.height() / 11, 17);
    QLinearGradient floor(0, floorTop, 0, size.height());
    floor.setColorAt(0, QColor(70, 58, 44));
    floor.setColorAt(1, QColor(120, 100, 76));
    p.fillRect(QRect(0, floorTop, size.width(), size.height() - floorTop), floor);
    p.setPen(QColor(50, 40, 30));
    for (int i = -6; i <= 6; ++i)
        p.drawLine(QPointF(size.width() / 2.0 + i * 6, floorTop), QPointF(size.width() / 2.0 + i * 28, size.height()));
    const qreal archW = size.width() * 0.30;
    const QRectF arch(size.width() / 2.0 - archW / 2, floorTop * 0.30, archW, floorTop * 0.70);
    QPainterPath door;
    door.moveTo(arch.bottomLeft());
    door.lineTo(arch.left(), arch.top() + archW / 2);
    door.arcTo(QRectF(arch.left(), arch.top(), archW, archW), 180, -180);
    door.lineTo(arch.bottomRight());
    door.closeSubpath();
    p.setPen(QPen(QColor(150, 128, 100), 3));
    QLinearGradient depth(arch.topLeft(), arch.bottomLeft());
    depth.setColorAt(0, QColor(12, 10, 8));
    depth.setColorAt(1, QColor(40, 30, 22));
    p.setBrush(depth);
    p.drawPath(door);
    torch(p, QPointF(size.width() * 0.18, floorTop * 0.45), size.height() / 12.0);
    torch(p, QPointF(size.width() * 0.82, floorTop * 0.45), size.height() / 12.0);
    return img;
}

// Darkens or brightens with a power curve: step 0 is darkest, step 20 brightest.
void applyGamma(QImage& img, int step)
{
    const double exponent = 2.4 - 1.8 * step / 20.0;
    int table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<int>(std::lround(255.0 * std::pow(v / 255.0, exponent)));
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            line[x] = qRgb(table[qRed(line[x])], table[qGreen(line[x])], table[qBlue(line[x])]);
    }
}

// The left half redrawn coarse, as a low resolution or the software renderer shows it.
void coarsenLeftHalf(QImage& img, int block)
{
    const QImage half = img.copy(0, 0, img.width() / 2, img.height());
    const QImage small =
        half.scaled(half.width() / block, half.height() / block, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&img);
    p.drawImage(QRect(0, 0, half.width(), half.height()), small.scaled(half.size()));
}

// The left half with few colours per channel, as a low colour depth bands gradients.
void bandLeftHalf(QImage& img, int levels)
{
    const int step = 255 / (levels - 1);
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width() / 2; ++x) {
            const auto q = [step](int v) { return (v + step / 2) / step * step; };
            line[x] = qRgb(q(qRed(line[x])), q(qGreen(line[x])), q(qBlue(line[x])));
        }
    }
}

void splitLabels(QImage& img, const QString& left, const QString& right)
{
    QPainter p(&img);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1, Qt::DashLine));
    p.drawLine(img.width() / 2, 0, img.width() / 2, img.height());
    p.setFont(pixelFont(img.height() / 11, true));
    const QRect top(4, 3, img.width() - 8, img.height() / 6);
    shadowText(p, top, Qt::AlignLeft | Qt::AlignTop, left, kTitleText);
    shadowText(p, top, Qt::AlignRight | Qt::AlignTop, right, kTitleText);
}

QImage gammaPicture(int step)
{
    QImage img = hallScene(kGammaSize);
    if (step == 12)
        coarsenLeftHalf(img, 4);
    applyGamma(img, step);
    if (step == 12)
        splitLabels(img, QStringLiteral("Software"), QStringLiteral("OpenGL"));
    QPainter p(&img);
    p.setFont(pixelFont(13, true));
    const QString value = QStringLiteral("Gamma %1").arg(step / 20.0, 0, 'f', 2);
    shadowText(p, QRect(0, img.height() - 19, img.width() - 5, 17), Qt::AlignRight | Qt::AlignVCenter, value,
               kTitleText);
    return img;
}

void skyAndGround(QPainter& p, QSize size, QColor skyTop, QColor skyLow, QColor ground, int horizon)
{
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, skyTop);
    sky.setColorAt(1, skyLow);
    p.fillRect(QRect(0, 0, size.width(), horizon), sky);
    QLinearGradient land(0, horizon, 0, size.height());
    land.setColorAt(0, ground);
    land.setColorAt(1, ground.darker(220));
    p.fillRect(QRect(0, horizon, size.width(), size.height() - horizon), land);
}

// A title band in the launcher's colours along the bottom of an entry picture.
void entryTitle(QImage& img, const QString& title)
{
    QPainter p(&img);
    const int band = img.height() / 6;
    p.fillRect(QRect(0, img.height() - band, img.width(), band), kTitleBack);
    p.fillRect(QRect(0, img.height() - band, img.width(), 2), kBodyBack);
    p.setFont(pixelFont(band * 6 / 10, true));
    p.setPen(kTitleText);
    p.drawText(QRect(0, img.height() - band, img.width(), band), Qt::AlignCenter, title);
}

QImage startMapPicture()
{
    QImage img = blank(kEntrySize, Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        brickWall(p, img.rect(), 38, 19, 5);
        // Three portals, the middle one lit: the hall where every episode begins.
        for (int i = 0; i < 3; ++i) {
            const QRectF gate(34 + i * 88, 52, 60, 110);
            p.setPen(QPen(QColor(160, 140, 110), 4));
            QLinearGradient swirl(gate.topLeft(), gate.bottomRight());
            swirl.setColorAt(0, i == 1 ? QColor(250, 200, 90) : QColor(70, 90, 150));
            swirl.setColorAt(1, i == 1 ? QColor(150, 50, 10) : QColor(20, 25, 60));
            p.setBrush(swirl);
            p.drawRoundedRect(gate, 26, 26);
        }
    }
    entryTitle(img, QStringLiteral("Start Map"));
    return img;
}

QImage barrowPicture()
{
    QImage img = blank(kEntrySize, Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const int horizon = 120;
        skyAndGround(p, img.size(), QColor(40, 30, 70), QColor(235, 140, 70), QColor(70, 88, 50), horizon);
        QRadialGradient sun(QPointF(230, horizon), 60);
        sun.setColorAt(0, QColor(255, 235, 170));
        sun.setColorAt(1, QColor(255, 160, 80, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(sun);
        p.drawEllipse(QPointF(230, horizon), 60, 60);
        // The barrow: a grassy mound with a stone doorway.
        QLinearGradient mound(0, 70, 0, 190);
        mound.setColorAt(0, QColor(96, 120, 64));
        mound.setColorAt(1, QColor(40, 52, 28));
        p.setBrush(mound);
        p.drawEllipse(QRectF(40, 70, 220, 160));
        p.setBrush(QColor(120, 112, 100));
        p.drawRect(QRectF(128, 118, 48, 72));
        p.setBrush(QColor(14, 12, 10));
        p.drawRect(QRectF(138, 128, 28, 62));
    }
    bandLeftHalf(img, 8);
    splitLabels(img, QStringLiteral("16-bit"), QStringLiteral("32-bit"));
    entryTitle(img, QStringLiteral("Hollow Barrow"));
    return img;
}

QImage moorPicture()
{
    QImage img = blank(kEntrySize, Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        const int horizon = 130;
        skyAndGround(p, img.size(), QColor(90, 100, 110), QColor(170, 175, 170), QColor(84, 76, 60), horizon);
        // A broken tower over the moor, with mist along the ground.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 58, 56));
        QPolygonF tower;
        tower << QPointF(118, 190) << QPointF(126, 60) << QPointF(144, 48) << QPointF(158, 66) << QPointF(172, 54)
              << QPointF(184, 190);
        p.drawPolygon(tower);
        p.setBrush(QColor(20, 20, 24));
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(136, 80 + i * 34, 8, 14));
            p.drawRect(QRectF(160, 80 + i * 34, 8, 14));
        }
        // Standing stones on either side, so both halves show edges.
        p.setBrush(QColor(96, 92, 84));
        for (int i = 0; i < 3; ++i) {
            p.drawRect(QRectF(24 + i * 26, 140 - i * 6, 12, 34 + i * 6));
            p.drawRect(QRectF(214 + i * 26, 140 - i * 6, 12, 34 + i * 6));
        }
        QLinearGradient mist(0, horizon - 10, 0, horizon + 40);
        mist.setColorAt(0, QColor(220, 220, 215, 0));
        mist.setColorAt(0.5, QColor(220, 220, 215, 140));
        mist.setColorAt(1, QColor(220, 220, 215, 0));
        p.fillRect(QRect(0, horizon - 10, img.width(), 50), mist);
    }
    coarsenLeftHalf(img, 6);
    splitLabels(img, QStringLiteral("640 x 480"), QStringLiteral("1024 x 768"));
    entryTitle(img, QStringLiteral("Vessmoor"));
    return img;
}

QImage halvornPicture()
{
    QImage img = blank(kEntrySize, Qt::black);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        skyAndGround(p, img.size(), QColor(8, 10, 30), QColor(50, 40, 80), QColor(34, 30, 36), 150);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 40; ++i) {
            const quint32 h = hashOf(900 + static_cast<quint32>(i));
            p.setBrush(QColor(230, 230, 255, 120 + static_cast<int>(h % 130)));
            p.drawEllipse(QPointF(h % 304, (h >> 9) % 110), 0.9, 0.9);
        }
        // The fortress: walls and towers against the night sky.
        p.setBrush(QColor(24, 22, 30));
        p.drawRect(QRectF(40, 100, 224, 90));
        for (int t = 0; t < 4; ++t) {
            const qreal x = 40 + t * 70;
            p.drawRect(QRectF(x, 64, 30, 126));
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(x + c * 11, 56, 8, 10));
        }
        p.setBrush(QColor(255, 170, 60));
        for (int w = 0; w < 4; ++w)
            p.drawRect(QRectF(51 + w * 70, 90, 8, 12));
    }
    entryTitle(img, QStringLiteral("The Halvorn"));
    return img;
}

// A help picture: body colour, a title band and a drawing in between.
QImage helpFrame(QSize size, const QString& title)
{
    QImage img = blank(size, kBodyBack);
    QPainter p(&img);
    p.fillRect(QRect(0, 0, size.width(), 24), kTitleBack);
    p.setFont(pixelFont(14, true));
    p.setPen(kTitleText);
    p.drawText(QRect(0, 0, size.width(), 24), Qt::AlignCenter, title);
    return img;
}

void arrow(QPainter& p, QPointF from, QPointF to)
{
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.drawPolygon(QPolygonF() << to << to - d * 8 + n * 4 << to - d * 8 - n * 4);
}

QImage directInputPicture()
{
    QImage img = helpFrame(QSize(320, 160), QStringLiteral("DirectInput Mouse"));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A mouse whose movement goes straight to the game, past the desktop's acceleration.
    p.setPen(QPen(kBodyText, 2));
    p.setBrush(QColor(235, 225, 210));
    p.drawRoundedRect(QRectF(30, 50, 56, 86), 26, 26);
    p.drawLine(QPointF(58, 50), QPointF(58, 80));
    p.setBrush(kBodyText);
    arrow(p, QPointF(96, 92), QPointF(150, 92));
    p.setBrush(kTitleBack);
    p.drawRect(QRectF(160, 62, 130, 60));
    p.setFont(pixelFont(12, true));
    p.setPen(kTitleText);
    p.drawText(QRectF(160, 62, 130, 60), Qt::AlignCenter, QStringLiteral("Quake\nraw movement"));
    p.setPen(kBodyText);
    p.setFont(pixelFont(11));
    p.drawText(QRectF(100, 126, 210, 30), Qt::AlignCenter, QStringLiteral("Windows acceleration is bypassed"));
    return img;
}

QImage connectionPicture()
{
    QImage img = helpFrame(QSize(400, 160), QStringLiteral("Connection Problems"));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QString names[] = {QStringLiteral("Your PC"), QStringLiteral("Router /\nFirewall"),
                             QStringLiteral("Internet"), QStringLiteral("Server")};
    p.setFont(pixelFont(12, true));
    for (int i = 0; i < 4; ++i) {
        const QRectF box(14 + i * 98, 62, 78, 52);
        p.setPen(QPen(kBodyText, 2));
        p.setBrush(i == 2 ? QColor(230, 220, 200) : kTitleBack);
        if (i == 2)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 6, 6);
        p.setPen(i == 2 ? kBodyText : kTitleText);
        p.drawText(box, Qt::AlignCenter, names[i]);
        if (i < 3) {
            p.setPen(QPen(kBodyText, 2));
            p.setBrush(kBodyText);
            arrow(p, QPointF(box.right() + 2, 88), QPointF(box.right() + 18, 88));
        }
    }
    p.setFont(pixelFont(10));
    p.setPen(kBodyText);
    p.drawText(QRectF(8, 120, 384, 38), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("Check the address and your firewall; behind a router try Connect: Net IP."));
    return img;
}

}  // namespace

QImage drawPackPicture(int number)
{
    if (number >= 0 && number < kGammaSteps)
        return gammaPicture(number);
    switch (number) {
    case 21:
        return startMapPicture();
    case 22:
        return barrowPicture();
    case 23:
        return moorPicture();
    case 24:
        return directInputPicture();
    case 25:
        return connectionPicture();
    case 26:
        return halvornPicture();
    default:
        return {};
    }
}

}  // namespace ost
