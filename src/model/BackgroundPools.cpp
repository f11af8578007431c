// The thread pools of the model's background work.
#include "model/BackgroundPools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <array>

#include "platform/FreedMemory.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tessora::BackgroundPools {

namespace {

// Far more than the runs that can be under way at once (one import-like run, one OCR document, one
// migration, one backup, one opening, one copy), so a run never waits for a thread.
constexpr int runThreads = 64;

QThreadPool* makePool(const char* name, QThread::Priority priority, int threads) {
    auto* pool = new QThreadPool(QCoreApplication::instance());
    pool->setObjectName(QString::fromLatin1(name));
    pool->setThreadPriority(priority);
    pool->setMaxThreadCount(threads);
    return pool;
}

std::array<QThreadPool*, 4> makePools() {
    // The pools' work (a rebuild's training data, a reload's lists) allocates much for a short time:
    // what it frees is to go back to the system rather than stay in the threads' heaps.
    boundFreedMemory();
    return {
        makePool("utility", QThread::LowPriority, std::max(2, QThread::idealThreadCount())),
        makePool("userInitiated", QThread::NormalPriority, std::max(2, QThread::idealThreadCount())),
        makePool("utility runs", QThread::LowPriority, runThreads),
        makePool("userInitiated runs", QThread::NormalPriority, runThreads),
    };
}

std::array<QThreadPool*, 4> pools() {
    static const std::array<QThreadPool*, 4> all = makePools();
    return all;
}

}  // namespace

QThreadPool& pool(TaskPriority priority, TaskLength length) {
    const int index = (length == TaskLength::run ? 2 : 0) + (priority == TaskPriority::utility ? 0 : 1);
    return *pools()[size_t(index)];
}

void enterPoolThread(TaskPriority priority) {
    thread_local bool lowered = false;
    if (priority != TaskPriority::utility || lowered) return;
    lowered = true;
    // Linux gives each thread a niceness of its own (PRIO_PROCESS with the thread's id); raising it
    // needs no privilege. A failure leaves the thread as it was.
    const int thread = int(::gettid());
    const int niceness = ::getpriority(PRIO_PROCESS, id_t(thread));
    ::setpriority(PRIO_PROCESS, id_t(thread), std::min(19, niceness + 10));
}

bool waitForDone(int msecs) {
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    const auto remaining = [&] { return deadline.isForever() ? -1 : int(deadline.remainingTime()); };
    for (QThreadPool* pool : pools())
        if (!pool->waitForDone(remaining())) return false;
    return true;
}

}  // namespace tessora::BackgroundPools
