#pragma once
// The launcher's settings record: every persistent choice, one instance for the run,
// stored as the single 1000-byte little-endian record of settings.rec in the launcher
// folder. The run's one record lives in its LauncherContext; windows change it in place
// and it is saved only at fixed moments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ost {

class Dialogs;

inline constexpr std::size_t kSettingsRecordSize = 1000;
inline constexpr std::int16_t kSettingsFormatVersion = 200;

// Exactly N bytes of text in the single-byte code page; never-assigned fields hold zeros.
template <std::size_t N> struct FixedText {
    std::array<char, N> bytes{};

    // Left-aligned, padded with spaces to N, cut at N.
    void assign(std::string_view text)
    {
        bytes.fill(' ');
        for (std::size_t i = 0; i < N && i < text.size(); ++i)
            bytes[i] = text[i];
    }
    std::string_view view() const { return {bytes.data(), N}; }
    static constexpr std::size_t size() { return N; }
    bool operator==(const FixedText&) const = default;
};

struct LauncherSettings {
    std::int16_t Marker = 0;  // set to 1 by every start-up
    FixedText<8> Reserved1;
    std::int16_t Renderer = 0;    // 0 OpenGL, 1 software
    std::int16_t Resolution = 0;  // 0 fastest, 1 640x480 .. 4 1280x960
    std::int16_t ColorDepth = 0;  // 0 fastest, 1 16-bit, 2 32-bit
    std::int16_t GammaStep = 0;   // 0..20, engine gamma = GammaStep / 20
    std::int16_t DirectInput = 0;
    std::int16_t CdAudio = 0;
    std::int16_t IpLog = 0;        // 0 on, 1 off
    std::int16_t ConnectType = 0;  // 0 default, 1 net IP, 2 local IP
    std::int16_t SinglePlayerChoice = 0;
    std::int16_t SinglePlayerSkill = 0;  // -1 none, 0..3
    std::int16_t ConfigBoost = 0;        // 0 on, 1 off
    std::int16_t Memory = 0;             // 0 32 MB, 1 64 MB, 2 128 MB, 3 16 MB
    std::int16_t ZoneAlloc = 0;          // 0 1024 KB .. 3 8192 KB
    std::int16_t ConfigReadOnly = 0;
    std::int16_t SetupLock = 0;
    std::int16_t MouseLook = 0;         // 0 on, 1 off
    std::int16_t TransparentWater = 0;  // 0 off, 1 on, 2 not applied
    std::int16_t Crosshair = 0;
    std::int16_t FieldOfVision = 0;  // 0 default, 1 90, 2 101, 3 not applied
    std::int16_t UseNameMakerName = 0;
    FixedText<15> PlayerName;
    FixedText<162> SpareText1;
    std::int16_t HideReadOnlyNotes = 0;  // -1 hidden
    std::int16_t HideCaseNote = 0;
    std::int16_t HidePlainStartNote = 0;
    std::int16_t Reserved2 = 0;
    std::int16_t HideNameMakerNote = 0;
    double LastUpdateSuccess = 0.0;  // OLE date, 0 never
    double LastUpdateAttempt = 0.0;
    std::int16_t NewVersionAvailable = 0;
    FixedText<743> SpareText2;
    std::int16_t FormatVersion = 0;  // must be 200

    bool operator==(const LauncherSettings&) const = default;
};

// The largest value of each option cycle; every cycle starts at 0.
namespace option_max {
inline constexpr std::int16_t Renderer = 1, Resolution = 4, ColorDepth = 2, DirectInput = 1, CdAudio = 1, IpLog = 1,
                              ConnectType = 2, SinglePlayerChoice = 2, ConfigBoost = 1, Memory = 3, ZoneAlloc = 3,
                              ConfigReadOnly = 1, SetupLock = 1, MouseLook = 1, TransparentWater = 2, Crosshair = 1,
                              FieldOfVision = 3, UseNameMakerName = 1;
inline constexpr std::int16_t GammaStep = 20;
}  // namespace option_max

// A value above maximum becomes 0, one below 0 becomes maximum.
std::int16_t NormaliseOption(std::int16_t value, std::int16_t maximum);
// In place; returns the normalised value.
std::int16_t NormaliseOptionField(std::int16_t& field, std::int16_t maximum);
// GammaStep limited to 0..20.
std::int16_t ClampGammaStep(std::int16_t& gammaStep);

// The record's 1000 bytes and back. Decoding never rejects a value; missing bytes of
// a short buffer count as zero.
std::string EncodeSettings(const LauncherSettings& settings);
LauncherSettings DecodeSettings(std::string_view bytes);

// A player name goes into a console command between double quotes: a double quote, CR,
// LF or NUL in it would end or break that command. name without them.
std::string CleanPlayerName(std::string_view name);

std::string SettingsFilePath();
bool SettingsFileExists();
// The record of a first use.
void ResetSettingsToDefaults(LauncherSettings& settings);
// Reads settings.rec into settings; a missing, unreadable or outdated file gives the
// defaults (the last two after a box).
void LoadSettings(LauncherSettings& settings, Dialogs& dialogs);
void SaveSettings(const LauncherSettings& settings);

}  // namespace ost
