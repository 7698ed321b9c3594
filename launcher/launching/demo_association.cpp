#include "launcher/launching/demo_association.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "launcher/core/fileops.h"
#include "launcher/core/folders.h"
#include "launcher/core/runlog.h"
#include "launcher/core/text.h"
#include "platform/fs.h"

namespace ost {

namespace {

// The files read here are a few lines long; a larger one is left alone.
constexpr std::size_t kMaxFile = 1024 * 1024;
constexpr std::string_view kMimePackageName = "varnel-launcher.xml";
constexpr std::string_view kGroups[] = {"[Default Applications]", "[Added Associations]"};
constexpr std::string_view kMimeTypes[] = {kDemoMimeType, kDemoArchiveMimeType};

// $variable when it holds an absolute path, else $HOME + fallback; empty without either.
std::string UserFolder(const char* variable, std::string_view fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + std::string(fallback);
    return {};
}

std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string KeyOf(std::string_view line)
{
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string() : TrimWhitespace(line.substr(0, equals));
}

// The launcher first, then the applications the line already named.
std::string ValueWithLauncherFirst(std::string_view line)
{
    std::string value = std::string(kDemoDesktopId) + ";";
    const auto equals = line.find('=');
    std::string_view rest = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const std::string entry = TrimWhitespace(rest.substr(0, semicolon));
        if (!entry.empty() && entry != kDemoDesktopId)
            value += entry + ";";
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return value;
}

void MergeGroup(std::vector<std::string>& lines, std::string_view group)
{
    std::size_t header = 0;
    while (header < lines.size() && TrimWhitespace(lines[header]) != group)
        ++header;
    if (header == lines.size()) {
        if (!lines.empty() && !TrimWhitespace(lines.back()).empty())
            lines.emplace_back();
        lines.emplace_back(group);
        for (auto type : kMimeTypes)
            lines.push_back(std::string(type) + "=" + std::string(kDemoDesktopId) + ";");
        return;
    }
    for (auto type : kMimeTypes) {
        std::size_t end = header + 1;
        std::size_t lastEntry = header;
        bool replaced = false;
        for (; end < lines.size() && !TrimWhitespace(lines[end]).starts_with('['); ++end) {
            if (!TrimWhitespace(lines[end]).empty())
                lastEntry = end;
            if (!replaced && KeyOf(lines[end]) == type) {
                lines[end] = std::string(type) + "=" + ValueWithLauncherFirst(lines[end]);
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                         std::string(type) + "=" + std::string(kDemoDesktopId) + ";");
    }
}

// Writes text over path only when it differs; true when the file changed. A read-only
// file is left as the user made it.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    if (platform::readFile(path, kMaxFile) == text)
        return false;
    if (platform::exists(path) && platform::isReadOnly(path))
        return false;
    // Written beside the file and renamed over it, so the user's file is never left half
    // written; a link is followed, so a linked file stays linked.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(platform::resolvePath(path), error);
    if (error)
        return false;
    const std::string temporary = target.string() + ".new";
    if (platform::writeFile(temporary, text) != platform::kSuccess)
        return false;
    std::filesystem::rename(temporary, target, error);
    if (error)
        platform::removeFile(temporary);
    return !error;
}

void MakeFolders(const std::string& base, std::initializer_list<std::string_view> parts)
{
    std::string path = base;
    platform::makeDir(path);
    for (auto part : parts)
        platform::makeDir(path += "/" + std::string(part));
}

// Runs a cache tool when it is installed; its absence or failure changes nothing.
void RunCacheTool(Dialogs& dialogs, const char* program, const std::string& folder)
{
    RunProgramAndWait(dialogs, {program, folder}, "", "/dev/null");
}

}  // namespace

std::string DesktopExecArgument(std::string_view argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';  // "%%" is a literal percent sign, not a field code
        quoted += c;
    }
    quoted += '"';
    // The string escapes of the entry file apply before the quoting: each backslash twice.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string DemoDesktopEntry(std::string_view programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kDisplayName) +
           "\n"
           "Comment=Quake Demo\n"
           "Exec=" +
           DesktopExecArgument(programPath) + " " + DesktopExecArgument("demo|") +
           " %f\n"
           "MimeType=" +
           std::string(kDemoMimeType) + ";" + std::string(kDemoArchiveMimeType) +
           ";\n"
           "NoDisplay=true\n"
           "Terminal=false\n";
}

std::string DemoMimePackage()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           std::string(kDemoMimeType) +
           "\">\n"
           "    <comment>Quake Demo</comment>\n"
           "    <glob pattern=\"*.dem\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"" +
           std::string(kDemoArchiveMimeType) +
           "\">\n"
           "    <comment>Quake Demo Archive</comment>\n"
           "    <glob pattern=\"*.dz\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string MergeMimeApps(std::string_view existing)
{
    std::vector<std::string> lines = SplitLines(existing);
    for (auto group : kGroups)
        MergeGroup(lines, group);
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

void RegisterDemoAssociation(Dialogs& dialogs)
{
    WriteLog("Setting autoplay ...");
    const std::string program = platform::resolvePath(GameFolder(LauncherExeName()));
    // A desktop entry holds one line per key: a program path that breaks a line cannot
    // be written into one.
    for (char c : program)
        if (static_cast<unsigned char>(c) < 0x20)
            return;
    const std::string data = UserFolder("XDG_DATA_HOME", "/.local/share");
    const std::string config = UserFolder("XDG_CONFIG_HOME", "/.config");
    if (data.empty() || config.empty())
        return;

    MakeFolders(data, {"applications"});
    MakeFolders(data, {"mime", "packages"});
    MakeFolders(config, {});
    const bool entryChanged =
        WriteIfChanged(data + "/applications/" + std::string(kDemoDesktopId), DemoDesktopEntry(program));
    const bool typesChanged =
        WriteIfChanged(data + "/mime/packages/" + std::string(kMimePackageName), DemoMimePackage());
    const std::string mimeApps = config + "/mimeapps.list";
    // Other applications' entries stay; a file that cannot be read is not replaced.
    const auto existing = platform::exists(mimeApps) ? platform::readFile(mimeApps, kMaxFile) : std::string();
    if (existing)
        WriteIfChanged(mimeApps, MergeMimeApps(*existing));

    if (typesChanged)
        RunCacheTool(dialogs, "update-mime-database", data + "/mime");
    if (entryChanged)
        RunCacheTool(dialogs, "update-desktop-database", data + "/applications");
}

}  // namespace ost
