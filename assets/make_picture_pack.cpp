// Draws the launcher's pictures and writes them as the picture pack ostdata.bin
// (path given as the only argument). Runs without a display.
#include "assets/picture_pack.h"
#include "assets/pictures.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ost_make_picture_pack OUTPUT\n");
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int n = 0; n < ost::kPictureCount; ++n) {
        const QImage img = ost::drawPackPicture(n).convertToFormat(QImage::Format_RGB888);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        // BMP: what the pack's readers are sure to load, whatever the file is called.
        if (img.isNull() || !img.save(&buffer, "BMP") || QImage::fromData(bmp, "BMP").size() != img.size()) {
            std::fprintf(stderr, "ost_make_picture_pack: picture %d could not be drawn\n", n);
            return 1;
        }
        pictures.emplace_back(bmp.begin(), bmp.end());
    }
    const ost::PackResult pack = ost::buildPicturePack(pictures);
    if (!pack.ok) {
        std::fprintf(stderr, "ost_make_picture_pack: %s\n", pack.error.c_str());
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(pack.bytes.data()), static_cast<qint64>(pack.bytes.size())) !=
            static_cast<qint64>(pack.bytes.size()) ||
        !out.commit()) {
        std::fprintf(stderr, "ost_make_picture_pack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
