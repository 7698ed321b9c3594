// Pictures of the launcher's windows and of the picture pack are read without loading an
// image plugin (BMP and PNG are the toolkit's own), and read the same as detection by
// contents would; other pictures still go through that detection.
#include "launcher/ui/launcher_look.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QtTest>

using namespace ost;

namespace {

// True when an image-format plugin has been loaded as code into this process.
bool ImagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/imageformats/") && line.contains(" r-xp "))
            return true;
    return false;
}

QImage Sample()
{
    QImage image(37, 21, QImage::Format_RGB32);
    image.fill(QColor(198, 156, 115));
    QPainter painter(&image);
    painter.fillRect(3, 4, 20, 9, QColor(90, 74, 57));
    painter.fillRect(30, 0, 7, 21, Qt::white);
    return image;
}

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 24-bit BMP file written out by hand (no image writer involved): bottom row first,
// each row padded to four bytes.
QByteArray HandMadeBmp(const QImage& image)
{
    const int rowBytes = (image.width() * 3 + 3) / 4 * 4;
    const int pixelBytes = rowBytes * image.height();
    QByteArray bytes;
    const auto put = [&bytes](quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.append(char(value >> (8 * i) & 0xFF));
    };
    bytes.append("BM");
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(image.width(), 4);
    put(image.height(), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(pixelBytes, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            bytes.append(char(qBlue(pixel))).append(char(qGreen(pixel))).append(char(qRed(pixel)));
        }
        bytes.append(QByteArray(rowBytes - image.width() * 3, '\0'));
    }
    return bytes;
}

}  // namespace

class LookPicturesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First: nothing in this process has read or written a picture yet.
    void bmpPngAndWindowPicturesLoadNoPlugin()
    {
        QVERIFY(!ImagePluginLoaded());
        const QImage sample = Sample();
        QCOMPARE(look::PictureFromBytes(HandMadeBmp(sample)).convertToFormat(QImage::Format_RGB32), sample);
        look::LoadWindowPictures();
        int pictures = 0;
        for (QDirIterator it(QStringLiteral(":/launcher")); it.hasNext();) {
            const QString name = it.next().section(QLatin1Char('/'), -1);
            if (!name.endsWith(QStringLiteral(".png")))
                continue;
            ++pictures;
            QVERIFY2(!look::WindowPicture(name).isNull(), qPrintable(name));
            QFile file(QStringLiteral(":/launcher/") + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(look::PictureFromBytes(file.readAll()), look::WindowImage(name));
        }
        QVERIFY(pictures > 0);
        QVERIFY(look::WindowPicture(QStringLiteral("no-such-picture.png")).isNull());
        QVERIFY(!ImagePluginLoaded());
    }

    // The same pictures as the toolkit's detection by contents gives.
    void sameAsDetection()
    {
        look::LoadWindowPictures();
        for (QDirIterator it(QStringLiteral(":/launcher")); it.hasNext();) {
            const QString path = it.next();
            if (!path.endsWith(QStringLiteral(".png")))
                continue;
            QCOMPARE(look::WindowImage(path.section(QLatin1Char('/'), -1)), QImage(path));
        }
        for (const char* format : {"BMP", "PNG"}) {
            const QByteArray bytes = Encoded(Sample(), format);
            QCOMPARE(look::PictureFromBytes(bytes), QImage::fromData(bytes));
        }
    }

    // Other formats are recognised from their contents; bytes that only begin like a
    // BMP or PNG, or no picture at all, give a null picture.
    void otherBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::newRow("ppm") << Encoded(Sample(), "PPM") << true;
        QTest::newRow("xpm") << Encoded(Sample(), "XPM") << true;
        QTest::newRow("cut bmp") << Encoded(Sample(), "BMP").left(30) << false;
        QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8) << false;
        QTest::newRow("text") << QByteArray("not a picture") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void otherBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const QImage read = look::PictureFromBytes(bytes);
        QCOMPARE(!read.isNull(), readable);
        if (readable)
            QCOMPARE(read.convertToFormat(QImage::Format_RGB32), Sample());
    }
};

QTEST_MAIN(LookPicturesTest)
#include "look_pictures_test.moc"
