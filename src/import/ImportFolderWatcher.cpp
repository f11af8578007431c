#include "import/ImportFolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>

#include "platform/Paths.h"

namespace tessora {

namespace {

constexpr uint32_t folderMask = IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Of the parent, only its own going matters (the folder's path then leads nowhere, though the folder
// itself sees nothing), and, while the folder is gone, the (re)appearance of the folder's own name.
constexpr uint32_t parentMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t parentWaitingMask = parentMask | IN_CREATE | IN_MOVED_TO;
constexpr uint32_t goneMask = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;

}  // namespace

ImportFolderWatcher::ImportFolderWatcher(int debounceMilliseconds, QObject* parent) : QObject(parent) {
    pending_.setSingleShot(true);
    pending_.setInterval(debounceMilliseconds);
    connect(&pending_, &QTimer::timeout, this, [this] {
        if (onEvent) onEvent();
    });
}

ImportFolderWatcher::~ImportFolderWatcher() {
    stop();
    onEvent = nullptr;
    onFolderGone = nullptr;
}

void ImportFolderWatcher::start(const QString& folder) {
    stop();
    if (!QFileInfo::exists(folder)) return;
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return;
    fd_ = fd;
    folder_ = QFileInfo(folder).absoluteFilePath();
    if (!watchFolder()) {
        stop();
        return;
    }
    watchParent(parentMask);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ImportFolderWatcher::readEvents);
}

void ImportFolderWatcher::stop() {
    pending_.stop();
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.reset();
    }
    if (fd_ >= 0) ::close(fd_);  // closing the instance drops its watches
    fd_ = -1;
    folderWatch_ = -1;
    parentWatch_ = -1;
}

bool ImportFolderWatcher::watchFolder() {
    folderWatch_ = inotify_add_watch(fd_, paths::native(folder_).constData(), folderMask);
    return folderWatch_ >= 0;
}

void ImportFolderWatcher::watchParent(uint32_t mask) {
    // Watching the same folder again changes the mask of its watch. A parent that cannot be watched (gone
    // itself) keeps the watch it had, which tells of its going.
    const int watch =
        inotify_add_watch(fd_, paths::native(QFileInfo(folder_).absolutePath()).constData(), mask);
    if (watch >= 0) parentWatch_ = watch;
}

void ImportFolderWatcher::awaitFolder() {
    watchParent(parentWaitingMask);
    // The folder may have come back before the parent was watched.
    if (watchFolder()) watchParent(parentMask);
}

void ImportFolderWatcher::readEvents() {
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool any = false;
    bool folderGone = false;
    bool parentGone = false;
    bool folderBack = false;
    const QByteArray folderName = paths::native(QFileInfo(folder_).fileName());
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN once the queue is empty
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd == folderWatch_) {
                any = true;
                if (event->mask & goneMask) folderGone = true;
            } else if (event->wd == parentWatch_ && (event->mask & goneMask)) {
                parentGone = true;
                if (event->mask & IN_IGNORED) parentWatch_ = -1;
            } else if (event->wd == parentWatch_ && event->len > 0 && QByteArray(event->name) == folderName) {
                folderBack = true;
            } else if (event->mask & IN_Q_OVERFLOW) {
                any = true;
            }
        }
    }
    if (folderGone) {
        // A moved folder keeps its watch; drop it, since the folder at our path is what counts.
        if (folderWatch_ >= 0) inotify_rm_watch(fd_, folderWatch_);
        folderWatch_ = -1;
        awaitFolder();
        if (folderWatch_ >= 0) any = true;
    } else if (folderBack && folderWatch_ < 0) {
        awaitFolder();
        if (folderWatch_ >= 0) any = true;  // files may have arrived before the watch
    }
    if (any) schedule();
    // Last, since the owner may stop the watcher from inside.
    if ((folderGone || parentGone) && onFolderGone) onFolderGone();
}

void ImportFolderWatcher::schedule() { pending_.start(); }

}  // namespace tessora
