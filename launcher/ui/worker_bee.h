#pragma once
// WorkerBee: the launcher's hidden worker window, loaded first thing at start-up and kept
// for the whole run. It holds what the other windows borrow: two file lists, three
// picture boxes (Picture3 keeps the drawn player name for the Zuvuvu Devad preview) and
// the picture menu of the message box.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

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
    // Lists the folder again; a folder that cannot be read gives an empty list.
    void Refresh();
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::string path_;
    std::string pattern_ = "*.*";
    std::vector<std::string> names_;
};

class WorkerBee : public QWidget {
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
    QImage Picture1;
    QImage Picture2;
    QImage Picture3;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void copyPicture();
    void release();

    QMenu* menuImage_ = nullptr;
    QPointer<QWidget> textBox_;
    QImage picture_;
};

}  // namespace ost
