#include "launcher/core/file_listing.h"

#include <atomic>

#include "platform/ascii.h"
#include "platform/fs.h"

namespace ost {

namespace {

std::atomic<FileListing*> fileListing{nullptr};
std::atomic<TextList*> demoQueue{nullptr};

}  // namespace

FileListing* UseFileListing(FileListing* listing) { return fileListing.exchange(listing); }

std::optional<std::vector<std::string>> ListFiles(std::string_view folder, std::string_view patterns)
{
    if (FileListing* listing = fileListing.load())
        return listing->ListFiles(folder, patterns);
    return ListFilesDirectly(folder, patterns);
}

std::optional<std::vector<std::string>> ListFilesDirectly(std::string_view folder, std::string_view patterns)
{
    const auto entries = platform::tryListFolder(folder, patterns, platform::ListKind::Files);
    if (!entries)
        return std::nullopt;
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (const auto& entry : *entries)
        names.push_back(entry.name);
    return names;
}

void TextList::RemoveItem(std::size_t index)
{
    if (index < items_.size())
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool TextList::HoldsIgnoringCase(std::string_view item) const
{
    for (const auto& entry : items_)
        if (platform::equalsNoCase(entry, item))
            return true;
    return false;
}

TextList* UseDemoQueue(TextList* queue) { return demoQueue.exchange(queue); }

TextList* SuppliedDemoQueue() { return demoQueue.load(); }

}  // namespace ost
