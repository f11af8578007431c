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
// the entry is still there; nothing when it is missing or held. A folder goes whole only when it holds
// the marker file; an empty one goes too (it holds nothing to lose), any other stays, and so does
// anything that is not of the kind (a link, a file where a folder was made); the note of either is
// dropped, as it leads to nothing of the program's.
void removeIfAbandoned(const QString& path, bool folder, const QString& note = {}) {
    const auto dropNote = [&note] {
        if (!note.isEmpty()) ::unlink(native(note).constData());
    };
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0) return;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
        dropNote();
        return;
    }
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    bool ours = true;
    if (!held && folder) {
        struct stat marker {};
        ours = ::fstatat(fd, leftovers::markerName, &marker, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISREG(marker.st_mode);
    }
    if (!held) {
        if (ours)
            paths::removeTree(path);
        else
            ::rmdir(native(path).constData());  // refused unless empty
    }
    ::close(fd);
    if (!held && (!ours || !paths::existsAt(path))) dropNote();
}

// Creates the marker in the folder open at `folder`; its descriptor, or -1 with errno set.
int createMarker(int folder) {
    return ::openat(folder, leftovers::markerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
}

// Whether a note named `name` may lead the sweep to `folder`: an absolute, clean path whose last
// component is the note's name and the name of a working folder.
bool mayBeListed(const QString& name, const QString& folder) {
    if (!folder.startsWith(QLatin1Char('/')) || QDir::cleanPath(folder) != folder) return false;
    if (folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1) != name) return false;
    for (const leftovers::Kind* kind : leftovers::all)
        if (kind->sweep == leftovers::Sweep::besideAndListed && kind->names(name)) return true;
    return false;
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
        if (!folder.startsWith(QLatin1Char('/'))) {
            ::unlink(native(note).constData());
            continue;
        }
        if (!paths::existsAt(folder)) {
            // Moved to its final name or removed, unless its drive is away.
            if (paths::existsAt(folder.left(folder.lastIndexOf(QLatin1Char('/')))))
                ::unlink(native(note).constData());
            continue;
        }
        if (!mayBeListed(name, folder)) {
            ::unlink(native(note).constData());
            continue;
        }
        removeIfAbandoned(folder, true, note);
    }
}

WorkFolder::WorkFolder(const QString& parent, const leftovers::Kind& kind)
    : WorkFolder(parent, kind.prefixText()) {}

WorkFolder::WorkFolder(const QString& parent, const QString& prefix)
    : path_(parent + QLatin1Char('/') + prefix + uuid::newText()) {
    removeAbandoned(parent, prefix);
    // The note comes first, so that a folder is never without one: a note whose folder a killed run did
    // not make yet is dropped by the next sweep, a folder made without a note would stay for ever.
    const QString registry = registryFolder();
    const QString note = registry + QLatin1Char('/') + QFileInfo(path_).fileName();
    if (QDir().mkpath(registry) &&
        ::symlink(native(QDir::cleanPath(QFileInfo(path_).absoluteFilePath())).constData(),
                  native(note).constData()) == 0)
        note_ = note;
    const auto fail = [&](int error) {
        if (!note_.isEmpty()) ::unlink(native(note_).constData());
        throw FileSystemError::folderNotCreated(parent, error);
    };
    const QByteArray folder = native(path_);
    if (::mkdir(folder.constData(), 0700) != 0) fail(errno);
    ::chmod(folder.constData(), 0700);
    lock_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int marker = -1;
    if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0) marker = createMarker(lock_);
    if (marker < 0) {
        const int error = errno;
        if (lock_ >= 0) {
            ::unlinkat(lock_, leftovers::markerName, 0);
            ::close(lock_);
        }
        ::rmdir(folder.constData());
        fail(error);
    }
    ::close(marker);
}

WorkFolder::~WorkFolder() {
    if (!moved_) paths::removeTree(path_);
    if (!note_.isEmpty()) ::unlink(native(note_).constData());
    ::close(lock_);
}

int WorkFolder::moveTo(const QString& target) {
    // The marker goes only once the folder has its final name, through the descriptor that still holds
    // it there: a kill before the rename leaves a marked working folder, which the sweeps remove; a kill
    // after it leaves the complete folder under its name, at most with the marker beside its content.
    // Without its marker, a folder under a working folder's name would be left for ever.
    const int error = paths::renameWithoutReplacing(path_, target);
    if (error != 0) return error;
    moved_ = true;
    ::unlinkat(lock_, leftovers::markerName, 0);
    return 0;
}

void WorkFolder::removeAbandoned(const QString& parent, const leftovers::Kind& kind) {
    const Kind shape = kind.shape == leftovers::Shape::folder ? Kind::folders : Kind::files;
    removeAbandoned(parent, kind.prefixText(), shape);
    if (kind.formerPrefix) removeAbandoned(parent, QString::fromLatin1(kind.formerPrefix), shape);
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
