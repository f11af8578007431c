#pragma once

#include <atomic>
#include <memory>

namespace tessora {

// The handle of one unit of asynchronous work that yields no value and never fails. Cancelling only
// marks it: the work itself looks at isCancelled() and decides when to stop. Copies share one state, so
// the model keeps one copy and hands another to the work; two handles are equal when they name the same
// work. Every member may be called on any thread.
class TaskHandle {
public:
    TaskHandle() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const { cancelled_->store(true); }
    bool isCancelled() const { return cancelled_->load(); }

    bool operator==(const TaskHandle& other) const { return cancelled_ == other.cancelled_; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace tessora
