#pragma once
// WorkerBee: the launcher's hidden worker window, loaded first thing at start-up and kept
// for the whole run. It holds what the other windows and the routines borrow: two file
// lists (File1 is the one every folder listing of the routines goes through while the
// window is loaded), three text lists (List1 is the queue of demos to pack), a folder
// list, three picture boxes (Picture3 keeps the drawn player name for the Zuvuvu Devad
// preview) and the picture menu of the message box. Its lists are used on the interface
// thread.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/core/file_listing.h"

class QAction;
class QMenu;

namespace ost {

// A file list: a folder and a list of wildcard patterns separated by ";"; Refresh reads
// the matching file names (hidden files too) in name order.
class FileList {
public:
    void SetPath(std::string folder) { path_ = std::move(folder); }
    void SetPattern(std::string patterns) { pattern_ = std::move(patterns); }
    const std::string& Path() const { return path_; }
    const std::string& Pattern() const { return pattern_; }
    // Lists the folder again; false, with an empty list, when it cannot be read.
    bool Refresh();
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
};

// A folder list: the folders inside a folder (hidden ones too, never "." or ".."), in
// name order.
class FolderList {
public:
    void SetPath(std::string folder) { path_ = std::move(folder); }
    const std::string& Path() const { return path_; }
    // Lists the folder again; false, with an empty list, when it cannot be read.
    bool Refresh();
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::string path_;
    std::vector<std::string> names_;
};

class WorkerBee : public QWidget, private FileListing {
    Q_OBJECT
public:
    explicit WorkerBee(QWidget* parent = nullptr);
    ~WorkerBee() override;

    // True while the window is loaded.
    static bool AmLoaded();
    // The loaded worker window, or null.
    static WorkerBee* Loaded();

    // Remembers the box's text area and its picture and pops up the picture menu at the
    // mouse position.
    void PopImageMenu(QWidget* textBox, const QImage& picture);

    // The remembered objects (released when the window closes).
    QWidget* rememberedTextBox() const { return textBox_; }
    const QImage& rememberedPicture() const { return picture_; }
    QMenu* menuImage() const { return menuImage_; }

    FileList File1;
    FileList File2;
    TextList List1;
    TextList List2;
    TextList List3;
    FolderList Dir1;
    QImage Picture1;
    QImage Picture2;
    QImage Picture3;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The routines' listings: File1 set to folder and patterns, refreshed and read (on
    // the interface thread; on any other thread the folder is listed directly).
    std::optional<std::vector<std::string>> ListFiles(std::string_view folder, std::string_view patterns) override;
    void copyPicture();
    void release();

    QMenu* menuImage_ = nullptr;
    QPointer<QWidget> textBox_;
    QImage picture_;
};

}  // namespace ost
