// The pictures of the launcher's picture pack, drawn with QPainter. Numbers as the
// main window uses them:
//   0..20  the gamma preview from dark to bright, each showing its gamma value
//          (12 also explains the renderers: software on the left, OpenGL on the right)
//   21     single-player entry "Start Map"
//   22     single-player entry "Hollow Barrow"; also the colour-depth help picture
//   23     single-player entry "Vessmoor"; also the screen-resolution help picture
//   24     DirectInput help picture
//   25     connection help picture
//   26     single-player entry "The Halvorn" (the map pack)
#pragma once

#include <QImage>

namespace ost {

inline constexpr int kPictureCount = 27;
inline constexpr int kGammaSteps = 21;

QImage drawPackPicture(int number);

}  // namespace ost
