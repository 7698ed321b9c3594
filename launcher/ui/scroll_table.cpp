/*
 * Draws a fixed-size list control: a caption band on top, rowsShown_ numbered data bands, and a
 * caption band at the bottom. The entries come from splitting dataString_ on delimiter_. The view
 * is held by firstRow_ (the 1-based entry shown in data band 1) and markerBand_ (the data band
 * carrying the marker). updateMarkedRow derives markedRow_ = firstRow_ + markerBand_ - 1 and emits
 * Change when it moves, unless quiet_ is nonzero. Keys and clicks on the caption bands go through
 * NavigateKey; the paging and jump helpers raise quiet_ around their inner showPage calls so that
 * a move emits Change only once, after its last step.
 */
#include "launcher/ui/scroll_table.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ost {

namespace {

const QColor kLightEdge(224, 224, 224);
const QColor kDarkEdge(64, 64, 64);

// The built-in marker: a small arrow pointing at the marked row.
QPixmap BuiltInMarker()
{
    // A 14 x 14 transparent picture holding a triangle whose tip is at (13, 7), the vertical
    // middle, so it points right at the row text.
    QPixmap picture(14, 14);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 2);
    arrow.lineTo(13, 7);
    arrow.lineTo(1, 12);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(128, 0, 0));
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawPath(arrow);
    return picture;
}

// Fills the band, then draws its top and left edges light and its bottom and right edges dark,
// giving every band a raised look.
void DrawBand(QPainter& p, const QRect& band, const QColor& fill)
{
    p.fillRect(band, fill);
    p.setPen(kLightEdge);
    p.drawLine(band.topLeft(), band.topRight());
    p.drawLine(band.topLeft(), band.bottomLeft());
    p.setPen(kDarkEdge);
    p.drawLine(band.bottomLeft(), band.bottomRight());
    p.drawLine(band.topRight(), band.bottomRight());
}

}  // namespace

// marker_ starts as the built-in arrow, so painting always has a marker size to lay out text by.
ScrollTable::ScrollTable(QWidget* parent) : QWidget(parent), marker_(BuiltInMarker())
{
    caption_ = QStringLiteral("ScrollTable");
    setFocusPolicy(Qt::StrongFocus);
    // setDataString runs showPage, so firstRow_ and markedRow_ are set before relayout fixes the
    // size; the five default entries exactly fill the five default bands.
    setDataString(QStringLiteral("Red,Green,Blue,Yellow,White"));
    relayout();
}

void ScrollTable::setCaption(const QString& caption)
{
    caption_ = caption;
    update();
}

void ScrollTable::setCaptionBottom(const QString& caption)
{
    captionBottom_ = caption;
    update();
}

void ScrollTable::setCaptionBackColor(const QColor& color)
{
    captionBack_ = color;
    update();
}

void ScrollTable::setCaptionForeColor(const QColor& color)
{
    captionFore_ = color;
    update();
}

void ScrollTable::setRowsBackColor(const QColor& color)
{
    rowsBack_ = color;
    update();
}

void ScrollTable::setRowsForeColor(const QColor& color)
{
    rowsFore_ = color;
    update();
}

void ScrollTable::setDelimiter(const QString& delimiter)
{
    delimiter_ = delimiter;
    // Re-splits the current data with the new delimiter; like any data change, this returns to the
    // first page with the marker on band 1.
    setDataString(dataString_);
}

void ScrollTable::setDataString(const QString& data)
{
    dataString_ = data;
    // An empty string gives no entries, whereas QString::split would give one empty entry; an
    // empty delimiter keeps the whole string as a single entry.
    if (data.isEmpty())
        entries_.clear();
    else if (delimiter_.isEmpty())
        entries_ = QStringList{data};
    else
        entries_ = data.split(delimiter_);
    // Reset before showPage so that updateMarkedRow marks entry 1, or 0 when there are no entries.
    markerBand_ = 1;
    showPage(1);
}

void ScrollTable::setMarkerPic(const QPixmap& picture)
{
    customMarker_ = !picture.isNull();
    marker_ = customMarker_ ? picture : BuiltInMarker();
    update();
}

void ScrollTable::setRowsShown(int rows)
{
    // The marker band is pulled into the new range, and showPage re-clamps the page start.
    // Example: with 10 entries, 3 bands and firstRow_ 8, growing to 5 bands clamps firstRow_ to 6.
    rowsShown_ = std::clamp(rows, 3, 25);
    markerBand_ = std::min(markerBand_, rowsShown_);
    relayout();
    showPage(firstRow_);
}

void ScrollTable::setRowsPixelHeight(int pixels)
{
    // relayout refits the fixed size, whose height is (rowsShown_ + 2) * rowHeight_.
    rowHeight_ = std::clamp(pixels, 15, 300);
    relayout();
}

