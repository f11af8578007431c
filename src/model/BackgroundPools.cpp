// The two thread pools of the model's background work.
#include "model/BackgroundPools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QThreadPool>

namespace tessora::BackgroundPools {

namespace {

QThreadPool* makePool(const char* name, QThread::Priority priority) {
    auto* pool = new QThreadPool(QCoreApplication::instance());
    pool->setObjectName(QString::fromLatin1(name));
    pool->setThreadPriority(priority);
    pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    return pool;
}

}  // namespace

QThreadPool& pool(TaskPriority priority) {
    static QThreadPool* const utility = makePool("utility", QThread::LowPriority);
    static QThreadPool* const userInitiated = makePool("userInitiated", QThread::NormalPriority);
    return priority == TaskPriority::utility ? *utility : *userInitiated;
}

bool waitForDone(int msecs) {
    const QDeadlineTimer deadline(msecs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(msecs));
    const auto remaining = [&] { return deadline.isForever() ? -1 : int(deadline.remainingTime()); };
    return pool(TaskPriority::utility).waitForDone(remaining()) &&
           pool(TaskPriority::userInitiated).waitForDone(remaining());
}

}  // namespace tessora::BackgroundPools
