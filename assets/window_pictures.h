// The pictures of the launcher's windows that are not in the picture pack: the title
// bands of each window, the help window's bottom picture, the single-player marker, the application icon and the 256
// glyphs (20 x 20 pixels each) of the console character set for the name maker. Drawn with
// QPainter at build time and compiled into the launcher as Qt resources.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace ost {

struct WindowPicture {
    QString fileName;  // under the resource prefix ":/launcher/"
    QImage image;
};

std::vector<WindowPicture> drawWindowPictures();

}  // namespace ost
