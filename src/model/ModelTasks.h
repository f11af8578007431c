#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "model/BackgroundPools.h"
#include "model/TaskHandle.h"

namespace tessora {

// The model's one way of doing work off the GUI thread and of coming back:
//
//     const TaskHandle task;                   // kept by the model, e.g. in classifierState_.modelTask
//     classifierState_.modelTask = task;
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
//
// Work in flight. Every work started through runInBackground is counted for its receiver, from the call
// (also while it still waits for a pool thread) until `work` has returned or was dropped unrun; its
// `done` is not counted, it is already in the GUI thread's event queue by then. Closing a library relies
// on this: it tells the runs to stop (their cancellation flags and handles), lets go of the library, and
// then waits with waitForBackgroundWork(this, limit) until the model's work has finished its current
// step, before it closes the database. So a run that polls its flag between steps never meets a closed
// database; a step that outlasts the limit finds the database closed (its statements fail, nothing is
// committed) and its `done` finds another library current, or none. Work that must be waited for in
// this way therefore always goes through runInBackground with the model as receiver; a plain
// QtConcurrent::run or a thread of its own is invisible to closing.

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

namespace detail {

// One work in flight for a receiver: counted from its making until finish() (or until its last copy
// goes, for work dropped unrun). Made on the receiver's thread; finish() may be called on any thread
// and counts only once.
class InFlightTicket {
public:
    explicit InFlightTicket(QObject* receiver);
    void finish() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace detail

// Runs `work()` on the pool of `priority` and `length`, then `done(result)` (or `done()` when work
// returns nothing) on the GUI thread, dropped when `receiver` is gone by then. A run (TaskLength::run)
// gets a thread of its own, so the steps of both priorities never wait behind it. `work` must not
// throw: it catches what it expects and turns it into its result. The work counts as in flight for
// `receiver` until it has returned (see above). Call on the GUI thread.
template <typename Work, typename Done>
void runInBackground(TaskPriority priority, TaskLength length, QObject* receiver, Work&& work, Done&& done) {
    // The future is not kept: the result travels through `done`.
    static_cast<void>(QtConcurrent::run(
        &BackgroundPools::pool(priority, length),
        [guard = QPointer<QObject>(receiver), ticket = detail::InFlightTicket(receiver),
         work = std::forward<Work>(work), done = std::forward<Done>(done), priority]() mutable {
            BackgroundPools::enterPoolThread(priority);
            if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
                work();
                postToGuiThread(std::move(guard), std::move(done));
            } else {
                postToGuiThread(std::move(guard), [done = std::move(done), result = work()]() mutable {
                    done(std::move(result));
                });
            }
            // After the post: once nothing is in flight, every answer is already queued.
            ticket.finish();
        }));
}

// A step: short work on the pool of `priority`.
template <typename Work, typename Done>
void runInBackground(TaskPriority priority, QObject* receiver, Work&& work, Done&& done) {
    runInBackground(priority, TaskLength::step, receiver, std::forward<Work>(work), std::forward<Done>(done));
}

// How many works of `receiver` are in flight (started through runInBackground and not yet returned).
// Call on the receiver's thread; 0 for no receiver.
int backgroundWorkInFlight(QObject* receiver);

// Waits until no work of `receiver` is in flight, at most `limit`; true when none is left. Meanwhile
// the GUI thread goes on with its events except user input (painting, timers, the answers of work that
// ends), so the window stays drawn while no command can start in the middle of what waits. Answers
// that arrive meanwhile run, so their receivers must already see the state they are to find (for
// closing: no library). Call on the GUI thread.
bool waitForBackgroundWork(QObject* receiver, std::chrono::milliseconds limit);

// The model's sleeps: runs `body` on the GUI thread after `delay`, unless the returned handle was
// cancelled by then. The timer is a single-shot QTimer owned by `owner` (so nothing runs once the owner
// is gone) and removes itself after firing. Call on the GUI thread.
TaskHandle runAfter(QObject* owner, std::chrono::milliseconds delay, std::function<void()> body);

}  // namespace tessora
