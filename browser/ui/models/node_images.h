#pragma once
// The 16 by 16 images both views draw: the root, groups by state, four per game by
// refresh state, and colour swatches for players. Drawn once, on first use.
#include <QIcon>

#include "browser/doc/server_tree.h"

namespace pellix::ui {

enum class ServerImageState : int { Unqueried = 0, Refreshing = 1, Answered = 2, NoResponse = 3 };

ServerImageState serverImageState(const CQServer& server);
QIcon rootImage();
QIcon groupImage(GroupState state);
QIcon serverImage(int kind, ServerImageState state);
// A player's top and bottom colours (Quake palette rows 0..13) as two swatches.
QIcon playerSwatch(int topColor, int bottomColor);
// The colour a Quake colour number stands for; numbers outside 0..13 wrap.
QColor quakeColour(int colour);

}  // namespace pellix::ui
