#include "platform/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <climits>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"

namespace tessora {

namespace {

constexpr qsizetype uuidLength = 36;

QByteArray native(const QString& path) { return paths::native(path); }

bool isOwnName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || name.size() < prefix.size() + uuidLength) return false;
    if (!uuid::canonical(name.mid(prefix.size(), uuidLength))) return false;
    const QString suffix = name.mid(prefix.size() + uuidLength);
    return suffix.isEmpty() || suffix.startsWith(QLatin1Char('.'));
}

// Removes an existing entry of the kind that no running process holds locked, and then `note` unless
// the entry is still there; nothing when it is missing, not of the kind or held.
void removeIfAbandoned(const QString& path, bool folder, const QString& note = {}) {
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0) return;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) paths::removeTree(path);
    ::close(fd);
    if (!note.isEmpty() && !paths::existsAt(path)) ::unlink(native(note).constData());
}

// The names in `folder`; none when it cannot be listed.
QStringList entriesOrNone(const QString& folder) {
    try {
        return paths::entries(folder);
    } catch (const FileSystemError&) {
        return {};
    }
}

}  // namespace

QString WorkFolder::registryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/work-folders");
}

void WorkFolder::removeAbandonedListed() {
    const QString registry = registryFolder();
    for (const QString& name : entriesOrNone(registry)) {
        const QString note = registry + QLatin1Char('/') + name;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(native(note).constData(), target.data(), size_t(target.size()));
        if (length <= 0) continue;
        target.truncate(length);
        const QString folder = paths::fromNative(target);
        if (!paths::existsAt(folder)) {
            // Moved to its final name or removed, unless its drive is away.
            if (paths::existsAt(folder.left(folder.lastIndexOf(QLatin1Char('/')))))
                ::unlink(native(note).constData());
            continue;
        }
        removeIfAbandoned(folder, true, note);
    }
}

WorkFolder::WorkFolder(const QString& parent, const QString& prefix)
    : path_(parent + QLatin1Char('/') + prefix + uuid::newText()) {
    removeAbandoned(parent, prefix);
    const QByteArray folder = native(path_);
    if (::mkdir(folder.constData(), 0700) != 0) throw FileSystemError::folderNotCreated(parent, errno);
    ::chmod(folder.constData(), 0700);
    lock_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (lock_ >= 0) ::close(lock_);
        ::rmdir(folder.constData());
        throw FileSystemError::folderNotCreated(parent, error);
    }
    // Only once the folder is locked, so that no sweep takes it for an abandoned one.
    const QString registry = registryFolder();
    const QString note = registry + QLatin1Char('/') + QFileInfo(path_).fileName();
    if (QDir().mkpath(registry) &&
        ::symlink(native(QFileInfo(path_).absoluteFilePath()).constData(), native(note).constData()) == 0)
        note_ = note;
}

WorkFolder::~WorkFolder() {
    if (!moved_) paths::removeTree(path_);
    if (!note_.isEmpty()) ::unlink(native(note_).constData());
    ::close(lock_);
}

int WorkFolder::moveTo(const QString& target) {
    const int error = paths::renameWithoutReplacing(path_, target);
    if (error == 0) moved_ = true;
    return error;
}

void WorkFolder::removeAbandoned(const QString& parent, const QString& prefix, Kind kind) {
    for (const QString& name : entriesOrNone(parent)) {
        if (!isOwnName(name, prefix)) continue;
        const bool folders = kind == Kind::folders;
        removeIfAbandoned(parent + QLatin1Char('/') + name, folders,
                          folders ? registryFolder() + QLatin1Char('/') + name : QString());
    }
}

}  // namespace tessora
