// Work that the steps after it must wait for, though it grows with the library: a restore's copy and
// check, a library export. It runs on a pool thread while the GUI thread spins a local event loop, so
// the windows keep repainting and never show as not responding, while user input waits (as it would for
// a busy GUI thread) until the work is done. Timers and posted results still run meanwhile. The program's
// end does not wait for it: the application's quit, which reaches the GUI thread here although the main
// event loop cannot end before the wait does, and closing the library tell the work to stop at its next
// piece, and what was to follow it is left out.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <exception>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/ModelTasks.h"
#include "platform/Paths.h"

namespace tessora {

QString chooseFolder(const AppState& model, const QString& message, const QString& prompt,
                     std::optional<QString> startFolder) {
    PlatformPanels::OpenPanel panel;
    panel.canChooseFiles = false;
    panel.canChooseFolders = true;
    panel.allowsMultipleSelection = false;
    panel.message = message;
    panel.prompt = prompt;
    // A panel asked to start in a folder that is not there would open in the program's working
    // folder: it starts in the nearest folder above that is there, else in the home folder.
    if (startFolder) panel.startFolder = paths::nearestExistingFolder(*startFolder);
    const QStringList chosen = model.panels().runOpenPanel(panel);
    return chosen.isEmpty() ? QString() : chosen.front();
}

namespace {

// Cancels the task once the application is asked to quit (QEvent::Quit, which every end sends: Beenden,
// the system's requests to end, the session's end), while the GUI thread is still inside the wait and the
// main event loop cannot end before it. GUI thread.
class QuitWatch : public QObject {
public:
    explicit QuitWatch(TaskHandle task) : task_(std::move(task)) {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(this);
    }
    ~QuitWatch() override {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->removeEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) task_.cancel();
        return false;
    }

private:
    TaskHandle task_;
};

}  // namespace

// Runs `work` on the user-initiated pool while the GUI thread waits in a local event loop that
// repaints but takes no user input, under the panels' progress notice `title`, so that the steps
// after it still follow the copy. `work` is handed the question whether it is to stop: yes once the
// application is asked to quit or the library closes. False when it was asked so, whatever the work
// ended with; the steps after it are then to be left out. Otherwise rethrows here what `work` threw.
bool AppState::waitForBlockingWork(const QString& title,
                                   std::function<void(const StopWanted& stopWanted)> work) {
    Q_ASSERT(QThread::currentThread() == thread());
    bool finished = false;
    std::exception_ptr failure;
    const TaskHandle task;
    blockingWork_.active = true;
    blockingWork_.task = task;
    const QuitWatch quit(task);
    // The locals outlive the work: this function returns only once `finished` is set.
    runInBackground(
        TaskPriority::userInitiated, TaskLength::run, this,
        [&failure, task, work = std::move(work)] {
            try {
                work([task] { return task.isCancelled(); });
            } catch (...) {
                failure = std::current_exception();
            }
        },
        [&finished] { finished = true; });
    // Events are processed one batch at a time rather than in a nested exec(), which returns at once
    // once the application is quitting and would then never see the work end.
    const auto wait = [&finished] {
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                            QEventLoop::WaitForMoreEvents);
    };
    panels_->showBlockingProgress(title, wait);
    wait();  // in case the notice returned before the work was done
    blockingWork_.active = false;
    blockingWork_.task.reset();
    if (task.isCancelled()) return false;
    if (failure) std::rethrow_exception(failure);
    return true;
}

}  // namespace tessora
