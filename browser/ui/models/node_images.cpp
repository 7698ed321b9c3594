/*
 * Draws the 16 by 16 pictures for the root, groups, servers and players, and caches each one so it
 * is painted only once. Root and group icons are function-local statics, built on their first
 * call. Server icons and player swatches live in hashes keyed by their inputs, so equal inputs
 * return the same QIcon and its cacheKey stays stable for change checks. serverImageState reduces
 * a server's flags to one of four states, which the server drawing shows as the lamp colour.
 */
#include "browser/ui/models/node_images.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include "browser/model/cq_server.h"

namespace pellix::ui {

namespace {

constexpr int kSize = 16;

// Every image starts fully transparent, so only the drawn shapes cover the row background.
QPixmap blank()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// One colour per game, so a list of mixed servers reads at a glance.
QColor gameColour(int kind)
{
    switch (kind) {
    case kQuake:
        return QColor(150, 95, 40);
    case kQuakeWorld:
        return QColor(40, 110, 170);
    case kHexen2:
        return QColor(120, 60, 150);
    case kQuake2:
        return QColor(70, 130, 60);
    default:
        return QColor(110, 110, 110);
    }
}

QPixmap drawServer(int kind, ServerImageState state)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A server that gave no answer is drawn grey whatever its game, so only its red lamp sets it
    // apart.
    const QColor base = state == ServerImageState::NoResponse ? QColor(150, 150, 150) : gameColour(kind);
    // A small computer case: the game's colour, with a lamp that tells the refresh state.
    p.setPen(base.darker(160));
    p.setBrush(base);
    p.drawRoundedRect(QRectF(2.5, 1.5, 11, 13), 2, 2);
    p.setPen(base.lighter(160));
    p.drawLine(QPointF(4.5, 4.5), QPointF(11.5, 4.5));
    p.drawLine(QPointF(4.5, 6.5), QPointF(11.5, 6.5));
    QColor lamp;
    switch (state) {
    case ServerImageState::Unqueried:
        lamp = QColor(200, 200, 200);
        break;
    case ServerImageState::Refreshing:
        lamp = QColor(250, 200, 0);
        break;
    case ServerImageState::Answered:
        lamp = QColor(40, 220, 40);
        break;
    case ServerImageState::NoResponse:
        lamp = QColor(220, 30, 30);
        break;
    }
    p.setPen(Qt::black);
    p.setBrush(lamp);
    p.drawEllipse(QRectF(9, 9.5, 4, 4));
    return pixmap;
}

QPixmap drawGroup(GroupState state)
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A folder; a refreshing group gets a yellow mark, a rebuilding one a blue one.
    p.setPen(QColor(150, 110, 20));
    p.setBrush(QColor(240, 200, 80));
    QPolygonF tab{{1.5, 3.5}, {6.5, 3.5}, {8, 5}, {14.5, 5}, {14.5, 13.5}, {1.5, 13.5}};
    p.drawPolygon(tab);
    // An idle group is the plain folder; the other two states add a filled circle at the lower
    // right, yellow for refreshing and blue otherwise.
    if (state != GroupState::Idle) {
        p.setPen(Qt::black);
        p.setBrush(state == GroupState::Refreshing ? QColor(250, 230, 0) : QColor(40, 120, 240));
        p.drawEllipse(QRectF(9, 8.5, 6, 6));
    }
    return pixmap;
}

QPixmap drawRoot()
{
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A globe: every server of every group.
    p.setPen(QColor(20, 70, 140));
    p.setBrush(QColor(90, 160, 230));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 1.5, 6, 13));
    p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    return pixmap;
}

}  // namespace

ServerImageState serverImageState(const CQServer& server)
{
    // Order matters: a pending refresh wins over an earlier answer, and an answered server is
    // never shown as silent, even if queried is also set.
    if (server.refreshPending)
        return ServerImageState::Refreshing;
    if (server.responded)
        return ServerImageState::Answered;
    return server.queried ? ServerImageState::NoResponse : ServerImageState::Unqueried;
}

QIcon rootImage()
{
    static const QIcon icon(drawRoot());
    return icon;
}

QIcon groupImage(GroupState state)
{
    static const QIcon idle(drawGroup(GroupState::Idle));
    static const QIcon refreshing(drawGroup(GroupState::Refreshing));
    static const QIcon rebuilding(drawGroup(GroupState::Rebuilding));
    switch (state) {
    case GroupState::Refreshing:
        return refreshing;
    case GroupState::Rebuilding:
        return rebuilding;
    default:
        return idle;
    }
}

QIcon serverImage(int kind, ServerImageState state)
{
    static QHash<int, QIcon> cache;
    // Unknown kinds share one slot at kGameKindCount, and four slots per kind suffice because the
    // state values run 0..3. For example, a known kind 2 that is refreshing gets key 2*4+1 = 9.
    const int key = (isKnownKind(kind) ? kind : kGameKindCount) * 4 + static_cast<int>(state);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QIcon(drawServer(kind, state)));
    return *it;
}

QColor quakeColour(int colour)
{
    // The brightest useful shade of each of the palette's colour rows.
    static const QColor rows[14] = {{235, 235, 235}, {143, 111, 35},  {171, 171, 255}, {107, 107, 15},  {127, 0, 0},
                                    {175, 103, 35},  {255, 243, 27},  {227, 179, 151}, {171, 139, 163}, {187, 115, 151},
                                    {219, 195, 187}, {111, 131, 123}, {255, 243, 27},  {0, 0, 255}};
    // In C++ the % of a negative number stays negative, so -1 gives -1 and the correction makes it
    // 13; 15 gives 1.
    colour %= 14;
    if (colour < 0)
        colour += 14;
    return rows[colour];
}

QIcon playerSwatch(int topColor, int bottomColor)
{
    static QHash<int, QIcon> cache;
    // Wraps the same way as quakeColour, so the key matches the colours drawn. With 16 slots per
    // top colour, top 3 and bottom 5 give key 53.
    const int top = ((topColor % 14) + 14) % 14;
    const int bottom = ((bottomColor % 14) + 14) % 14;
    const int key = top * 16 + bottom;
    auto it = cache.find(key);
    if (it == cache.end()) {
        QPixmap pixmap = blank();
        QPainter p(&pixmap);
        p.setPen(Qt::black);
        p.setBrush(quakeColour(top));
        p.drawRect(1, 1, 13, 6);
        p.setBrush(quakeColour(bottom));
        p.drawRect(1, 8, 13, 6);
        // Ends painting before the pixmap is handed to QIcon; otherwise the painter would stay
        // active until the end of the block.
        p.end();
        it = cache.insert(key, QIcon(pixmap));
    }
    return *it;
}

}  // namespace pellix::ui
