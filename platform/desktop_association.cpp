#include "platform/desktop_association.h"

#include <cstdlib>
#include <filesystem>

#include "platform/fs.h"

namespace platform {

namespace {

// The files read here are a few lines long; a larger one is left alone.
constexpr std::size_t kMaxFile = 1024 * 1024;
constexpr std::string_view kGroups[] = {"[Default Applications]", "[Added Associations]"};

std::string trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> splitLines(std::string_view text)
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

std::string keyOf(std::string_view line)
{
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string() : trimmed(line.substr(0, equals));
}

// The program first, then the applications the line already named.
std::string valueWithProgramFirst(std::string_view line, std::string_view desktopId)
{
    std::string value = std::string(desktopId) + ";";
    const auto equals = line.find('=');
    std::string_view rest = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        const std::string entry = trimmed(rest.substr(0, semicolon));
        if (!entry.empty() && entry != desktopId)
            value += entry + ";";
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return value;
}

void mergeGroup(std::vector<std::string>& lines, std::string_view group, std::string_view desktopId,
                const std::vector<std::string>& mimeTypes)
{
    std::size_t header = 0;
    while (header < lines.size() && trimmed(lines[header]) != group)
        ++header;
    if (header == lines.size()) {
        if (!lines.empty() && !trimmed(lines.back()).empty())
            lines.emplace_back();
        lines.emplace_back(group);
        for (const auto& type : mimeTypes)
            lines.push_back(type + "=" + std::string(desktopId) + ";");
        return;
    }
    for (const auto& type : mimeTypes) {
        std::size_t lastEntry = header;
        bool replaced = false;
        for (std::size_t at = header + 1; at < lines.size() && !trimmed(lines[at]).starts_with('['); ++at) {
            if (!trimmed(lines[at]).empty())
                lastEntry = at;
            if (!replaced && keyOf(lines[at]) == type) {
                lines[at] = type + "=" + valueWithProgramFirst(lines[at], desktopId);
                replaced = true;
            }
        }
        if (!replaced)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1),
                         type + "=" + std::string(desktopId) + ";");
    }
}

// base and the parts below it, each folder on the way made when missing (a home
// without ~/.local gets ~/.local and ~/.local/share too). True when the last exists.
bool makeFolders(const std::string& base, std::initializer_list<std::string_view> parts)
{
    std::string path;
    for (std::size_t at = 1; at <= base.size(); ++at)
        if (at == base.size() || base[at] == '/')
            makeDir(base.substr(0, at));
    path = base;
    for (auto part : parts)
        makeDir(path += "/" + std::string(part));
    return isDirectory(path);
}

}  // namespace

std::string desktopExecArgument(std::string_view argument)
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

std::string mergeMimeApps(std::string_view existing, std::string_view desktopId,
                          const std::vector<std::string>& mimeTypes)
{
    std::vector<std::string> lines = splitLines(existing);
    for (auto group : kGroups)
        mergeGroup(lines, group, desktopId, mimeTypes);
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::string userFolder(const char* variable, std::string_view fallback)
{
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + std::string(fallback);
    return {};
}

bool writeIfChanged(const std::string& path, const std::string& text)
{
    if (readFile(path, kMaxFile) == text)
        return false;
    if (exists(path) && isReadOnly(path))
        return false;
    // Written beside the file and renamed over it, so the user's file is never left half
    // written; a link is followed, so a linked file stays linked.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(resolvePath(path), error);
    if (error)
        return false;
    const std::string temporary = target.string() + ".new";
    if (writeFile(temporary, text) != kSuccess)
        return false;
    std::filesystem::rename(temporary, target, error);
    if (error)
        removeFile(temporary);
    return !error;
}

AssociationWrite writeDesktopAssociation(const DesktopAssociation& association)
{
    AssociationWrite result;
    const std::string data = userFolder("XDG_DATA_HOME", "/.local/share");
    const std::string config = userFolder("XDG_CONFIG_HOME", "/.config");
    if (data.empty() || config.empty())
        return result;
    result.done = true;
    result.dataFolder = data;
    if (!makeFolders(data, {"applications"}) || !makeFolders(data, {"mime", "packages"}) || !makeFolders(config, {}))
        return result;  // nothing is written where part of it could not be
    const std::string entryPath = data + "/applications/" + association.desktopId;
    result.entryChanged = writeIfChanged(entryPath, association.entry);
    result.typesChanged = writeIfChanged(data + "/mime/packages/" + association.packageName, association.package);
    // mimeapps.list names the entry: never when the entry is not in place.
    if (readFile(entryPath, kMaxFile) != association.entry)
        return result;
    const std::string mimeApps = config + "/mimeapps.list";
    // Other applications' entries stay; a file that cannot be read is not replaced.
    const auto existing = exists(mimeApps) ? readFile(mimeApps, kMaxFile) : std::optional<std::string>(std::string());
    if (existing)
        writeIfChanged(mimeApps, mergeMimeApps(*existing, association.desktopId, association.mimeTypes));
    return result;
}

}  // namespace platform