void ScrollTable::setRowsPixelWidth(int pixels)
{
    rowWidth_ = std::clamp(pixels, 50, 9999);
    relayout();
}

void ScrollTable::setPadding(int x, int y, int cy)
{
    padX_ = std::clamp(x, 0, 99);
    padY_ = std::clamp(y, 0, 99);
    padCY_ = std::clamp(cy, 0, 99);
    // Padding only moves what is painted, so a repaint is enough and the size stays.
    update();
}

void ScrollTable::LoadArrow1(const QPixmap& picture)
{
    arrowUp_ = picture;
    update();
}

void ScrollTable::LoadArrow2(const QPixmap& picture)
{
    arrowDown_ = picture;
    update();
}

QString ScrollTable::List(int) const { return MarkedData(); }

QString ScrollTable::MarkedData() const
{
    // markedRow_ is 1-based, and 0 when there are no entries, which gives empty text.
    if (markedRow_ < 1 || markedRow_ > DataRows())
        return {};
    return entries_.at(markedRow_ - 1);
}

QString ScrollTable::BandText(int band) const
{
    // Example: firstRow_ 4 and band 2 give entry 5, shown as "005. " followed by entries_[4].
    // Bands past the last entry show nothing.
    const int entry = firstRow_ + band - 1;
    if (band < 1 || band > rowsShown_ || entry < 1 || entry > DataRows())
        return {};
    return QStringLiteral("%1. ").arg(entry, 3, 10, QLatin1Char('0')) + entries_.at(entry - 1);
}

// The two extra row heights are the top and bottom caption bands.
QSize ScrollTable::sizeHint() const { return {rowWidth_, (rowsShown_ + 2) * rowHeight_}; }

void ScrollTable::relayout()
{
    // The fixed size keeps the widget exactly at the geometry paintEvent assumes.
    setFixedSize(sizeHint());
    update();
}

void ScrollTable::showPage(int start)
{
    const int n = DataRows();
    // When every entry fits, the page starts at 1. Otherwise the last start is n - rowsShown_ + 1,
    // so the last page is always full. Example: 12 entries and 5 bands allow starts 1 to 8.
    if (n < rowsShown_)
        firstRow_ = 1;
    else
        firstRow_ = std::clamp(start, 1, n - rowsShown_ + 1);
    updateMarkedRow();
    update();
}

void ScrollTable::updateMarkedRow()
{
    const int before = markedRow_;
    // Change is emitted only when the row actually moves and no caller has raised quiet_.
    markedRow_ = DataRows() == 0 ? 0 : firstRow_ + markerBand_ - 1;
    if (markedRow_ != before && quiet_ == 0)
        Q_EMIT Change();
}

void ScrollTable::SetMarkedRow(int row, int band)
{
    const int n = DataRows();
    if (n == 0)
        return;
    // row - band + 1 asks for the row in the given band. Example: 20 entries, 5 bands, row 19 in
    // band 1 asks for start 19, which showPage clamps to 16; markerBand_ then becomes 19 - 16 + 1
    // = 4.
    row = std::clamp(row, 1, n);
    band = band == -1 ? 1 : std::clamp(band, 1, rowsShown_);
    ++quiet_;
    showPage(row - band + 1);
    --quiet_;
    // The page may not reach so far (near either end): the marker follows the row.
    markerBand_ = row - firstRow_ + 1;
    updateMarkedRow();
    update();
}

void ScrollTable::pageUp()
{
    if (markedRow_ <= 1)
        return;
    // On the first page the marker just goes to band 1.
    if (firstRow_ == 1) {
        markerBand_ = 1;
        updateMarkedRow();
    } else if (firstRow_ - rowsShown_ < 1) {
        const int target = std::max(1, markedRow_ - rowsShown_);
        ++quiet_;
        showPage(1);
        --quiet_;
        markerBand_ = target - firstRow_ + 1;
        updateMarkedRow();
    } else {
        // For a full page step the marker keeps its band, so the marked row moves up by
        // rowsShown_.
        showPage(firstRow_ - rowsShown_);
    }
    update();
}

void ScrollTable::pageDown()
{
    const int n = DataRows();
    if (markedRow_ >= n)
        return;
    // When a full step would run past the end, the view shows the last page and marks rowsShown_
    // rows later, capped at n. Example: n 12, 5 bands, firstRow_ 5, entry 6 marked gives target
    // 11, page start 8, band 4.
    if (lastRow() + rowsShown_ > n) {
        const int target = std::min(n, markedRow_ + rowsShown_);
        ++quiet_;
        showPage(n - rowsShown_ + 1);
        --quiet_;
        markerBand_ = target - firstRow_ + 1;
        updateMarkedRow();
    } else {
        showPage(firstRow_ + rowsShown_);
    }
    update();
}

