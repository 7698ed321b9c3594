#include "launcher/ui/worker_bee.h"

#include "platform/fs.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>

namespace ost {

namespace {

WorkerBee* loaded = nullptr;

}  // namespace

void FileList::Refresh()
{
    names_.clear();
    for (const auto& entry : platform::listFolder(path_, pattern_, platform::ListKind::Files))
        names_.push_back(entry.name);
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
}

WorkerBee::~WorkerBee()
{
    release();
    if (loaded == this)
        loaded = nullptr;
}

bool WorkerBee::AmLoaded() { return loaded != nullptr; }

WorkerBee* WorkerBee::Loaded() { return loaded; }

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
