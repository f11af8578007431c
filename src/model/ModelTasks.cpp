// The model's delayed work on the GUI thread (single-shot timers owned by the model), and the count of
// its background work in flight, which closing a library waits on.
#include "model/ModelTasks.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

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

namespace {

// The works in flight of one receiver. Raised on the receiver's thread, lowered on pool threads.
class InFlightCount {
public:
    void raise() {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    void lower() {
        {
            std::lock_guard lock(mutex_);
            --count_;
        }
        idle_.notify_all();
    }
    int count() const {
        std::lock_guard lock(mutex_);
        return count_;
    }
    // Whether the count is 0, waiting at most `timeout` for it.
    bool waitForNone(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, timeout, [this] { return count_ == 0; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int count_ = 0;
};

// Keeps a receiver's count as its child, so that it lives as long as the receiver; the works in flight
// hold it too, so it outlives a receiver that goes while they run.
class InFlightHolder : public QObject {
public:
    explicit InFlightHolder(QObject* receiver) : QObject(receiver) {}
    const std::shared_ptr<InFlightCount> count = std::make_shared<InFlightCount>();
};

std::shared_ptr<InFlightCount> countOf(QObject* receiver) {
    for (QObject* child : receiver->children())
        if (auto* holder = dynamic_cast<InFlightHolder*>(child)) return holder->count;
    return (new InFlightHolder(receiver))->count;
}

}  // namespace

namespace detail {

struct InFlightTicket::State {
    explicit State(std::shared_ptr<InFlightCount> counted) : count(std::move(counted)) {
        if (count) count->raise();
    }
    ~State() { finish(); }
    void finish() {
        if (count && !finished.exchange(true)) count->lower();
    }

    const std::shared_ptr<InFlightCount> count;  // absent for work without a receiver
    std::atomic<bool> finished{false};
};

InFlightTicket::InFlightTicket(QObject* receiver)
    : state_(std::make_shared<State>(receiver ? countOf(receiver) : nullptr)) {}

void InFlightTicket::finish() const { state_->finish(); }

}  // namespace detail

int backgroundWorkInFlight(QObject* receiver) { return receiver ? countOf(receiver)->count() : 0; }

bool waitForBackgroundWork(QObject* receiver, std::chrono::milliseconds limit) {
    if (!receiver) return true;
    const std::shared_ptr<InFlightCount> count = countOf(receiver);
    const QDeadlineTimer deadline(limit, Qt::PreciseTimer);
    // Short slices of blocking, each followed by the events that came in meanwhile.
    constexpr std::chrono::milliseconds slice(10);
    for (;;) {
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        if (count->waitForNone(std::clamp(remaining, std::chrono::milliseconds(0), slice))) return true;
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

}  // namespace tessora
