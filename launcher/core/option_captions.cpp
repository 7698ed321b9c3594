#include "launcher/core/option_captions.h"

#include <initializer_list>

namespace ost {

namespace {

std::string Pick(int value, std::initializer_list<const char*> captions)
{
    if (value < 0 || value >= static_cast<int>(captions.size()))
        return {};
    return *(captions.begin() + value);
}

}  // namespace

std::string CaptionOf(OptionCaption option, int value)
{
    switch (option) {
    case OptionCaption::Renderer:
        return Pick(value, {"Renderer: OpenGL", "Renderer: Software"});
    case OptionCaption::Resolution:
        // 800 x 600 carries a superscript one: the note in the resolution help.
        return Pick(value, {"Screen: Fastest", "Screen: 640 x 480", "Screen: 800 x 600\xB9", "Screen: 1024 x 768",
                            "Screen: 1280 x 960"});
    case OptionCaption::ColorDepth:
        return Pick(value, {"Color Depth: Fastest", "Color Depth: 16", "Color Depth: 32"});
    case OptionCaption::DirectInput:
        return Pick(value, {"Direct Mouse Input: OFF", "Direct Mouse Input: ON"});
    case OptionCaption::CdAudio:
        return Pick(value, {"CD-ROM Audio: OFF", "CD-ROM Audio: ON"});
    case OptionCaption::ConnectType:
        return Pick(value, {"Connect: Default", "Connect: Net IP", "Connect: Local IP"});
    case OptionCaption::ConfigBoost:
        return Pick(value, {"Zuvuvu Devad: ON", "Zuvuvu Devad: OFF"});
    case OptionCaption::Memory:
        return Pick(value, {"Memory: 32 MB", "Memory: 64 MB", "Memory: 128 MB (!)", "Memory: 16 MB (Low)"});
    case OptionCaption::ZoneAlloc:
        return Pick(value,
                    {"Zone Alloc: 1024 KB", "Zone Alloc: 2048 KB", "Zone Alloc: 4096 KB", "Zone Alloc: 8192 KB"});
    case OptionCaption::IpLog:
        return Pick(value, {"IPLOG: ON", "IPLOG: OFF"});
    case OptionCaption::ConfigReadOnly:
        return Pick(value, {"Config: Writable", "Config: Read-only"});
    case OptionCaption::SetupLock:
        return Pick(value, {"Setup: Unlocked", "Setup: Locked"});
    case OptionCaption::UseNameMakerName:
        return Pick(value, {"Name Maker Name: OFF", "Name Maker Name: ON"});
    case OptionCaption::MouseLook:
        return Pick(value, {"Mouse Look: ON", "Mouse Look: OFF"});
    case OptionCaption::TransparentWater:
        return Pick(value, {"Transparent Water: OFF", "Transparent Water: ON", "Transparent Water: n/a"});
    case OptionCaption::Crosshair:
        return Pick(value, {"Crosshair: OFF", "Crosshair: ON"});
    case OptionCaption::FieldOfVision:
        return Pick(value, {"Field of Vision: Default", "Field of Vision: 90\xB0", "Field of Vision: 101\xB0",
                            "Field of Vision: n/a"});
    }
    return {};
}

std::string GammaText(std::int16_t gammaStep)
{
    // In hundredths, so that the decimal point does not follow the user's locale.
    const int hundredths = gammaStep * 5;
    const int whole = hundredths / 100;
    const int rest = hundredths % 100 < 0 ? -(hundredths % 100) : hundredths % 100;
    return (hundredths < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." + (rest < 10 ? "0" : "") +
           std::to_string(rest);
}

}  // namespace ost
