#include "launcher/ui/launcher_look.h"

#include "launcher/core/colours.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPalette>

#include <atomic>
#include <utility>
#include <vector>

// The window pictures live in a static library: naming the resource here links it in.
static void InitWindowPictures() { Q_INIT_RESOURCE(window_pictures); }

namespace ost::look {

void SetUpApplication()
{
    QApplication::setApplicationName(QStringLiteral("Varnel Launcher"));
    QApplication::setApplicationDisplayName(QStringLiteral("Varnel Launcher"));
    QApplication::setWindowIcon(QIcon(WindowPicture(QStringLiteral("icon.png"))));
}

void LoadWindowPictures()
{
    static const bool loaded = [] {
        InitWindowPictures();
        return true;
    }();
    (void)loaded;
}

namespace {

// Reads device as a picture of the given format only: without the reader's detection by
// contents, which would load and ask every image plugin first.
QImage ReadAs(QIODevice* device, const QByteArray& format)
{
    QImageReader reader(device, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QByteArray FormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    return {};
}

}  // namespace

QImage PictureFromBytes(const QByteArray& bytes)
{
    if (const QByteArray format = FormatOf(bytes); !format.isEmpty()) {
        QByteArray copy = bytes;  // shared, not copied
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        if (QImage image = ReadAs(&buffer, format); !image.isNull())
            return image;
    }
    return QImage::fromData(bytes);
}

namespace {

QImage DecodeWindowImage(const QString& name)
{
    LoadWindowPictures();
    QFile file(QStringLiteral(":/launcher/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ReadAs(&file, QByteArrayLiteral("png"));
}

// The pictures decoded ahead: written once by the thread that prepares them, then
// published; readers look only after the flag says the table is complete.
struct PreparedImages {
    std::atomic<bool> begun{false}, ready{false};
    std::vector<std::pair<QString, QImage>> images;
};
PreparedImages& Prepared()
{
    static PreparedImages prepared;
    return prepared;
}

}  // namespace

void PrepareWindowImages(std::initializer_list<const char*> names)
{
    PreparedImages& prepared = Prepared();
    if (prepared.begun.exchange(true))
        return;
    for (const char* name : names) {
        const QString file = QString::fromLatin1(name);
        prepared.images.emplace_back(file, DecodeWindowImage(file));
    }
    prepared.ready.store(true, std::memory_order_release);
}

QImage WindowImage(const QString& name)
{
    const PreparedImages& prepared = Prepared();
    if (prepared.ready.load(std::memory_order_acquire))
        for (const auto& [file, image] : prepared.images)
            if (file == name)
                return image;
    return DecodeWindowImage(name);
}

QPixmap WindowPicture(const QString& name) { return QPixmap::fromImage(WindowImage(name)); }

namespace {

const ColourScheme& Scheme()
{
    const ColourScheme& current = CurrentColourScheme();
    // Before start-up has set the scheme (a box very early, a test) the launcher's own
    // colours stand in, rather than black on black.
    if (current.titleText == 0 && current.titleBack == 0 && current.bodyText == 0 && current.bodyBack == 0)
        return kLauncherColours;
    return current;
}

QColor FromRgb(std::uint32_t rgb) { return QColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)); }

}  // namespace

QColor TitleText() { return FromRgb(Scheme().titleText); }
QColor TitleBack() { return FromRgb(Scheme().titleBack); }
QColor BodyText() { return FromRgb(Scheme().bodyText); }
QColor BodyBack() { return FromRgb(Scheme().bodyBack); }
QColor WarningText() { return FromRgb(Scheme().warningText); }
QColor WarningBack() { return FromRgb(Scheme().warningBack); }

QRect TwipRect(int x, int y, int width, int height)
{
    return {TwipsToPixels(x), TwipsToPixels(y), TwipsToPixels(width), TwipsToPixels(height)};
}

QFont BodyFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(false);  // stated, so that a bold window font does not carry over
    return font;
}

QFont TitleFont()
{
    QFont font = BodyFont();
    font.setBold(true);
    return font;
}

QFont WaitFont()
{
    QFont font = TitleFont();
    font.setPointSizeF(13.5);
    return font;
}

void PaintLabel(QLabel* label, const QColor& text, const QColor& back)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, back);
    label->setPalette(pal);
    label->setAutoFillBackground(true);
}

}  // namespace ost::look
