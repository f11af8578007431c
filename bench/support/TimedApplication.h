#pragma once

#include <QThread>
#include <algorithm>

#include "support/BenchSupport.h"

namespace tessora::bench {

// An application object (QCoreApplication or QApplication as `Base`) that adds up the time the GUI
// thread spends delivering events (timers, queued results, input, painting), outermost deliveries only,
// and keeps the longest of them: the longest time the GUI thread was blocked for. reset() starts afresh.
template <typename Base>
class TimedApplication : public Base {
public:
    using Base::Base;

    double busy = 0;     // seconds
    double longest = 0;  // seconds

    void reset() { busy = longest = 0; }

    bool notify(QObject* receiver, QEvent* event) override {
        if (QThread::currentThread() != this->thread()) return Base::notify(receiver, event);
        if (depth_++ > 0) {
            const bool result = Base::notify(receiver, event);
            --depth_;
            return result;
        }
        const double start = now();
        const bool result = Base::notify(receiver, event);
        --depth_;
        const double spent = now() - start;
        busy += spent;
        longest = std::max(longest, spent);
        return result;
    }

private:
    int depth_ = 0;
};

}  // namespace tessora::bench
