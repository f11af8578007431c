// The model's delayed work on the GUI thread: single-shot timers owned by the model.
#include "model/ModelTasks.h"

#include <QTimer>

namespace tessora {

TaskHandle runAfter(QObject* owner, std::chrono::milliseconds delay, std::function<void()> body) {
    const TaskHandle task;
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    // Short delays matter to the user (a toast's lifetime, debounces): a coarse timer may fire early.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, task, body = std::move(body)] {
        timer->deleteLater();
        if (!task.isCancelled()) body();
    });
    timer->start(delay);
    return task;
}

}  // namespace tessora
