/*
 * Builds one engine command line from the launcher's settings, the chosen engine and its family's
 * option row, and starts it. BuildEngineCommand resolves the engine and picks and prepares the
 * game folder. It then checks the map and demo names with IsConsoleSafeName and appends options in
 * a fixed order: -game, display, input, memory, address, then the console commands (+exec, +skill,
 * +map) and last the caller's extra words through AddBrowserArguments. Names pass through
 * ExactNameIn, so each carries its on-disk spelling, and console arguments through ConsoleWord, so
 * blanks are quoted. StartEngine shows any refusal the builder left, or else launches the command
 * from the game folder.
 */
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
#include "launcher/launching/engine_choice.h"
#include "launcher/launching/engine_families.h"
#include "launcher/launching/engine_folders.h"
#include "platform/fs.h"
#include "platform/process.h"

namespace ost {

namespace {

// The process-wide address source, held in a function-local static; it stays empty until
// SetExternalAddressSource installs one, and while empty ExternalIpAddress gives an empty string.
std::function<std::string()>& ExternalAddressSource()
{
    static std::function<std::string()> source;
    return source;
}

// Maps the resolution setting to -width and -height; 0 and 1 both give 640 by 480, and any value
// outside 0 to 4 gives null, which AddWords skips so no size is passed.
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

// Colour-depth setting to -bpp: 0 and 1 give 16 bits, 2 gives 32, anything else null.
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

// Memory setting to -heapsize; the order is not ascending, since 3 gives the smallest heap, 16384.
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

// Zone setting to -zone, doubling from 1024 at 0 to 8192 at 3; other values give null.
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

// Adds an option and its values, each word an argument of its own ("-width 640
// -height 480" gives four).
void AddWords(ProgramCommand& command, const char* words)
{
    if (!words)
        return;
    std::string_view rest = words;
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        command.add(std::string(rest.substr(0, blank)));
        // With no blank left, find gives npos, substr takes the rest and the next view is empty,
        // ending the loop.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
}

std::string TrimmedNumber(float value)
{
    // Drops the leading space ClassicNumberText puts before non-negative numbers, so the argument
    // for 0.5 is ".5" and for 1 is "1".
    std::string text = ClassicNumberText(value);
    if (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    return text;
}

// The game folder (relative to the game folder) as spelled on disk.
std::string ExactGameFolder(std::string_view folder) { return ExactNameIn(GameFolder(""), folder); }

// A script for the engine's "exec": spelled as it is in the engine's game folder, else
// in id1, where the engine looks after it.
std::string ExactScript(std::string_view engineFolder, std::string_view name)
{
    // The engine's own folder is used only when the script file exists there; an empty
    // engineFolder goes straight to id1.
    if (!engineFolder.empty() && platform::isRegularFile(PathWithSlash(GameFolder(engineFolder)) + std::string(name)))
        return ExactNameIn(GameFolder(engineFolder), name);
    return ExactNameIn(Id1Folder(""), name);
}

// A map for "map": the name of maps/NAME.bsp as spelled in the engine's game folder or
// id1; a map found in neither (one in a pack) stays as given.
std::string ExactMap(std::string_view engineFolder, std::string_view map)
{
    const std::string file = "maps/" + std::string(map) + ".bsp";
    // Tries the engine's folder first, then id1; the empty entry that stands for no engine folder
    // is skipped.
    for (const std::string& folder : {engineFolder.empty() ? std::string() : GameFolder(engineFolder), Id1Folder("")}) {
        if (folder.empty() || !platform::isRegularFile(PathWithSlash(folder) + file))
            continue;
        const std::string exact = ExactNameIn(folder, file);
        // Strips the five characters of "maps/" and the four of ".bsp": "maps/E1M1.bsp" has 13, so
        // substr(5, 4) gives "E1M1".
        return exact.substr(5, exact.size() - 9);
    }
    return std::string(map);
}

// The browser's arguments behind the launcher's own: "-game" names a folder spelled as
// on disk; "+exec", "+map" and "+playdemo" name files spelled as the engine finds them,
// quoted when they hold blanks. False (with the refusal set) for a name the console
// cannot carry.
bool AddBrowserArguments(ProgramCommand& command, std::string& engineFolder, const std::vector<std::string>& words)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A switch in the last position has no value and falls through, passed on as a plain word.
        const bool hasValue = i + 1 < words.size();
        if (word == "-game" && hasValue) {
            // engineFolder is updated here, so a +exec or +map later in words is looked up in the
            // folder this -game names.
            engineFolder = ExactGameFolder(words[++i]);
            command.add(word);
            command.add(engineFolder);
            continue;
        }
        if ((word == "+exec" || word == "+map" || word == "+playdemo") && hasValue) {
            const std::string& name = words[++i];
            // One unsafe name stops the whole list; the words added so far stay in command, and
            // the caller clears them.
            if (!IsConsoleSafeName(name)) {
                command.refusal = UnsafeNameText(name);
                return false;
            }
            const std::string exact = word == "+exec"  ? ExactScript(engineFolder, name)
                                      : word == "+map" ? ExactMap(engineFolder, name)
                                                       : ExactNameIn(Id1Folder(""), name);
            command.add(word);
            command.add(ConsoleWord(exact));
            continue;
        }
        command.add(word);
    }
    return true;
}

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
    // Negative zero prints as "-0"; it is made plain zero, giving " 0".
    if (text == "-0")
        text = "0";
    const bool negative = !text.empty() && text.front() == '-';
    const std::size_t digitsStart = negative ? 1 : 0;
    // Only a leading "0." loses its zero: "0.25" gives ".25" and "-0.25" gives "-.25", while
    // "10.5" is untouched.
    if (text.compare(digitsStart, 2, "0.") == 0)
        text.erase(digitsStart, 1);
    return negative ? text : " " + text;
}

