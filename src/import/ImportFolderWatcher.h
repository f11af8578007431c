#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace tessora {

// Tells its owner, on the GUI thread, that something changed in the library's import folder. Every
// burst of changes leads to one call of `onEvent`, `debounceMilliseconds` after the last change; what
// changed is left to the scan that the callback starts.
//
// The folder is watched with inotify, read through a socket notifier on the GUI thread. When the
// folder itself is deleted or moved away, the watcher waits for a folder of the same name to appear
// in its parent and then watches that one. All members are called on the GUI thread; the callbacks
// may call stop() or start(), while the watcher itself is let go with deleteLater() from inside them.
class ImportFolderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int defaultDebounceMilliseconds = 1200;

    explicit ImportFolderWatcher(int debounceMilliseconds = defaultDebounceMilliseconds,
                                 QObject* parent = nullptr);
    ~ImportFolderWatcher() override;

    // Stops any earlier watch, then watches the folder when something exists at its path; a missing
    // folder, or one that cannot be watched, leaves the watcher idle without an error.
    void start(const QString& folder);
    // Cancels a pending call and ends the watch. Harmless when idle or called twice; no call reaches
    // the owner after it.
    void stop();
    // Whether the watcher holds an inotify instance (watching the folder, or waiting for its return).
    bool isWatching() const { return fd_ >= 0; }

    // The owner's callback; set before start().
    std::function<void()> onEvent;
    // Called at once, not after the delay, when the folder's path no longer leads to the folder watched:
    // the folder or its parent (the library folder) was deleted, moved away or its drive removed. What
    // is there now is for the owner to look at; the watcher goes on as above. Set before start().
    std::function<void()> onFolderGone;

private:
    void readEvents();
    void schedule();
    bool watchFolder();
    void watchParent(uint32_t mask);
    void awaitFolder();

    QString folder_;
    int fd_ = -1;
    int folderWatch_ = -1;
    int parentWatch_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer pending_;
};

}  // namespace tessora
