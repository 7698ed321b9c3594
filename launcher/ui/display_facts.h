#pragma once
// The primary screen described for the launcher's system summary.
#include <optional>

#include "launcher/core/sysinfo.h"

namespace ost {

// Size, depth and refresh of the primary screen and the name of the display adapter
// (the first display device the system lists, else the window system's name); nullopt
// when there is no real display (no screen, or the offscreen and minimal platforms).
std::optional<DisplayFacts> PrimaryDisplayFacts();

// False on the offscreen and minimal platforms, where no one can see or close a window.
bool HasRealDisplay();

}  // namespace ost