std::string ExactNameIn(std::string_view folder, std::string_view name)
{
    // PathWithSlash would lower-case: the spelling is the point here.
    auto withSlash = [](std::string path) {
        if (path.empty() || path.back() != platform::kSeparator)
            path += platform::kSeparator;
        return path;
    };
    const std::string base = withSlash(std::string(folder));
    // Both paths are resolved, so the spelling comes from the file system; the result is used only
    // when it lies strictly below the resolved base, else name comes back unchanged.
    const std::string resolvedBase = withSlash(platform::resolvePath(base));
    const std::string resolved = platform::resolvePath(base + std::string(name));
    if (!platform::exists(resolved) || resolved.size() <= resolvedBase.size() ||
        resolved.compare(0, resolvedBase.size(), resolvedBase) != 0)
        return std::string(name);
    // Returns only the part below the base, so the caller gets a relative name in its on-disk
    // spelling.
    return resolved.substr(resolvedBase.size());
}

std::string ConsoleWord(std::string_view name)
{
    // An empty name is quoted too, giving a pair of double quotes; a tab counts as a blank.
    if (name.find_first_of(" \t") == std::string_view::npos && !name.empty())
        return std::string(name);
    return "\"" + std::string(name) + "\"";
}

std::string UnsafeNameText(std::string_view name)
{
    return "The name \"" + std::string(name) +
           "\" cannot be handed to the game: it holds a quote, a semicolon or a control character, which the "
           "game's console would take as part of a command.\\n\\nRename it without these characters and try again.";
}

