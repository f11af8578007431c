#include "platform/WorkFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/Uuid.h"

namespace tessora {

namespace {

constexpr qsizetype uuidLength = 36;

QByteArray native(const QString& path) { return QFile::encodeName(path); }

bool isOwnName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || name.size() < prefix.size() + uuidLength) return false;
    if (!uuid::canonical(name.mid(prefix.size(), uuidLength))) return false;
    const QString suffix = name.mid(prefix.size() + uuidLength);
    return suffix.isEmpty() || suffix.startsWith(QLatin1Char('.'));
}

}  // namespace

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
}

WorkFolder::~WorkFolder() {
    if (!moved_) paths::removeTree(path_);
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
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0) continue;
        if (kind == Kind::folders ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) continue;
        const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        // Held by a running operation, or given up by one that died.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) paths::removeTree(path);
        ::close(fd);
    }
}

}  // namespace tessora