void ScrollTable::NavigateKey(int key)
{
    const int n = DataRows();
    if (n == 0)
        return;
    switch (key) {
    case Qt::Key_Up:
        if (markedRow_ > 1) {
            // On the top band, Up scrolls the page one row and the marker keeps band 1. Since
            // markedRow_ > 1 here, firstRow_ - 1 is at least 1.
            if (markerBand_ == 1)
                showPage(firstRow_ - 1);
            else {
                --markerBand_;
                updateMarkedRow();
            }
        }
        break;
    case Qt::Key_Down:
        if (markedRow_ < n) {
            // Likewise, Down scrolls one row when the marker is on the bottom band.
            if (markerBand_ == rowsShown_)
                showPage(firstRow_ + 1);
            else {
                ++markerBand_;
                updateMarkedRow();
            }
        }
        break;
    case Qt::Key_PageUp:
        pageUp();
        break;
    case Qt::Key_PageDown:
        pageDown();
        break;
    case Qt::Key_Home:
        SetMarkedRow(1, 1);
        break;
    case Qt::Key_End:
        // End asks for the last entry in the bottom band; showPage clamps this to the full last
        // page.
        SetMarkedRow(n, rowsShown_);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter only signals; the marked row stays.
        Q_EMIT Selected();
        break;
    default:
        break;
    }
    update();
}

void ScrollTable::keyPressEvent(QKeyEvent* event)
{
    // Only the navigation keys are consumed; every other key goes to QWidget so parents still
    // receive it.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NavigateKey(event->key());
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ScrollTable::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int y = event->position().toPoint().y();
    // A click in the top caption band pages up and one in the bottom band pages down; clicks on
    // data bands only take the focus.
    if (y < rowHeight_)
        NavigateKey(Qt::Key_PageUp);
    else if (y >= (rowsShown_ + 1) * rowHeight_)
        NavigateKey(Qt::Key_PageDown);
}

void ScrollTable::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // A repaint shows or hides the dotted focus frame drawn at the end of paintEvent.
    update();
}

void ScrollTable::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ScrollTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    const QFontMetrics metrics(font());
    // Band 0 and band bands - 1 are the caption bands; bands 1 to rowsShown_ hold data.
    const int bands = rowsShown_ + 2;

    for (int band = 0; band < bands; ++band) {
        const QRect area(0, band * rowHeight_, rowWidth_, rowHeight_);
        const bool captionBand = band == 0 || band == bands - 1;
        DrawBand(p, area, captionBand ? captionBack_ : rowsBack_);
        if (captionBand) {
            const QPixmap& arrow = band == 0 ? arrowUp_ : arrowDown_;
            // The arrow sits padX_ from the right edge, and the caption text stops padX_ before
            // it, eliding rather than overlapping.
            int right = area.right() - padX_;
            if (!arrow.isNull()) {
                const QRect at(right - arrow.width(), area.top() + (area.height() - arrow.height()) / 2, arrow.width(),
                               arrow.height());
                p.drawPixmap(at, arrow);
                right = at.left() - padX_;
            }
            // Caption bands pad vertically by padCY_; data bands use padY_.
            const QRect text(area.left() + padX_, area.top() + padCY_, right - area.left() - padX_,
                             area.height() - 2 * padCY_);
            p.setPen(captionFore_);
            p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       metrics.elidedText(band == 0 ? caption_ : captionBottom_, Qt::ElideRight, text.width()));
            continue;
        }
        // The loop index is the data band number because band 0 is the top caption.
        const int dataBand = band;  // 1 .. RowsShown
        int left = area.left() + padX_;
        // The marker is drawn only when something is marked, that is, when there are entries.
        if (markedRow_ > 0 && dataBand == markerBand_) {
            const QRect at(left, area.top() + (area.height() - marker_.height()) / 2, marker_.width(),
                           marker_.height());
            p.drawPixmap(at, marker_);
        }
        // The text starts after a marker's width on every band, marked or not, so the numbers line
        // up.
        left += marker_.width() + padX_;
        const QRect text(left, area.top() + padY_, area.right() - padX_ - left, area.height() - 2 * padY_);
        p.setPen(rowsFore_);
        p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   metrics.elidedText(BandText(dataBand), Qt::ElideRight, text.width()));
    }
    if (hasFocus()) {
        p.setPen(QPen(rowsFore_, 1, Qt::DotLine));
        // The focus frame is inset one pixel inside the widget.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

}  // namespace ost