ProgramCommand BuildEngineCommand(const LauncherContext& context, LaunchKind kind, std::string_view gameFolder,
                                  int skill, std::string_view map, std::string_view demo,
                                  const std::vector<std::string>& extra)
{
    const LauncherSettings& s = context.settings;
    const bool demoWindowed = kind == LaunchKind::DemoWindowed;
    const bool multiplayer = kind == LaunchKind::Multiplayer;
    ProgramCommand command;

    // The boost file is written before the engine is resolved, so it is written even when the
    // command comes back empty.
    if (s.ConfigBoost == 0)
        WriteBoostFile(s, kind);

    const ResolvedEngine engine = ResolveEngine(kind, s.Renderer, LoadEngineChoice());
    // No engine for this renderer: an empty command with no refusal, which StartEngine does not
    // start.
    if (engine.program.empty())
        return command;
    const FamilyOptions& options = OptionsOf(engine.family);

    std::string folder(gameFolder);
    if (kind == LaunchKind::SinglePlayer && folder.empty())
        folder = SinglePlayerGameFolderFor(engine.family);
    // Demo playback ignores gameFolder and always uses the family's playback folder.
    if (demoWindowed)
        folder = DemoPlayGameFolderFor(engine.family);

    // Names end up as console command arguments: one that could end that command or
    // start another is never handed over.
    for (const std::string_view name : {demo, map})
        if (!IsConsoleSafeName(name)) {
            WriteLog((demoWindowed ? "Demo name not playable: " : "Name not usable: ") + std::string(name));
            command.refusal = UnsafeNameText(name);
            return command;
        }

    // The program is set only after the names pass, so a refusal leaves it empty.
    command.program = engine.program;
    if (!engine.gameFolderFile)
        WriteLog("Engine for " + EngineFileName(kind, s.Renderer) + ": " + engine.program + " (" +
                 platform::familyName(engine.family) + " options)");

    // The family's own single-player folder is passed as ownFolder, so the flat or nested name
    // matches the engine started.
    if (kind == LaunchKind::SinglePlayer)
        PrepareSinglePlayerFolder(folder, SinglePlayerGameFolderFor(engine.family));
    if (demoWindowed)
        PrepareDemoPlayFolder(folder);
    if (!folder.empty()) {
        // From here folder holds the on-disk spelling, and the +exec and +map lookups below use
        // it.
        folder = ExactGameFolder(folder);
        command.add("-game");
        command.add(folder);
    }

    // Size, depth and gamma are passed only for renderer 0.
    if (s.Renderer == 0) {
        if (options.size)
            AddWords(command, demoWindowed ? SizeToken(0) : SizeToken(s.Resolution));
        if (options.depth)
            AddWords(command, DepthToken(s.ColorDepth));
        if (options.gamma) {
            command.add("-gamma");
            // GammaStep counts twentieths: 20 gives "1", 14 gives ".7".
            command.add(TrimmedNumber(static_cast<float>(s.GammaStep) / 20.0f));
        }
    }
    if (demoWindowed) {
        if (options.window)
            command.add("-window");
        // -startwindowed goes only with renderer 1, and only for windowed playback.
        if (s.Renderer == 1 && options.startWindowed)
            command.add("-startwindowed");
    }
    if (s.DirectInput == 1 && options.directInput)
        command.add("-dinput");
    if (s.CdAudio == 0 && options.noCdAudio)
        command.add("-nocdaudio");
    // -iplog is added when IpLog is 0, and only for multiplayer.
    if (multiplayer && s.IpLog == 0 && options.ipLog)
        command.add("-iplog");
    if (options.heap)
        AddWords(command, HeapToken(s.Memory));
    if (options.zone)
        AddWords(command, ZoneToken(s.ZoneAlloc));
    if (multiplayer && options.address) {
        // ConnectType 1 asks the installed external source, 2 takes the system's local address,
        // anything else gives none; an empty address adds no -ip.
        const std::string address = s.ConnectType == 1   ? ExternalIpAddress()
                                    : s.ConnectType == 2 ? context.state.system.localIpAddress
                                                         : std::string();
        if (!address.empty()) {
            command.add("-ip");
            command.add(address);
        }
    }
    if (s.ConfigBoost == 0) {
        command.add("+exec");
        // The boost script is looked up in the final game folder, falling back to id1.
        command.add(ConsoleWord(ExactScript(folder, "boost.cfg")));
    }
    // Any negative skill adds no +skill.
    if (skill >= 0) {
        command.add("+skill");
        command.add(std::to_string(skill));
    }
    if (!map.empty()) {
        command.add("+map");
        command.add(ConsoleWord(ExactMap(folder, map)));
    }
    if (demoWindowed) {
        // The demo is quoted before it goes into the script, since WritePlaybackScript writes it
        // as given; renderer 1 is passed as the software-renderer flag.
        WritePlaybackScript(ConsoleWord(ExactNameIn(Id1Folder(""), demo)), s.Renderer == 1, folder);
        command.add("+exec");
        // playdem.cfg is looked up in the folder the script was just written to.
        command.add(ConsoleWord(ExactNameIn(GameFolder(folder), "playdem.cfg")));
    }
    // A copy, so a -game among the extra words changes only where those words' own names are
    // looked up.
    std::string engineFolder = folder;
    if (!AddBrowserArguments(command, engineFolder, extra)) {
        WriteLog("Name not usable: " + command.refusal);
        // A refusal empties program and arguments but keeps refusal, so StartEngine shows the box
        // instead of starting anything.
        command.program.clear();
        command.arguments.clear();
    }
    return command;
}

int StartEngine(const ProgramCommand& command, Dialogs& dialogs)
{
    // Pending events are handled before any box or start.
    dialogs.processEvents();
    if (!command.refusal.empty()) {
        dialogs.messageBox(command.refusal, "Quake Could Not Be Started", MessageKind::OkCancel);
        return 0;
    }
    WriteLog(command.text());
    const std::string gameFolder = PathWithoutSlash(GameFolder(""));
    // The launcher's current directory and the child's working folder are both set to the game
    // folder without its trailing slash.
    SetCHDriveCHDir(gameFolder);
    platform::ProcessOptions options;
    options.workingFolder = gameFolder;
    // The program is the path the builder chose; nothing is split or guessed.
    const auto started = command.empty() ? platform::StartResult{} : platform::startProcess(command.argv(), options);
    if (!started.ok()) {
        dialogs.messageBox("Error starting up Quake!  Check and ensure that Quake is located in your Quake folder.",
                           "Quake Could Not Be Started", MessageKind::OkCancel);
        return 0;
    }
    // The identifier of the started process; the launcher does not wait for it.
    return started.pid;
}

}  // namespace ost
