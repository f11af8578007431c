#pragma once

#include <memory>
#include <mutex>

namespace tessora {

// Shared by reference between the model and one background run: the model sets it to stop the
// run, the worker reads it between files, documents, pages or records. There is no reset; a new
// run gets a new flag. Each read and write takes the lock for exactly that access.
class CancellationFlag final {
public:
    CancellationFlag() = default;
    CancellationFlag(const CancellationFlag&) = delete;
    CancellationFlag& operator=(const CancellationFlag&) = delete;

    bool cancelled() const {
        std::lock_guard guard(lock_);
        return cancelled_;
    }

    void cancel() {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
};

using CancellationFlagPtr = std::shared_ptr<CancellationFlag>;

}  // namespace tessora
