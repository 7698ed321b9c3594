#include "launcher/ui/worker_bee.h"

#include "platform/fs.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QThread>

namespace ost {

namespace {

WorkerBee* loaded = nullptr;

}  // namespace

bool FileList::Refresh()
{
    auto listed = ListFilesDirectly(path_, pattern_);
    names_ = listed ? std::move(*listed) : std::vector<std::string>{};
    return listed.has_value();
}

bool FolderList::Refresh()
{
    names_.clear();
    const auto listed = platform::tryListFolder(path_, "*", platform::ListKind::Folders);
    if (!listed)
        return false;
    for (const auto& entry : *listed)
        names_.push_back(entry.name);
    return true;
}

WorkerBee::WorkerBee(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WorkerBee"));
    setAttribute(Qt::WA_DontShowOnScreen);
    menuImage_ = new QMenu(this);
    menuImage_->setObjectName(QStringLiteral("menuImage"));
    QAction* copy = menuImage_->addAction(QStringLiteral("&Copy"));
    copy->setObjectName(QStringLiteral("actionCopyPicture"));
    connect(copy, &QAction::triggered, this, &WorkerBee::copyPicture);
    loaded = this;
    UseFileListing(this);
    UseDemoQueue(&List1);
}

WorkerBee::~WorkerBee()
{
    release();
    if (loaded == this)
        loaded = nullptr;
    // The routines list directly again, unless a later worker took the lists over.
    FileListing* self = this;
    if (FileListing* current = UseFileListing(nullptr); current != self)
        UseFileListing(current);
    if (TextList* current = UseDemoQueue(nullptr); current != &List1)
        UseDemoQueue(current);
}

bool WorkerBee::AmLoaded() { return loaded != nullptr; }

WorkerBee* WorkerBee::Loaded() { return loaded; }

std::optional<std::vector<std::string>> WorkerBee::ListFiles(std::string_view folder, std::string_view patterns)
{
    // File1 belongs to the interface thread; a listing made on another thread is made
    // directly, the same way, so that neither thread ever waits for the other.
    if (QThread::currentThread() != thread())
        return ListFilesDirectly(folder, patterns);
    File1.SetPath(std::string(folder));
    File1.SetPattern(std::string(patterns));
    if (!File1.Refresh())
        return std::nullopt;
    return File1.Names();
}

void WorkerBee::PopImageMenu(QWidget* textBox, const QImage& picture)
{
    textBox_ = textBox;
    picture_ = picture;
    // Not modal: the box that asked keeps running its own loop while the menu is up.
    menuImage_->popup(QCursor::pos());
}

void WorkerBee::copyPicture()
{
    if (picture_.isNull())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picture_);
}

void WorkerBee::release()
{
    menuImage_->close();
    textBox_ = nullptr;
    picture_ = QImage();
}

void WorkerBee::closeEvent(QCloseEvent* event)
{
    release();
    QWidget::closeEvent(event);
}

}  // namespace ost
