// Draws the browser's two toolbar strips at build time: 16 by 16 buttons side by side,
// in the order the window's toolbars list their commands. Usage:
//   make_browser_toolbars PELLIX.png TOLVANE.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kSize = 16;
using Glyph = std::function<void(QPainter&)>;

const QColor kInk(40, 40, 40);
const QColor kPaper(250, 250, 250);
const QColor kBlue(40, 100, 190);
const QColor kGreen(30, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kYellow(240, 200, 60);

void page(QPainter& p, double x, double y)
{
    p.setPen(kInk);
    p.setBrush(kPaper);
    QPolygonF shape{{x, y}, {x + 6.5, y}, {x + 9.5, y + 3}, {x + 9.5, y + 12}, {x, y + 12}};
    p.drawPolygon(shape);
}

void arrowHead(QPainter& p, QPointF tip, double dx, double dy)
{
    QPolygonF head{tip, tip + QPointF(-dy * 3 - dx * 3, dx * 3 - dy * 3),
                   tip + QPointF(dy * 3 - dx * 3, -dx * 3 - dy * 3)};
    p.drawPolygon(head);
}

std::vector<Glyph> pellixGlyphs()
{
    return {
        // New
        [](QPainter& p) { page(p, 3.5, 1.5); },
        // Open
        [](QPainter& p) {
            p.setPen(QColor(150, 110, 20));
            p.setBrush(kYellow);
            p.drawPolygon(QPolygonF{{1.5, 4.5}, {6, 4.5}, {7.5, 6}, {14.5, 6}, {14.5, 13.5}, {1.5, 13.5}});
        },
        // Save
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kBlue);
            p.drawRect(QRectF(2.5, 2.5, 11, 11));
            p.setBrush(kPaper);
            p.drawRect(QRectF(4.5, 2.5, 7, 4));
            p.drawRect(QRectF(5.5, 9.5, 5, 4));
        },
        // Cut
        [](QPainter& p) {
            p.setPen(QPen(kInk, 1.2));
            p.drawLine(QPointF(4, 2), QPointF(10.5, 10));
            p.drawLine(QPointF(12, 2), QPointF(5.5, 10));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(2.5, 9.5, 4, 4));
            p.drawEllipse(QRectF(9.5, 9.5, 4, 4));
        },
        // Copy
        [](QPainter& p) {
            page(p, 1.5, 1.5);
            page(p, 5.5, 3.5);
        },
        // Paste
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(QColor(180, 130, 70));
            p.drawRect(QRectF(2.5, 2.5, 9, 12));
            page(p, 6.5, 5.5);
        },
        // Find
        [](QPainter& p) {
            p.setPen(QPen(kInk, 1.5));
            p.setBrush(QColor(200, 230, 250));
            p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
            p.setPen(QPen(kInk, 2.5));
            p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
        },
        // Refresh current selection
        [](QPainter& p) {
            p.setPen(QPen(kGreen, 2));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
            p.setPen(kGreen);
            p.setBrush(kGreen);
            arrowHead(p, QPointF(9.5, 3), 1, 0);
        },
        // Stop refreshing
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kRed);
            p.drawPolygon(
                QPolygonF{{5, 1.5}, {11, 1.5}, {14.5, 5}, {14.5, 11}, {11, 14.5}, {5, 14.5}, {1.5, 11}, {1.5, 5}});
            p.setPen(QPen(Qt::white, 1.5));
            p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
        },
        // Rebuild group
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(QColor(150, 100, 50));
            p.drawRect(QRectF(1.5, 9.5, 4, 4));
            p.drawRect(QRectF(6.5, 9.5, 4, 4));
            p.drawRect(QRectF(4, 5.5, 4, 4));
            p.setPen(QPen(kBlue, 1.5));
            p.drawLine(QPointF(10, 2), QPointF(14, 6));
            p.drawLine(QPointF(12, 4), QPointF(9, 7));
        },
        // Join
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kGreen);
            p.drawPolygon(QPolygonF{{4.5, 2.5}, {13.5, 8}, {4.5, 13.5}});
        },
        // Observe
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kPaper);
            QPainterPath eye;
            eye.moveTo(1.5, 8);
            eye.quadTo(8, 1.5, 14.5, 8);
            eye.quadTo(8, 14.5, 1.5, 8);
            p.drawPath(eye);
            p.setBrush(kBlue);
            p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        },
        // Automatic refresh of the selection
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kPaper);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.setPen(QPen(kGreen, 1.5));
            p.drawLine(QPointF(8, 8), QPointF(8, 4));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
        },
        // Stop current operation
        [](QPainter& p) {
            p.setPen(QPen(kRed, 2.5));
            p.drawLine(QPointF(3, 3), QPointF(13, 13));
            p.drawLine(QPointF(13, 3), QPointF(3, 13));
        },
    };
}

std::vector<Glyph> tolvaneGlyphs()
{
    return {
        // Check for the agent
        [](QPainter& p) {
            p.setPen(QPen(kGreen, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
            p.drawEllipse(QRectF(4.5, 4.5, 7, 7));
            p.drawLine(QPointF(8, 8), QPointF(13, 3));
        },
        // Logon
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(kYellow);
            p.drawEllipse(QRectF(1.5, 4.5, 6, 6));
            p.drawRect(QRectF(7, 6.5, 7.5, 2));
            p.drawRect(QRectF(11.5, 8.5, 1.5, 3));
        },
        // Logoff
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(QColor(150, 100, 50));
            p.drawRect(QRectF(3.5, 1.5, 8, 13));
            p.setBrush(kYellow);
            p.drawEllipse(QRectF(8.5, 7.5, 2, 2));
        },
        // Manage server
        [](QPainter& p) {
            p.setPen(QPen(kInk, 2.5));
            p.drawLine(QPointF(3, 13), QPointF(10, 6));
            p.setPen(kInk);
            p.setBrush(QColor(170, 170, 170));
            p.drawEllipse(QRectF(8.5, 1.5, 6, 6));
        },
        // Kick the selected player
        [](QPainter& p) {
            p.setPen(kInk);
            p.setBrush(QColor(120, 80, 40));
            p.drawPolygon(QPolygonF{{4.5, 1.5}, {8.5, 1.5}, {8.5, 9.5}, {14.5, 11}, {14.5, 14.5}, {4.5, 14.5}});
        },
    };
}

bool drawStrip(const std::vector<Glyph>& glyphs, const char* path)
{
    QImage strip(kSize * static_cast<int>(glyphs.size()), kSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        p.save();
        p.translate(static_cast<double>(i) * kSize, 0);
        p.setClipRect(0, 0, kSize, kSize);
        glyphs[i](p);
        p.restore();
    }
    p.end();
    return strip.save(QString::fromLocal8Bit(path), "PNG");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_browser_toolbars PELLIX.png TOLVANE.png\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!drawStrip(pellixGlyphs(), argv[1]) || !drawStrip(tolvaneGlyphs(), argv[2])) {
        std::fprintf(stderr, "make_browser_toolbars: cannot write the strips\n");
        return 1;
    }
    return 0;
}
