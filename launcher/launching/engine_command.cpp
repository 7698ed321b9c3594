#include "launcher/launching/engine_command.h"

#include <cstdio>
#include <utility>

#include "launcher/core/context.h"
#include "launcher/core/dialogs.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/launching/boost_files.h"
#include "launcher/launching/engine_folders.h"
#include "platform/process.h"

namespace ost {

namespace {

std::function<std::string()>& ExternalAddressSource()
{
    static std::function<std::string()> source;
    return source;
}

// The engine file for kind and renderer; empty for a renderer that names none.
std::string EngineExecutable(LaunchKind kind, int renderer)
{
    const bool singlePlayer = kind == LaunchKind::SinglePlayer;
    if (renderer == 0)
        return singlePlayer ? "glquake.exe" : "glvarn.exe";
    if (renderer == 1)
        return singlePlayer ? "winquake.exe" : "wqvarn.exe";
    return {};
}

const char* SizeToken(int resolution)
{
    switch (resolution) {
    case 0:
    case 1:
        return "-width 640 -height 480";
    case 2:
        return "-width 800 -height 600";
    case 3:
        return "-width 1024 -height 768";
    case 4:
        return "-width 1280 -height 960";
    default:
        return nullptr;
    }
}

const char* DepthToken(int colorDepth)
{
    switch (colorDepth) {
    case 0:
    case 1:
        return "-bpp 16";
    case 2:
        return "-bpp 32";
    default:
        return nullptr;
    }
}

const char* HeapToken(int memory)
{
    switch (memory) {
    case 0:
        return "-heapsize 32768";
    case 1:
        return "-heapsize 65536";
    case 2:
        return "-heapsize 131072";
    case 3:
        return "-heapsize 16384";
    default:
        return nullptr;
    }
}

const char* ZoneToken(int zoneAlloc)
{
    switch (zoneAlloc) {
    case 0:
        return "-zone 1024";
    case 1:
        return "-zone 2048";
    case 2:
        return "-zone 4096";
    case 3:
        return "-zone 8192";
    default:
        return nullptr;
    }
}

// Collects tokens, each followed by one space.
class TokenLine {
public:
    void add(std::string_view token) { line_.append(token).append(" "); }
    void addIf(const char* token)
    {
        if (token)
            add(token);
    }
    std::string finish() { return std::move(line_) + " "; }

private:
    std::string line_;
};

}  // namespace

void SetExternalAddressSource(std::function<std::string()> source) { ExternalAddressSource() = std::move(source); }

std::string ExternalIpAddress()
{
    const auto& source = ExternalAddressSource();
    return source ? source() : std::string();
}

std::string ClassicNumberText(float value)
{
    char digits[32];
    // Seven significant digits, as a single prints; "%g" drops the trailing zeros.
    std::snprintf(digits, sizeof digits, "%.7g", static_cast<double>(value));
    std::string text = digits;
    if (text == "-0")
        text = "0";
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t digitsStart = negative ? 1 : 0;
    if (text.compare(digitsStart, 2, "0.") == 0)
        text.erase(digitsStart, 1);
    return negative ? text : " " + text;
}

std::string BuildEngineCommandLine(const LauncherContext& context, LaunchKind kind, std::string_view gameFolder,
                                   int skill, std::string_view map, std::string_view demo)
{
    const LauncherSettings& s = context.settings;
    const bool demoWindowed = kind == LaunchKind::DemoWindowed;
    const bool multiplayer = kind == LaunchKind::Multiplayer;

    if (s.ConfigBoost == 0)
        WriteBoostFile(s, kind);

    std::string folder(gameFolder);
    if (kind == LaunchKind::SinglePlayer && folder.empty())
        folder = kSinglePlayerGameFolder;
    if (demoWindowed)
        folder = kDemoPlayGameFolder;

    const std::string executable = EngineExecutable(kind, s.Renderer);
    if (executable.empty())
        return {};
    // The demo name ends up as a console command argument: a name that could end that
    // command or start another is never written into the playback script.
    if (demoWindowed && !IsConsoleSafeName(demo)) {
        WriteLog("Demo name not playable: " + std::string(demo));
        return {};
    }

    TokenLine line;
    line.add(GameFolder(executable));

    if (kind == LaunchKind::SinglePlayer)
        PrepareSinglePlayerFolder(folder);
    if (demoWindowed)
        PrepareDemoPlayFolder();
    if (!folder.empty())
        line.add("-game " + folder);

    if (s.Renderer == 0) {
        line.addIf(demoWindowed ? SizeToken(0) : SizeToken(s.Resolution));
        line.addIf(DepthToken(s.ColorDepth));
        line.add("-gamma " + ClassicNumberText(static_cast<float>(s.GammaStep) / 20.0f));
    }
    if (demoWindowed) {
        line.add("-window");
        if (s.Renderer == 1)
            line.add("-startwindowed");
    }
    if (s.DirectInput == 1)
        line.add("-dinput");
    if (s.CdAudio == 0)
        line.add("-nocdaudio");
    if (multiplayer && s.IpLog == 0)
        line.add("-iplog");
    line.addIf(HeapToken(s.Memory));
    line.addIf(ZoneToken(s.ZoneAlloc));
    if (multiplayer) {
        const std::string address = s.ConnectType == 1   ? ExternalIpAddress()
                                    : s.ConnectType == 2 ? context.state.system.localIpAddress
                                                         : std::string();
        if (!address.empty())
            line.add("-ip " + address);
    }
    if (s.ConfigBoost == 0)
        line.add("+exec boost.cfg");
    if (skill >= 0)
        line.add("+skill " + std::to_string(skill));
    if (!map.empty())
        line.add("+map " + std::string(map));
    if (demoWindowed) {
        WritePlaybackScript(demo, s.Renderer == 1);
        line.add("+exec playdem.cfg");
    }
    return line.finish();
}

int StartEngine(const std::string& commandLine, Dialogs& dialogs)
{
    dialogs.processEvents();
    WriteLog(commandLine);
    const std::string gameFolder = PathWithoutSlash(GameFolder(""));
    SetCHDriveCHDir(gameFolder);
    platform::ProcessOptions options;
    options.workingFolder = gameFolder;
    // Every line the builder makes begins with an engine of the game folder. A line
    // without one (the builder had none to offer) is not started: its first word would
    // come from text appended by the caller, such as a join request's arguments.
    const bool namesAnEngine = !commandLine.empty() && commandLine.starts_with(GameFolder(""));
    const auto started = namesAnEngine ? platform::startCommandLine(commandLine, options) : platform::StartResult{};
    if (!started.ok()) {
        dialogs.messageBox("Error starting up Quake!  Check and ensure that Quake is located in your Quake folder.",
                           "Quake Could Not Be Started", MessageKind::OkCancel);
        return 0;
    }
    return started.pid;
}

}  // namespace ost
