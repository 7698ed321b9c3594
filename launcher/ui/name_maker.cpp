#include "launcher/ui/name_maker.h"

#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/text.h"
#include "launcher/ui/box_text.h"
#include "launcher/ui/flat_button.h"
#include "launcher/ui/launcher_look.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace ost {

namespace {

const QColor kBack(16, 16, 16);
constexpr int kSpacing = 1;  // 15 twips between cells

const QImage& GlyphSheet()
{
    static const QImage sheet = [] {
        look::LoadWindowPictures();
        return look::WindowImage(QStringLiteral("glyphs.png")).convertToFormat(QImage::Format_RGB888);
    }();
    return sheet;
}

QString NameToText(const std::string& bytes)
{
    QString text;
    for (const char c : bytes)
        text += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return text;
}

std::string TextToName(const QString& text)
{
    std::string bytes;
    for (const QChar c : text)
        bytes += static_cast<char>(c.unicode() <= 0xFF ? c.unicode() : '?');
    return bytes;
}

// One glyph cell: shows a glyph; a click on a grid cell types it.
class GlyphCell : public QWidget {
public:
    GlyphCell(int code, QWidget* parent, std::function<void()> onClick = {})
        : QWidget(parent), code_(code), onClick_(std::move(onClick))
    {
        setFixedSize(kGlyphSize, kGlyphSize);
        if (onClick_)
            setCursor(Qt::PointingHandCursor);
    }
    void setCode(int code)
    {
        code_ = code;
        update();
    }
    int code() const { return code_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, GlyphImage(code_));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_();
    }

private:
    int code_;
    std::function<void()> onClick_;
};

}  // namespace

QImage GlyphImage(int code)
{
    code &= 0xFF;
    return GlyphSheet().copy((code % 16) * kGlyphSize, (code / 16) * kGlyphSize, kGlyphSize, kGlyphSize);
}

bool IsNameCharacter(unsigned char code) { return code != 0 && code != '"' && code != '\r' && code != '\n'; }

QImage NameMakerImageMake(const std::string& name)
{
    const std::string clean = RemoveNulls(TrimSpaces(name));
    if (clean.empty())
        return {};
    QImage picture(static_cast<int>(clean.size()) * kGlyphSize, kGlyphSize, QImage::Format_RGB888);
    QPainter p(&picture);
    int x = 0;
    for (const char c : clean) {
        p.drawImage(x, 0, GlyphImage(static_cast<unsigned char>(c)));
        x += kGlyphSize;
    }
    return picture;
}

