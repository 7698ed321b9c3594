#pragma once
// The launcher's colour scheme. Start-up sets it first so that every later box can be
// drawn; the launcher's own dialog boxes read it.
#include <cstdint>

namespace ost {

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

struct ColourScheme {
    std::uint32_t titleText = 0;
    std::uint32_t titleBack = 0;
    std::uint32_t bodyText = 0;
    std::uint32_t bodyBack = 0;
    // Locked and read-only buttons of the option windows.
    std::uint32_t warningText = 0;
    std::uint32_t warningBack = 0;
};

inline constexpr ColourScheme kLauncherColours{
    Rgb(255, 255, 255), Rgb(90, 74, 57), Rgb(0, 0, 0), Rgb(198, 156, 115), Rgb(255, 255, 0), Rgb(0, 0, 0),
};

ColourScheme& CurrentColourScheme();
inline void SetColourScheme(const ColourScheme& scheme) { CurrentColourScheme() = scheme; }

}  // namespace ost
