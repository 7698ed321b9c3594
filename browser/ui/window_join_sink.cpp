/*
 * Carries the join and agent flows' requests to the main frame from any thread. Questions and
 * dialogs go through onInterfaceThread, which runs the lambda at once on the frame's thread and
 * otherwise blocks the caller until the frame has run it, so those lambdas may capture the
 * caller's locals by reference. Status texts, label redraws and delayed refreshes are posted
 * instead and return at once, so they capture copies.
 */
#include "browser/ui/window_join_sink.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include "browser/model/quake_text.h"
#include "browser/ui/agent_dialogs.h"
#include "browser/ui/main_frame.h"

namespace pellix::ui {

namespace {

// Converts game text to UTF-8 in its multi-line mode, for captions and box texts.
QString qs(const std::string& text) { return QString::fromStdString(quakeTextToUtf8(text, QuakeTextMode::MultiLine)); }

}  // namespace

WindowJoinSink::WindowJoinSink(CMainFrame& frame) : frame_(frame) {}

void WindowJoinSink::onInterfaceThread(const std::function<void()>& fn)
{
    // A blocking queued call from the frame's own thread would wait for itself, so that case runs
    // fn directly.
    if (QThread::currentThread() == frame_.thread())
        fn();
    else
        QMetaObject::invokeMethod(&frame_, fn, Qt::BlockingQueuedConnection);
}

void WindowJoinSink::warning(const std::string& caption, const std::string& text)
{
    onInterfaceThread([&] { QMessageBox::warning(&frame_, qs(caption), qs(text)); });
}

void WindowJoinSink::information(const std::string& caption, const std::string& text)
{
    onInterfaceThread([&] { QMessageBox::information(&frame_, qs(caption), qs(text)); });
}

bool WindowJoinSink::askYesNo(const std::string& caption, const std::string& text)
{
    bool yes = false;
    onInterfaceThread([&] {
        yes = QMessageBox::question(&frame_, qs(caption), qs(text), QMessageBox::Yes | QMessageBox::No) ==
              QMessageBox::Yes;
    });
    return yes;
}

void WindowJoinSink::openGeneralSettings()
{
    onInterfaceThread([&] { frame_.onGeneralSettings(); });
}

void WindowJoinSink::setStatus(const std::string& text)
{
    // The call is queued without waiting, so text is captured by copy; the caller's string may be
    // gone by the time the lambda runs.
    QMetaObject::invokeMethod(
        &frame_, [frame = &frame_, text] { frame->showStatus(text); }, Qt::QueuedConnection);
}

void WindowJoinSink::hostChanged(std::uint32_t)
{
    // The address is not used; all labels are redrawn.
    QMetaObject::invokeMethod(
        &frame_, [frame = &frame_] { frame->labelsChanged(); }, Qt::QueuedConnection);
}

bool WindowJoinSink::promptLogon(std::string& user, std::string& password)
{
    bool ok = false;
    onInterfaceThread([&] {
        // The dialog opens with the current user name. On cancel, user and password stay as they
        // were and false is returned.
        LogonDialog dialog(QString::fromStdString(user), &frame_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        user = dialog.user().toStdString();
        password = dialog.password().toStdString();
        // The password field is cleared once its text has been read.
        dialog.passwordEdit()->clear();
        ok = true;
    });
    return ok;
}

bool WindowJoinSink::confirmKick(const std::string& text, bool byNameEnabled, KickMode& mode)
{
    bool yes = false;
    onInterfaceThread([&] {
        // mode is both the dialog's starting choice and, on accept, the choice the caller gets
        // back.
        KickDialog dialog(qs(text), byNameEnabled, mode, &frame_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        mode = dialog.mode();
        yes = true;
    });
    return yes;
}

void WindowJoinSink::refreshServerLater(CQServer& server, int delayMs)
{
    const CQServer* target = &server;
    QMetaObject::invokeMethod(
        &frame_,
        [frame = &frame_, target, delayMs] {
            // The timer is started on the interface thread with the frame as its context, and only
            // the server's pointer travels to refreshServer after delayMs.
            QTimer::singleShot(delayMs, frame, [frame, target] { frame->refreshServer(target); });
        },
        Qt::QueuedConnection);
}

}  // namespace pellix::ui
