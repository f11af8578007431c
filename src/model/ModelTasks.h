#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <functional>
#include <type_traits>
#include <utility>

#include "model/BackgroundPools.h"
#include "model/TaskHandle.h"

namespace tessora {

// The model's one way of doing work off the GUI thread and of coming back:
//
//     const TaskHandle task;                   // kept by the model, e.g. in modelTask_
//     modelTask_ = task;
//     runInBackground(TaskPriority::utility, this,
//         [library = library_, task] { return library->...; },          // on a pool thread
//         [this, library = library_, task](Result result) {            // on the GUI thread
//             if (task.isCancelled() || library != library_) return;  // still current?
//             setSomething(std::move(result));
//         });
//
// The work runs on one of the application's pools and touches no model state: it gets copies and
// shared references (the library, a CancellationFlag, a TaskHandle) through its captures. Its result comes
// back through a queued call on the GUI thread, which is dropped when the receiver no longer exists; a
// receiver that does exist must itself check that what it asked for is still current (its handle not
// cancelled, the same library open, the same generation) before it writes any state.

// Posts `call` to the GUI thread (the thread of the application object); it runs from the event loop
// unless the receiver is gone by then. Callable on any thread, but the QPointer must be made on the
// receiver's thread: a run's progress reports capture one when the run starts (QPointer<QObject>(this))
// and hand it over here from their pool thread.
template <typename Call>
void postToGuiThread(QPointer<QObject> receiver, Call&& call) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver = std::move(receiver), call = std::forward<Call>(call)]() mutable {
            if (receiver) call();
        },
        Qt::QueuedConnection);
}

// Runs `work()` on the pool of `priority`, then `done(result)` (or `done()` when work returns nothing)
// on the GUI thread, dropped when `receiver` is gone by then. `work` must not throw: it catches what it
// expects and turns it into its result. Call on the GUI thread.
template <typename Work, typename Done>
void runInBackground(TaskPriority priority, QObject* receiver, Work&& work, Done&& done) {
    // The future is not kept: the result travels through `done`.
    static_cast<void>(QtConcurrent::run(
        &BackgroundPools::pool(priority),
        [guard = QPointer<QObject>(receiver), work = std::forward<Work>(work),
         done = std::forward<Done>(done)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                postToGuiThread(std::move(guard), std::move(done));
            } else {
                postToGuiThread(std::move(guard), [done = std::move(done), result = work()]() mutable {
                    done(std::move(result));
                });
            }
        }));
}

// The model's sleeps: runs `body` on the GUI thread after `delay`, unless the returned handle was
// cancelled by then. The timer is a single-shot QTimer owned by `owner` (so nothing runs once the owner
// is gone) and removes itself after firing. Call on the GUI thread.
TaskHandle runAfter(QObject* owner, std::chrono::milliseconds delay, std::function<void()> body);

}  // namespace tessora
