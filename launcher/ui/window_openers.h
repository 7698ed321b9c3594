#pragma once
// The windows the main window opens, each modal over the window that opens it.
#include "launcher/ui/ost_frm.h"

class QImage;

namespace ost {

struct LauncherContext;

// nameHolder: where the Zuvuvu Devad window keeps the drawn player name (the worker
// window's Picture3), or null.
OSTfrm::Openers StandardOpeners(LauncherContext& context, QImage* nameHolder);

}  // namespace ost
