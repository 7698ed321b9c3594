// The pictures of the launcher's windows that are not in the picture pack: the title
// bands of each window, the single-player marker and the application icon. Drawn with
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
