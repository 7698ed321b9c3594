#include "launcher/launching/lists.h"

#include "launcher/core/file_listing.h"
#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/paths.h"
#include "launcher/core/runlog.h"
#include "launcher/core/text.h"
#include "launcher/launching/engine_folders.h"
#include "platform/fs.h"

namespace ost {

namespace {

std::string EchoLine(std::string_view text) { return "echo \"" + std::string(text) + "\""; }

// A bar in the game's console font: left end, fifteen middle pieces, right end. Written
// as these bytes whatever the system's code page.
std::string RuleLine()
{
    std::string bar = "\x9D";
    bar.append(15, '\x9E');
    bar += '\x9F';
    return EchoLine(bar);
}

std::string EntryBlock(std::string_view noun, const std::vector<std::string>& names)
{
    std::string block;
    std::size_t total = 0;
    for (std::size_t k = 0; k < names.size(); ++k) {
        std::string line = EchoLine(PadLeft(std::to_string(k + 1), 4, " ") + ". " + names[k]);
        total += line.size();
        if (2 * k + total > kListBlockLimit) {
            line = EchoLine("And " + std::to_string(names.size() - k) + " more " + std::string(noun));
            AppendLine(block, line, k == 0);
            break;
        }
        AppendLine(block, line, k == 0);
    }
    return LowerText(block);
}

void WriteList(const std::string& folder, std::string_view pattern, std::string_view heading, std::string_view noun,
               const std::string& script)
{
    // A folder that is missing or cannot be read is skipped, not taken for an empty one.
    const auto listed = ListFiles(folder, pattern);
    if (!listed)
        return;
    std::vector<std::string> names;
    // Each name is written inside an echo command the engine runs: a name that could end
    // that command or start another (a quote, ";", a line break) is left out.
    for (const auto& name : *listed)
        if (IsConsoleSafeName(name))
            names.push_back(name);
    StringToFile(ListScript(heading, noun, names), script);
}

}  // namespace

std::string ListScript(std::string_view heading, std::string_view noun, const std::vector<std::string>& names)
{
    std::string text = EchoLine(std::string(heading) + std::string(kDisplayName));
    for (const std::string& line : {RuleLine(), EntryBlock(noun, names), RuleLine()})
        text.append(kCrLf).append(line);
    return text.append(kCrLf);
}

void WriteMapAndDemoLists()
{
    WriteLog("Generating maps and demos lists ...");
    WriteList(MapsFolder(""), "*.bsp", "Maps List by ", "maps", Id1Folder("maps.txt"));
    WriteList(Id1Folder(""), "*.dem", "Demos List by ", "demos", Id1Folder("demos.txt"));
}

}  // namespace ost
