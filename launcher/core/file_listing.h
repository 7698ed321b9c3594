#pragma once
// The file lists and text lists the launcher's routines share. Every folder listing of
// the routines goes through one file list: the launcher's windows supply theirs (the
// worker window's File1) once they are loaded; without one, before the windows are
// loaded or in a program that has none, the folder is listed directly. Both list alike:
// the files (hidden ones too) whose names match one of the ";"-separated patterns, in
// name order. The queue of demos to pack is a text list the windows may supply too.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ost {

class FileListing {
public:
    virtual ~FileListing() = default;
    // The names of the files of folder matching patterns, in name order; nullopt when
    // the folder cannot be listed (missing, not a folder, unreadable).
    virtual std::optional<std::vector<std::string>> ListFiles(std::string_view folder, std::string_view patterns) = 0;
};

// Makes listing the one the routines' listings go through (null: list directly);
// returns the one used before.
FileListing* UseFileListing(FileListing* listing);
// Lists through the file list in use.
std::optional<std::vector<std::string>> ListFiles(std::string_view folder, std::string_view patterns);
// The same listing without any file list: what a file list does on Refresh.
std::optional<std::vector<std::string>> ListFilesDirectly(std::string_view folder, std::string_view patterns);

// A list of texts kept in the order they were added.
class TextList {
public:
    void Clear() { items_.clear(); }
    void AddItem(std::string item) { items_.push_back(std::move(item)); }
    // Removes the entry at index; an index past the end changes nothing.
    void RemoveItem(std::size_t index);
    std::size_t ListCount() const { return items_.size(); }
    const std::string& List(std::size_t index) const { return items_.at(index); }
    const std::vector<std::string>& Items() const { return items_; }
    // True when an entry equals item with ASCII letters compared without case.
    bool HoldsIgnoringCase(std::string_view item) const;

private:
    std::vector<std::string> items_;
};

// Makes queue the list the demo packing fills with the demos it packs (null: a list of
// the packing's own); returns the one used before.
TextList* UseDemoQueue(TextList* queue);
TextList* SuppliedDemoQueue();

}  // namespace ost
