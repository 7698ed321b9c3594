#include "launcher/launching/boost_files.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/settings.h"
#include "launcher/core/text.h"

namespace ost {

namespace {

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append(kCrLf);
        text.append(lines[i]);
    }
    return text;
}

// Lines of a configuration file. The engines on this platform end lines with LF alone,
// so a lone LF ends a line as well as CR LF does.
std::vector<std::string> ConfigLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Reads every "word value" line into value, so the last one counts; value stays as it
// was when there is none.
void ReadSetting(const std::vector<std::string>& lines, std::string_view word, int& value)
{
    const std::string prefix = std::string(word) + " ";
    for (const auto& line : lines) {
        if (!StartsWithText(line, prefix))
            continue;
        std::string rest = TrimSpaces(TextAfter(LowerText(line), word, false));
        if (!rest.empty() && rest.front() == '"')
            rest.erase(0, 1);
        if (!rest.empty() && rest.back() == '"')
            rest.pop_back();
        value = ConfigNumber(rest);
    }
}

// sensitivity / 3 with one decimal (3 gives 1.0, 5 gives 1.7).
std::string PressSensitivity(int sensitivity)
{
    // A third never ends in exactly half a tenth, so plain rounding is exact here.
    const long long tenths = std::llround(static_cast<double>(sensitivity) * 10.0 / 3.0);
    const long long whole = std::llabs(tenths) / 10;
    const long long decimal = std::llabs(tenths) % 10;
    return std::string(tenths < 0 ? "-" : "") + std::to_string(whole) + "." + std::to_string(decimal);
}

std::string PlayerNameLine(const LauncherSettings& s)
{
    return "Name " + QuoteText(TrimSpaces(CleanPlayerName(s.PlayerName.view())));
}

void AppendCommonHead(std::vector<std::string>& lines, const LauncherSettings& s)
{
    lines.emplace_back("// Zuvuvu Devad");
    if (s.MouseLook == 0)
        lines.emplace_back("+mlook // Mouselook on");
    if (s.MouseLook == 1)
        lines.emplace_back("-mlook // Mouselook off");
    if (s.Crosshair == 0)
        lines.emplace_back("crosshair 0 // Crosshair off");
    if (s.Crosshair == 1)
        lines.emplace_back("crosshair 1 // Crosshair on");
    if (s.UseNameMakerName == 1)
        lines.push_back(PlayerNameLine(s));
}

std::string SinglePlayerText(const LauncherSettings& s)
{
    std::vector<std::string> lines;
    AppendCommonHead(lines, s);
    const auto zoom = SuperzoomLines(s, SinglePlayerFolder(""), true);
    lines.insert(
        lines.end(),
        {
            zoom.press,
            zoom.release,
            "gl_flashblend 0",
            "gl_polyblend 1",
            "",
            "alias help2 \"echo Varnel Launcher Special Commands for Rododaza VI/ZovUvedi:  maplist, demolist, "
            "+superzoom, +rocketjump.  The other commands are available for multiplayer only.\"",
        });
    return JoinLines(lines);
}

