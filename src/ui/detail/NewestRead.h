#pragma once

#include <QObject>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "model/ModelTasks.h"

namespace tessora {

// Reads of a preview, of which only the newest counts: each start() runs its work on the application's
// user-initiated pool and hands the result to `done` on the GUI thread, unless another start() came in
// between. A read overtaken before it begins does not run at all; one overtaken while it runs is
// dropped. Nothing arrives once the receiver (which owns this object) is gone. GUI thread only; the
// work runs on a pool thread and must touch nothing of the receiver.
class NewestRead {
public:
    ~NewestRead() { newest_->store(-1); }

    template <typename Work, typename Done>
    void start(QObject* receiver, Work work, Done done) {
        using Result = std::invoke_result_t<Work&>;
        const int request = ++request_;
        newest_->store(request);
        runInBackground(
            TaskPriority::userInitiated, receiver,
            [work = std::move(work), request, newest = newest_]() mutable -> std::optional<Result> {
                if (newest->load() != request) return std::nullopt;
                return work();
            },
            [this, request, done = std::move(done)](std::optional<Result> result) mutable {
                if (result && request == request_) done(std::move(*result));
            });
    }

private:
    int request_ = 0;
    std::shared_ptr<std::atomic<int>> newest_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace tessora
