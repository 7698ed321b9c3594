#pragma once
// Runs a blocking call (a name lookup) on a thread of its own and hands the result to a
// widget on the interface thread, if the widget still exists then. The interface thread
// never waits for the call; a widget closed meanwhile simply gets nothing.
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <thread>
#include <utility>

namespace pellix::dialogs {

template <typename Result>
void runInBackground(QWidget* receiver, std::function<Result()> call, std::function<void(Result)> done)
{
    QPointer<QWidget> guard(receiver);
    std::thread([guard, call = std::move(call), done = std::move(done)]() mutable {
        Result result = call();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        // The functor runs on the interface thread (the application object's), where
        // the guard is checked and the widget used.
        QMetaObject::invokeMethod(
            app,
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    }).detach();
}

}  // namespace pellix::dialogs
