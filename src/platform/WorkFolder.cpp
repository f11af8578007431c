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

// Locks an existing entry; the descriptor, or -1 when it is missing, not of the kind or held by a
// running process.
int lockAbandoned(const QString& path, bool folder) {
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0) return -1;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
    ::close(fd);
    return -1;
}

}  // namespace

QString WorkFolder::registryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/work-folders");
}

void WorkFolder::removeAbandonedListed() {
    const QString registry = registryFolder();
    QStringList notes;
    try {
        notes = paths::entries(registry);
    } catch (const FileSystemError&) {
        return;
    }
    for (const QString& name : notes) {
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
        if (const int fd = lockAbandoned(folder, true); fd >= 0) {
            paths::removeTree(folder);
            ::close(fd);
            if (!paths::existsAt(folder)) ::unlink(native(note).constData());
        }
    }
}

WorkFolder::WorkFolder(const QString& parent, const QString& prefix)
    : path_(parent + QLatin1Char('/') + prefix + uuid::newText()) {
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
    QStringList names;
    try {
        names = paths::entries(parent);
    } catch (const FileSystemError&) {
        return;
    }
    for (const QString& name : names) {
        if (!isOwnName(name, prefix)) continue;
        const QString path = parent + QLatin1Char('/') + name;
        // Held by a running operation, or given up by one that died.
        if (const int fd = lockAbandoned(path, kind == Kind::folders); fd >= 0) {
            paths::removeTree(path);
            ::close(fd);
            if (kind == Kind::folders) ::unlink(native(registryFolder() + QLatin1Char('/') + name).constData());
        }
    }
}

}  // namespace tessora
