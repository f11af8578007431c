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

// The folder inside a working folder that takes the final name.
constexpr const char* contentsName = "contents";

QByteArray native(const QString& path) { return paths::native(path); }

bool isOwnName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix) || name.size() < prefix.size() + uuidLength) return false;
    if (!uuid::canonical(name.mid(prefix.size(), uuidLength))) return false;
    const QString suffix = name.mid(prefix.size() + uuidLength);
    return suffix.isEmpty() || suffix.startsWith(QLatin1Char('.'));
}

// The names in `folder`; none when it cannot be listed.
QStringList entriesOrNone(const QString& folder) {
    try {
        return paths::entries(folder);
    } catch (const FileSystemError&) {
        return {};
    }
}

// Removes an existing entry of the kind that no running process holds locked, and then `note` unless
// the entry is still there; nothing when it is missing or held. A folder goes whole only when it holds
// the marker file; an empty one goes too (it holds nothing to lose), any other stays, and so does
// anything that is not of the kind (a link, a file where a folder was made); the note of either is
// dropped, as it leads to nothing of the program's. The marker goes last, so that a removal cut short (by
// a kill, or once `stopWanted` says yes) leaves a folder that the next sweep removes.
void removeIfAbandoned(const QString& path, bool folder, const QString& note = {},
                       const std::function<bool()>& stopWanted = {}) {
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
    if (!held && ours && folder) {
        for (const QString& name : entriesOrNone(path))
            if (name != QLatin1String(leftovers::markerName))
                paths::removeTree(path + QLatin1Char('/') + name, stopWanted);
        if (stopWanted && stopWanted()) {
            ::close(fd);
            return;
        }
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

}  // namespace

QString WorkFolder::registryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/work-folders");
}

void WorkFolder::removeAbandonedListed(const std::function<bool()>& stopWanted) {
    const QString registry = registryFolder();
    for (const QString& name : entriesOrNone(registry)) {
        if (stopWanted && stopWanted()) return;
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
        removeIfAbandoned(folder, true, note, stopWanted);
    }
}

WorkFolder::WorkFolder(const QString& parent, const leftovers::Kind& kind)
    : WorkFolder(parent, kind.prefixText()) {}

WorkFolder::WorkFolder(const QString& parent, const QString& prefix)
    : path_(parent + QLatin1Char('/') + prefix + uuid::newText()),
      contents_(path_ + QLatin1Char('/') + QLatin1String(contentsName)) {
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
    // The contents come after the marker, so that the folder is never without it while it holds anything.
    if (marker >= 0 && ::mkdirat(lock_, contentsName, 0700) != 0) {
        const int error = errno;
        ::close(marker);
        marker = -1;
        errno = error;
    }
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
    ::fchmodat(lock_, contentsName, 0700, 0);
}

WorkFolder::~WorkFolder() {
    if (!moved_ && !left_) paths::removeTree(path_);
    if (!note_.isEmpty() && !left_) ::unlink(native(note_).constData());
    ::close(lock_);
}

int WorkFolder::moveTo(const QString& target) {
    // The contents leave the working folder whole in one rename, and the marker stays behind in it: a
    // kill before the rename leaves a marked working folder with everything in it, a kill after it the
    // complete folder under its name and a marked, empty working folder; the sweeps remove either working
    // folder, and the final name never carries the marker. The marker goes last, through the descriptor
    // that holds the folder, and the folder with it.
    const int error = paths::renameWithoutReplacing(contents_, target);
    if (error != 0) return error;
    moved_ = true;
    ::unlinkat(lock_, leftovers::markerName, 0);
    ::rmdir(native(path_).constData());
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
