#pragma once
// The frame's stored placement ("WindowPos" in "Settings"): flags, show state, the
// minimised and maximised positions and the normal rectangle, as ten numbers. No Qt.
#include <optional>
#include <string>
#include <string_view>

namespace pellix::ui {

inline constexpr int kShowNormal = 1;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShowMaximized = 3;
inline constexpr unsigned kPlacementMaximizedFlag = 2;

struct WindowPlacement {
    unsigned flags = 0;  // 2 when the window was maximised
    unsigned showState = kShowNormal;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    int left = 0, top = 0, right = 0, bottom = 0;  // the normal rectangle
};

// "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d".
std::string formatPlacement(const WindowPlacement& placement);
// Only a value whose ten numbers all parse (and nothing else follows) counts.
std::optional<WindowPlacement> parsePlacement(std::string_view text);

}  // namespace pellix::ui
