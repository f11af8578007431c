#include "model/DocumentReads.h"

#include <QPointer>
#include <QThread>

#include "model/ModelTasks.h"

namespace tessora {

namespace {

// Runs `read(library)` on a pool and hands its result to `done` while `context` lives and the library
// it was read from is still the open one.
template <typename Read, typename Done>
void readForPane(AppState& model, QObject* context, Read read, Done done) {
    Q_ASSERT(QThread::currentThread() == model.thread());
    const auto library = model.library();
    if (!library) return;
    runInBackground(
        TaskPriority::userInitiated, &model, [library, read = std::move(read)] { return read(*library); },
        [&model, library, context = QPointer<QObject>(context), done = std::move(done)](auto answer) {
            if (context && library == model.library()) done(std::move(answer));
        });
}

}  // namespace

void readUnreadTextAnswer(AppState& model, qint64 documentID, QObject* context,
                          std::function<void(bool)> done) {
    readForPane(
        model, context, [documentID](Library& library) { return library.hasUnreadText(documentID); },
        std::move(done));
}

void readBookmarks(AppState& model, qint64 documentID, QObject* context,
                   std::function<void(std::vector<DocumentBookmark>)> done) {
    readForPane(
        model, context, [documentID](Library& library) { return library.bookmarks(documentID); },
        std::move(done));
}

}  // namespace tessora
