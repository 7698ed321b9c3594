#pragma once
// The captions of the launcher's option buttons: each shows its setting's current value.
// Texts are single-byte (Latin-1) like every launcher text.
#include <cstdint>
#include <string>

namespace ost {

enum class OptionCaption {
    Renderer,
    Resolution,
    ColorDepth,
    DirectInput,
    CdAudio,
    ConnectType,
    ConfigBoost,
    Memory,
    ZoneAlloc,
    IpLog,
    ConfigReadOnly,
    SetupLock,
    UseNameMakerName,
    MouseLook,
    TransparentWater,
    Crosshair,
    FieldOfVision,
};

// The caption for value, which the caller has normalised; empty for a value outside the
// option's range.
std::string CaptionOf(OptionCaption option, int value);

// The gamma display: GammaStep / 20 with two decimals ("0.50" for step 10).
std::string GammaText(std::int16_t gammaStep);

}  // namespace ost
