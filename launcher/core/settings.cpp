#include "launcher/core/settings.h"

#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "platform/byte_stream.h"
#include "platform/fs.h"

namespace ost {

namespace {

// The record layout, once: each field with its offset. Reading and writing both walk it.
template <class Io, class Record> void WalkRecord(Io& io, Record& s)
{
    io.integer(0, s.Marker);
    io.text(2, s.Reserved1);
    io.integer(10, s.Renderer);
    io.integer(12, s.Resolution);
    io.integer(14, s.ColorDepth);
    io.integer(16, s.GammaStep);
    io.integer(18, s.DirectInput);
    io.integer(20, s.CdAudio);
    io.integer(22, s.IpLog);
    io.integer(24, s.ConnectType);
    io.integer(26, s.SinglePlayerChoice);
    io.integer(28, s.SinglePlayerSkill);
    io.integer(30, s.ConfigBoost);
    io.integer(32, s.Memory);
    io.integer(34, s.ZoneAlloc);
    io.integer(36, s.ConfigReadOnly);
    io.integer(38, s.SetupLock);
    io.integer(40, s.MouseLook);
    io.integer(42, s.TransparentWater);
    io.integer(44, s.Crosshair);
    io.integer(46, s.FieldOfVision);
    io.integer(48, s.UseNameMakerName);
    io.text(50, s.PlayerName);
    io.text(65, s.SpareText1);
    io.integer(227, s.HideReadOnlyNotes);
    io.integer(229, s.HideCaseNote);
    io.integer(231, s.HidePlainStartNote);
    io.integer(233, s.Reserved2);
    io.integer(235, s.HideNameMakerNote);
    io.date(237, s.LastUpdateSuccess);
    io.date(245, s.LastUpdateAttempt);
    io.integer(253, s.NewVersionAvailable);
    io.text(255, s.SpareText2);
    io.integer(998, s.FormatVersion);
}

struct RecordReader {
    platform::ByteReader in;
    void integer(std::size_t offset, std::int16_t& v)
    {
        in.seek(offset);
        v = in.i16();
    }
    void date(std::size_t offset, double& v)
    {
        in.seek(offset);
        v = in.f64();
    }
    template <std::size_t N> void text(std::size_t offset, FixedText<N>& v)
    {
        in.seek(offset);
        const std::string_view b = in.bytes(N);  // empty when the record is short
        for (std::size_t i = 0; i < N; ++i)
            v.bytes[i] = i < b.size() ? b[i] : '\0';
    }
};

struct RecordWriter {
    platform::ByteWriter out{kSettingsRecordSize};
    void integer(std::size_t offset, std::int16_t v)
    {
        out.seek(offset);
        out.i16(v);
    }
    void date(std::size_t offset, double v)
    {
        out.seek(offset);
        out.f64(v);
    }
    template <std::size_t N> void text(std::size_t offset, const FixedText<N>& v)
    {
        out.seek(offset);
        out.bytes(v.view());
    }
};

// A settings file is one record; anything this large is not one.
constexpr std::size_t kMaxSettingsFile = 64u * 1024u * 1024u;

}  // namespace

std::int16_t NormaliseOption(std::int16_t value, std::int16_t maximum)
{
    if (value > maximum)
        return 0;
    if (value < 0)
        return maximum;
    return value;
}

std::int16_t NormaliseOptionField(std::int16_t& field, std::int16_t maximum)
{
    field = NormaliseOption(field, maximum);
    return field;
}

std::int16_t ClampGammaStep(std::int16_t& gammaStep)
{
    if (gammaStep < 0)
        gammaStep = 0;
    if (gammaStep > option_max::GammaStep)
        gammaStep = option_max::GammaStep;
    return gammaStep;
}

std::string EncodeSettings(const LauncherSettings& settings)
{
    RecordWriter writer;
    WalkRecord(writer, settings);
    return writer.out.take();
}

LauncherSettings DecodeSettings(std::string_view bytes)
{
    // Bytes missing from a short file read as zero.
    std::string record(bytes.substr(0, kSettingsRecordSize));
    record.resize(kSettingsRecordSize, '\0');
    RecordReader reader{platform::ByteReader(record)};
    LauncherSettings settings;
    WalkRecord(reader, settings);
    return settings;
}

std::string CleanPlayerName(std::string_view name)
{
    std::string clean;
    for (const char c : name)
        if (c != '\0' && c != '"' && c != '\r' && c != '\n')
            clean += c;
    return clean;
}

std::string SettingsFilePath() { return LauncherFolder("settings.rec"); }

bool SettingsFileExists() { return DetectIfAFileExistsTrueFalseAbs(SettingsFilePath()); }

void ResetSettingsToDefaults(LauncherSettings& s)
{
    s = LauncherSettings{};
    s.FormatVersion = kSettingsFormatVersion;
    s.PlayerName.assign("Teh Play3r");
    s.GammaStep = 10;
}

void LoadSettings(LauncherSettings& settings, Dialogs& dialogs)
{
    WriteLog("Loading settings.");
    if (!SettingsFileExists()) {
        ResetSettingsToDefaults(settings);
        return;
    }
    // Only a regular file is read: a FIFO, a device or a folder in its place is refused
    // without waiting on it (a FIFO with no writer would hold the start for good).
    std::string reason;
    const auto bytes = platform::readRegularFile(SettingsFilePath(), kMaxSettingsFile, reason);
    if (!bytes) {
        WriteLog("Settings not read: " + reason + ".");
        dialogs.messageBox("An error occurred attempting to read the " + std::string(kDisplayName) +
                               " settings. \\n\\n Resetting to defaults.",
                           "Unable To Load Settings - Resetting To Defaults", MessageKind::OkCancel);
        ResetSettingsToDefaults(settings);
        return;
    }
    settings = DecodeSettings(*bytes);
    // A name from a damaged or foreign record loses what would break its console line;
    // the zeros of a never-assigned name are left as they are.
    const std::string_view name = settings.PlayerName.view();
    if (name.find_first_of("\"\r\n") != std::string_view::npos)
        settings.PlayerName.assign(CleanPlayerName(name));
    if (settings.FormatVersion != kSettingsFormatVersion) {
        dialogs.messageBox("The " + std::string(kDisplayName) +
                               " settings are in an out-of-date format for a previous version. \\n\\n "
                               "Resetting to defaults.",
                           "Updating To New Format - Resetting To Defaults", MessageKind::OkCancel);
        ResetSettingsToDefaults(settings);
    }
}

void SaveSettings(const LauncherSettings& settings)
{
    WriteLog("Saving settings.");
    // Record 1 is rewritten in place, never truncated first: a full disk or a crash
    // midway keeps the old record. A failure (a read-only record, a full disk) is not
    // reported; the next save tries again.
    platform::overwriteFile(SettingsFilePath(), EncodeSettings(settings));
}

}  // namespace ost
