#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <chrono>
#include <functional>

#include "model/BackgroundPools.h"

namespace tessora::test {

// Processes events until `condition` holds, at most `timeout`; whether it held.
inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits for the model's background work to end and delivers the answers it posted.
inline void settleBackgroundWork() {
    BackgroundPools::waitForDone(10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace tessora::test
