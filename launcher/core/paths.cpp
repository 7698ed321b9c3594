#include "launcher/core/paths.h"

#include "launcher/core/text.h"

namespace ost {

std::string LowerText(std::string_view t)
{
    std::string out(t);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string PathWithSlash(std::string_view p)
{
    std::string out = TrimSpaces(LowerText(p));
    if (out.empty() || out.back() != kPathSeparator)
        out += kPathSeparator;
    return out;
}

std::string PathWithoutSlash(std::string_view p)
{
    std::string out = TrimSpaces(LowerText(p));
    if (out.size() > 1 && out.back() == kPathSeparator) {
        out.pop_back();
        out = TrimSpaces(out);
    }
    return out;
}

std::string FileNameOf(std::string_view p)
{
    const std::string s = LowerText(p);
    const auto slash = s.rfind(kPathSeparator);
    return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string FolderOf(std::string_view p)
{
    const std::string s = LowerText(p);
    const auto slash = s.rfind(kPathSeparator);
    return slash == std::string::npos ? s : s.substr(0, slash + 1);
}

std::string ExtensionOf(std::string_view p)
{
    const std::string s = LowerText(p);
    const auto dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(dot);
}

std::string StripExtension(std::string_view p, bool fromFirstDot)
{
    const std::string s = LowerText(p);
    const auto slash = s.rfind(kPathSeparator);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = fromFirstDot ? s.find('.', nameStart) : s.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return s;
    return s.substr(0, dot);
}

std::string RelativePath(std::string_view p, std::string_view base)
{
    const std::string s = LowerText(p);
    const std::size_t cut = PathWithSlash(base).size();
    return cut >= s.size() ? std::string() : s.substr(cut);
}

bool IsPathUnder(std::string_view p, std::string_view folder)
{
    const std::string path = PathWithoutSlash(p);
    const std::string base = PathWithoutSlash(folder);
    if (base.empty())
        return true;
    if (path.compare(0, base.size(), base) != 0)
        return false;
    // "/q/id1x" begins with "/q/id1" but does not lie in it.
    return path.size() == base.size() || base.back() == kPathSeparator || path[base.size()] == kPathSeparator;
}

}  // namespace ost