frmNameMaker::frmNameMaker(int maxLength, const std::string& defaultText, QWidget* owner)
    : BorderlessDialog(owner), maxLength_(std::max(1, maxLength)), result_(TrimSpaces(CleanPlayerName(defaultText)))
{
    setObjectName(QStringLiteral("frmNameMaker"));
    setFrameColor(QColor(90, 74, 57));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBack);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    const int cell = kGlyphSize + kSpacing;
    const int gridWidth = 16 * cell - kSpacing;
    const int margin = 12;
    const int width = gridWidth + 2 * margin;

    auto* title = new QLabel(QStringLiteral("Quake Name Maker"), this);
    title->setObjectName(QStringLiteral("lblMyTitle"));
    QFont titleFont = look::BodyFont();
    titleFont.setPointSize(14);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setGeometry(margin, 8, width - 2 * margin - 30, 28);
    auto* drag = new QLabel(this);
    drag->setObjectName(QStringLiteral("lblDragArea"));
    drag->setGeometry(0, 0, width - 36, 40);
    auto* close = new FlatButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("btnCBClose"));
    close->setColors(look::TitleText(), look::TitleBack());
    close->setGeometry(width - margin - 25, 10, 25, 25);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* label = new QLabel(QStringLiteral("Name:"), this);
    label->setObjectName(QStringLiteral("Labe0"));
    label->setFont(look::TitleFont());
    label->setGeometry(margin, 48, 50, 24);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("QuakeName"));
    name_->setEnabled(false);  // until the window is built
    name_->setMaxLength(maxLength_);
    // Typed and pasted text keeps to the single-byte codes a name may hold.
    name_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{01}-\\x{09}\\x{0B}\\x{0C}\\x{0E}-\\x{21}\\x{23}-\\x{FF}]*")), name_));
    name_->setGeometry(margin + 56, 48, gridWidth - 56, 24);

    const int previewTop = 80;
    for (int p = 1; p <= maxLength_; ++p) {
        auto* preview = new GlyphCell(' ', this);
        preview->setObjectName(QStringLiteral("QuakeNameChar%1").arg(p));
        preview->move(margin + (p - 1) * cell, previewTop);
        preview_.push_back(preview);
    }

    const int gridTop = previewTop + kGlyphSize + 12;
    auto* gridBack = new QWidget(this);
    gridBack->setGeometry(margin - 1, gridTop - 1, gridWidth + 2, gridWidth + 2);
    gridBack->setAutoFillBackground(true);
    QPalette gridPal = gridBack->palette();
    gridPal.setColor(QPalette::Window, QColor(64, 64, 64));
    gridBack->setPalette(gridPal);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const int k = 16 * i + j + 1;
            auto* glyph = new GlyphCell(k - 1, this, [this, k] { clickGlyph(k); });
            glyph->setObjectName(QStringLiteral("XQuakeChar%1").arg(k));
            glyph->move(margin + j * cell, gridTop + i * cell);
        }

    const int buttonsTop = gridTop + gridWidth + 12;
    auto* accept = new FlatButton(QStringLiteral("Accept Changes"), this);
    accept->setObjectName(QStringLiteral("BtnAccept"));
    accept->setColors(look::TitleText(), look::TitleBack());
    accept->setGeometry(margin, buttonsTop, gridWidth / 2 - 6, 25);
    connect(accept, &QPushButton::clicked, this, &frmNameMaker::accept);
    auto* cancel = new FlatButton(QStringLiteral("Cancel Changes"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setColors(look::TitleText(), look::TitleBack());
    cancel->setGeometry(margin + gridWidth / 2 + 6, buttonsTop, gridWidth - gridWidth / 2 - 6, 25);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setFixedSize(width, buttonsTop + 25 + margin);

    PrepareBorderlessWindow(*this, {ToDisplayText(std::string(kDisplayName)), drag, close, cancel, {}});
    connect(name_, &QLineEdit::textChanged, this, &frmNameMaker::updatePreview);
    name_->setEnabled(true);
    name_->setText(NameToText(CleanPlayerName(defaultText).substr(0, static_cast<std::size_t>(maxLength_))));
    name_->end(false);
    name_->setFocus();
    updatePreview();
}

void frmNameMaker::clickGlyph(int cell)
{
    const int code = cell - 1;
    if (code < 0 || code > 255 || !IsNameCharacter(static_cast<unsigned char>(code)))
        return;
    if (!name_->hasSelectedText() && name_->text().size() >= maxLength_)
        return;
    name_->insert(QString(QChar(static_cast<char16_t>(code))));
    name_->setFocus();
}

void frmNameMaker::updatePreview()
{
    const QString text = name_->text();
    for (int p = 0; p < static_cast<int>(preview_.size()); ++p) {
        const int code = p < text.size() && text.at(p).unicode() <= 0xFF ? text.at(p).unicode() : ' ';
        static_cast<GlyphCell*>(preview_[static_cast<std::size_t>(p)])->setCode(code);
    }
}

void frmNameMaker::setVisible(bool visible)
{
    BorderlessDialog::setVisible(visible);
    // Showing a dialog focuses its first control as Tab would, which selects a text box's
    // whole text. The caret goes to the end instead, nothing selected: a click on a glyph
    // adds to the name.
    if (visible) {
        name_->deselect();
        name_->end(false);
    }
}

void frmNameMaker::accept()
{
    result_ = TextToName(name_->text());
    BorderlessDialog::accept();
}

std::string QuakeNameMakerForm(QWidget* owner, int maxLength, const std::string& defaultText)
{
    frmNameMaker window(maxLength, defaultText, owner);
    window.exec();
    return window.result();
}

}  // namespace ost
