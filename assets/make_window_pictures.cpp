// Writes the launcher's window pictures as PNG files into the folder given as the only
// argument, and the Qt resource list window_pictures.qrc beside them.
#include "assets/window_pictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ost_make_window_pictures FOLDER\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.path());
    QByteArray list = "<RCC>\n  <qresource prefix=\"/launcher\">\n";
    for (const ost::WindowPicture& picture : ost::drawWindowPictures()) {
        const QString path = folder.filePath(picture.fileName);
        if (!picture.image.save(path, "PNG")) {
            std::cerr << "ost_make_window_pictures: cannot write " << path.toStdString() << "\n";
            return 1;
        }
        list += "    <file>" + picture.fileName.toUtf8() + "</file>\n";
    }
    list += "  </qresource>\n</RCC>\n";
    QFile qrc(folder.filePath(QStringLiteral("window_pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly) || qrc.write(list) != list.size()) {
        std::cerr << "ost_make_window_pictures: cannot write the resource list\n";
        return 1;
    }
    return 0;
}
