#pragma once

#include <functional>

#include "import/ImportClock.h"

namespace tessora::test {

// A clock whose time moves only when the code under test sleeps (or the test sets it).
class FakeClock : public ImportClock {
public:
    explicit FakeClock(double start = 0) : now_(start) {}
    double now() const override { return now_; }
    void sleep(double seconds) const override {
        now_ += seconds;
        ++sleeps;
        if (onSleep) onSleep(sleeps);
    }
    void set(double time) { now_ = time; }

    // Called after each sleep with the number of sleeps so far.
    std::function<void(int)> onSleep;
    mutable int sleeps = 0;

private:
    mutable double now_;
};

}  // namespace tessora::test