std::string MultiplayerText(const LauncherSettings& s)
{
    std::vector<std::string> lines;
    AppendCommonHead(lines, s);
    if (s.FieldOfVision == 0 || s.FieldOfVision == 1)
        lines.emplace_back("fov 90");
    if (s.FieldOfVision == 2)
        lines.emplace_back("fov 101");
    if (s.TransparentWater == 0)
        lines.emplace_back("r_novis 0; r_wateralpha 1");
    if (s.TransparentWater == 1)
        lines.emplace_back("r_novis 1; r_wateralpha .4");
    lines.insert(lines.end(), {
                                  "alias init \"impulse 64\"",
                                  "lookstrafe 0",
                                  "lookspring 0",
                                  "// Turn off bobs and kicks",
                                  "cl_bob 0",
                                  "cl_rollangle 0",
                                  "v_kickroll 0",
                                  "v_kickpitch 0",
                                  "v_kicktime 0",
                                  "cl_sidespeed 999 // Max speed the server allows",
                                  "cl_upspeed 999 // Max speed the server allows",
                                  "cl_backspeed 999 // Max speed the server allows",
                                  "cl_forwardspeed 999 // Max speed the server allows",
                                  "scr_conspeed 999 // Max speed the server allows",
                                  "ambient_level 0 // No ambient noises",
                                  "vn_waterblend 0 // No waterblend",
                                  "vn_quadblend .5 // Less Quad Blend",
                                  "vn_pentblend .5 // Less Pent Blend",
                                  "vn_ringblend 0 // No Ring Blend",
                                  "vn_suitblend .5 // Less Suit Blend",
                                  "vn_moveup 1 // Substitute moveup for jump when swimming - quiet",
                                  "r_waterwarp 0 // Turn off water warp",
                                  "r_shadows 0 // Turn off shadows",
                                  "gl_subdivide_size 512",
                              });
    const auto zoom = SuperzoomLines(s, Id1Folder(""), false);
    lines.insert(
        lines.end(),
        {
            zoom.press,
            zoom.release,
            "alias maplist \"exec maps.txt\"",
            "alias demolist \"exec demos.txt\"",
            "gl_flashblend 0",
            "gl_polyblend 1",
            "alias +quickgrenade \"-attack;wait;impulse 6;wait;+attack\"",
            "alias -quickgrenade \"-attack;wait;bestweapon 7 8 5 3 4 2 1\"",
            "alias bestsafeweapon \"bestweapon 8 5 3 4 2 1\"",
            "alias +quickrocket \"-attack;wait;impulse 7;wait;+attack\"",
            "alias -quickrocket \"-attack;wait;bestweapon 8 5 3 4 2 7 1\"",
            "alias +quickshaft \"-attack;wait;impulse 8;wait;+attack\"",
            "alias -quickshaft \"-attack;wait;bestweapon 7 5 8 3 4 2 1\"",
            "alias +quickshot \"-attack;wait;impulse 2;wait;+attack\"",
            "alias -quickshot \"-attack;wait;bestweapon 7 8 5 3 4 2 1\"",
            "alias nextcolor nextcolor1",
            "alias nextcolor1 \"color 4 4; alias nextcolor nextcolor2\"",
            "alias nextcolor2 \"color 13 13; alias nextcolor nextcolor3\"",
            "alias nextcolor3 \"color 3 6; alias nextcolor nextcolor4\"",
            "alias nextcolor4 \"color 11 12; alias nextcolor nextcolor5\"",
            "alias nextcolor5 \"color 9 9; alias nextcolor nextcolor1\"",
            "alias +attackgayly \"-attack;wait;nextcolor;wait;+attack\"",
            "alias -attackgayly \"-attack\"",
            "alias teamloc \"say_team I am at %l with %h health/%a armor\"",
            "alias teampack \"say_team pack @ %l (I have h%h/a%a)\"",
            "alias teamenemy \"say_team enemy @ %l (I have h%h/a%a)\"",
            "alias keepMEsafe \"-mlook;force_centerview;+mlook\"",
            "alias +rocketjump \"keepMEsafe; cl_pitchspeed 100000; +lookdown; wait; -lookdown; cl_pitchspeed 150; "
            "+jump; +attack\"",
            "alias -rocketjump \"-attack;-jump;keepMEsafe\"",
            "alias help2 \"echo Varnel Launcher Special Commands:  maplist, demolist, +superzoom, bestsafeweapon, "
            "+quickgrenade, +quickrocket, +quickshaft, +quickshot, teamloc, teampack, teamenemy, +rocketjump\"",
            "",
        });
    return JoinLines(lines);
}

}  // namespace

int ConfigNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return 0;
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    // The engine's values are small; one beyond the 16-bit range is no usable number.
    if (whole < std::numeric_limits<std::int16_t>::min() || whole > std::numeric_limits<std::int16_t>::max())
        return 0;
    return static_cast<int>(whole);
}

SuperzoomAliases SuperzoomLines(const LauncherSettings& settings, std::string_view folder, bool singlePlayer)
{
    int sensitivity = -1;
    int fov = -1;
    for (const char* name : {"config.cfg", "autoexec.cfg"}) {
        const std::string path = PathWithSlash(folder) + name;
        if (!DetectIfAFileExistsTrueFalseAbs(path))
            continue;
        const auto lines = ConfigLines(StringFromFile(path));
        ReadSetting(lines, "sensitivity", sensitivity);
        ReadSetting(lines, "fov", fov);
    }
    if (sensitivity == -1)
        sensitivity = 3;
    if (singlePlayer) {
        if (fov == -1)
            fov = 90;
    } else {
        const int fieldOfVision = settings.FieldOfVision;
        if (fieldOfVision >= 0 && fieldOfVision <= 2)
            fov = 90;
        else if (fieldOfVision == 3 && fov == -1)
            fov = 90;
    }
    SuperzoomAliases aliases;
    aliases.press =
        "alias +superzoom \"fov 70; sensitivity 4; wait; fov 58; sensitivity 3.25; wait; fov 45; sensitivity 2.50; "
        "wait; fov 32; sensitivity 1.74; wait; fov 20; sensitivity " +
        PressSensitivity(sensitivity) + "\"";
    aliases.release =
        "alias -superzoom \"fov 32; sensitivity 1.75; wait; fov 45; sensitivity 2.50; wait; fov 58; sensitivity "
        "3.25; wait; sensitivity 4; wait; sensitivity " +
        std::to_string(sensitivity) + "; fov " + std::to_string(fov) + "\"";
    return aliases;
}

std::string BoostFileText(const LauncherSettings& s, LaunchKind kind)
{
    return kind == LaunchKind::SinglePlayer ? SinglePlayerText(s) : MultiplayerText(s);
}

void WriteBoostFile(const LauncherSettings& settings, LaunchKind kind)
{
    const std::string path = Id1Folder(kind == LaunchKind::SinglePlayer ? "spboost.cfg" : "boost.cfg");
    if (StringToFile(BoostFileText(settings, kind), path) != kSuccess)
        WriteLog("Unable to write " + path);
}

}  // namespace ost
