/*
 * Prepares a game folder before the engine starts: it copies the player's configuration files in,
 * writes the demo playback script, and checks names bound for the engine console.
 * PrepareSinglePlayerFolder compares config.cfg times across three single-player folders and
 * copies from the newest. PrepareDemoPlayFolder always copies from id1. Both copy the files listed
 * in kConfigurationFiles.
 */
#include "launcher/launching/engine_folders.h"

#include <array>
#include <cmath>
#include <vector>

#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/text.h"
#include "platform/fs.h"

namespace ost {

namespace {

const std::vector<std::string> kConfigurationFiles = {"config.cfg", "autoexec.cfg", "boost.cfg"};

// Modification time of folder/config.cfg, 0 when it is missing or unreadable.
double ConfigTime(const std::string& folder)
{
    // A missing file gives no time, and value_or turns that into 0, which the callers read as no
    // configuration.
    return platform::modificationTime(PathWithSlash(folder) + "config.cfg").value_or(0.0);
}

}  // namespace

void PrepareSinglePlayerFolder(std::string_view gameFolder, std::string_view ownFolder)
{
    const std::array<std::string, 3> folders = {GameFolder(ownFolder), GameFolder("halvorn"), GameFolder("vessmoor")};
    std::size_t newest = 0;
    double newestTime = ConfigTime(folders[0]);
    // Times are rounded before the zero test, so one below half a unit counts as missing.
    bool anyTime = std::llround(newestTime) != 0;
    for (std::size_t i = 1; i < folders.size(); ++i) {
        const double time = ConfigTime(folders[i]);
        if (std::llround(time) != 0)
            anyTime = true;
        // Example: own folder missing (0), halvorn 100, vessmoor 200; newest ends at 2 and
        // vessmoor's files are copied.
        if (time > newestTime) {  // on equal times the earlier folder stays
            newest = i;
            newestTime = time;
        }
    }
    const std::string target = GameFolder(gameFolder);
    // Only the engine's own default folder is made here; a folder the caller named is not created.
    if (gameFolder == ownFolder)
        MakeDirIfDoesNotExistReturnErrorCodeAbs(target);  // the engine saves its configuration there
    // Nothing is copied when no folder has a config.cfg, or when the target already holds the
    // newest.
    if (!anyTime || target == folders[newest])
        return;
    CopyFilesBetweenFolders(folders[newest], target, kConfigurationFiles);
    // Runs after the three files, so id1's spboost.cfg replaces the boost.cfg just copied.
    CopyFileReturnErrorCodeOnFailure(Id1Folder("spboost.cfg"), PathWithSlash(target) + "boost.cfg");
}

void PrepareDemoPlayFolder(std::string_view folder)
{
    MakeDirIfDoesNotExistReturnErrorCodeAbs(GameFolder(folder));
    // Copies whatever the config times are, so playback always starts from id1's current
    // configuration.
    CopyFilesBetweenFolders(Id1Folder(""), GameFolder(folder), kConfigurationFiles);
}

std::string PlaybackScript(std::string_view demo, bool softwareRenderer)
{
    const std::string keys = "[Pause=Pause|F1=Scores|F2=Slow|F3=Fast]";
    std::vector<std::string> lines;
    // The software renderer gets a vid_mode line first.
    if (softwareRenderer)
        lines.emplace_back("vid_mode 2");
    // The pause_switch alias redefines itself on each use, so the Pause key alternates between
    // pause_on and pause_off; F2 and F3 change host_framerate only while held and reset it to 0 on
    // release.
    lines.insert(
        lines.end(),
        {
            "_windowed_mouse 0",
            "fov 90",
            "",
            "//Pause",
            "",
            "alias pause_switch \"pause_on\"",
            "alias pause_on \"host_framerate .000001;alias pause_switch pause_off;echo PAUSE ON " + keys + "\"",
            "alias pause_off \"host_framerate 0;alias pause_switch pause_on;echo PAUSE OFF " + keys + "\"",
            "",
            "bind pause \"pause_switch\"",
            "",
            "//Slow-motion",
            "",
            "alias +slow \"host_framerate .005;echo Slow-motion while held " + keys + "\"",
            "alias -slow \"host_framerate 0\"",
            "bind F2 +slow",
            "",
            "//Fast forward",
            "",
            "alias +fast \"host_framerate .1;echo Fast forward while held " + keys + "\"",
            "alias -fast \"host_framerate 0\"",
            "bind F3 +fast",
            "bind F1 \"+showscores\"",
            "",
            "scr_conspeed 99999999999999999",
            "playdemo " + std::string(demo),
        });
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The separator goes before every line but the first, so no line end follows the last.
        if (i > 0)
            text.append(kCrLf);
        text.append(lines[i]);
    }
    return text;
}

void WritePlaybackScript(std::string_view demo, bool softwareRenderer, std::string_view folder)
{
    StringToFile(PlaybackScript(demo, softwareRenderer), PathWithSlash(GameFolder(folder)) + "playdem.cfg");
}

bool IsConsoleSafeName(std::string_view name)
{
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so names outside ASCII are allowed; an empty name passes
        // too.
        if (byte < 0x20 || byte == 0x7F || c == ';' || c == '"')
            return false;
    }
    return true;
}

}  // namespace ost
