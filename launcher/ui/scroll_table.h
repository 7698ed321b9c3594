#pragma once
// ScrollTable: the launcher's own list control. A caption band, RowsShown numbered data
// bands ("007. name") with a marker beside the marked row, and a bottom band; the keys
// Up, Down, Page Up, Page Down, Home, End and Enter move through the entries, and a
// click on the top or bottom band pages up or down.
#include <QColor>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace ost {

class ScrollTable : public QWidget {
    Q_OBJECT
public:
    explicit ScrollTable(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString captionBottom() const { return captionBottom_; }
    void setCaptionBottom(const QString& caption);
    QColor captionBackColor() const { return captionBack_; }
    void setCaptionBackColor(const QColor& color);
    QColor captionForeColor() const { return captionFore_; }
    void setCaptionForeColor(const QColor& color);
    QColor rowsBackColor() const { return rowsBack_; }
    void setRowsBackColor(const QColor& color);
    QColor rowsForeColor() const { return rowsFore_; }
    void setRowsForeColor(const QColor& color);
    QString delimiter() const { return delimiter_; }
    void setDelimiter(const QString& delimiter);
    QString dataString() const { return dataString_; }
    // Rebuilds the entries, shows the first page and puts the marker on band 1.
    void setDataString(const QString& data);
    // A null picture restores the built-in marker.
    void setMarkerPic(const QPixmap& picture);
    QPixmap markerPic() const { return marker_; }

    int rowsShown() const { return rowsShown_; }
    void setRowsShown(int rows);  // clamped to 3 .. 25
    int rowsPixelHeight() const { return rowHeight_; }
    void setRowsPixelHeight(int pixels);  // clamped to 15 .. 300
    int rowsPixelWidth() const { return rowWidth_; }
    void setRowsPixelWidth(int pixels);  // clamped to 50 .. 9999
    int paddingPixelsX() const { return padX_; }
    int paddingPixelsY() const { return padY_; }
    int paddingPixelsCY() const { return padCY_; }
    void setPadding(int x, int y, int cy);  // each clamped to 0 .. 99

    // The up and down arrow pictures of the caption bands; a null picture shows none.
    void LoadArrow1(const QPixmap& picture);
    void LoadArrow2(const QPixmap& picture);

    // Marked row - 1: -1 when nothing is marked.
    int ListIndex() const { return markedRow_ - 1; }
    // The marked entry's text, whatever the index.
    QString List(int index) const;
    QString MarkedData() const;
    int MarkedRow() const { return markedRow_; }
    int MarkerPos() const { return markerBand_; }
    int DataRows() const { return static_cast<int>(entries_.size()); }
    int FirstRow() const { return firstRow_; }
    // The text data band band (1 .. RowsShown) shows: "007. name", or empty.
    QString BandText(int band) const;

    // Shows entry row in band (band 1 for -1; clamped to 1 .. RowsShown) and marks it.
    void SetMarkedRow(int row, int band);
    // Up, Down, Page Up, Page Down, Home, End and Enter; other keys do nothing.
    void NavigateKey(int key);

    QSize sizeHint() const override;

Q_SIGNALS:
    void Change();
    void Selected();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int lastRow() const { return firstRow_ + rowsShown_ - 1; }
    // Shows the page from start (limited to the pages there are) and recomputes the
    // marked row.
    void showPage(int start);
    void updateMarkedRow();
    void pageUp();
    void pageDown();
    void relayout();

    QString caption_;
    QString captionBottom_ = QStringLiteral("Bottom Caption");
    QColor captionBack_{255, 51, 158};
    QColor captionFore_{255, 255, 255};
    QColor rowsBack_{255, 140, 201};
    QColor rowsFore_{0, 0, 0};
    QString delimiter_ = QStringLiteral(",");
    QString dataString_;
    QStringList entries_;
    QPixmap marker_;
    QPixmap arrowUp_;
    QPixmap arrowDown_;
    bool customMarker_ = false;
    int rowsShown_ = 5;
    int rowHeight_ = 25;
    int rowWidth_ = 150;
    int padX_ = 6;
    int padY_ = 3;
    int padCY_ = 3;
    int firstRow_ = 1;
    int markerBand_ = 1;
    int markedRow_ = 0;
    int quiet_ = 0;
};

}  // namespace ost
