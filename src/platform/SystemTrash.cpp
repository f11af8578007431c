#include "platform/SystemTrash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>

#include "platform/Paths.h"

namespace tessora::SystemTrash {

namespace {

// The home trash, laid out as the desktops share it, for a name that Qt cannot reach, since it is not
// valid UTF-8: the file is renamed into "files" under its own bytes, and its ".trashinfo" in "info"
// names its original path percent-encoded. Only on the trash's own file system.
bool moveToHomeTrash(const QString& path, const QString& trash) {
    const QByteArray source = paths::native(QDir::cleanPath(QDir(path).absolutePath()));
    const QByteArray files = paths::native(trash + QStringLiteral("/files"));
    const QByteArray info = paths::native(trash + QStringLiteral("/info"));
    for (const QByteArray& folder : {paths::native(trash), files, info})
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) return false;

    const QByteArray name = source.mid(source.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray base = dot > 0 ? name.left(dot) : name, extension = dot > 0 ? name.mid(dot) : "";
    const QByteArray content = "[Trash Info]\nPath=" + source.toPercentEncoding("/") + "\nDeletionDate=" +
                               QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toLatin1() + "\n";
    for (int number = 1; number < 1000; ++number) {
        const QByteArray entry = number == 1 ? name : base + ' ' + QByteArray::number(number) + extension;
        const QByteArray infoFile = info + '/' + entry + ".trashinfo";
        const int fd = ::open(infoFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
        if (::close(fd) != 0 || !written) {
            ::unlink(infoFile.constData());
            return false;
        }
        const QByteArray target = files + '/' + entry;
        struct stat taken {};
        if (::lstat(target.constData(), &taken) == 0) {  // a file without its info: the next number
            ::unlink(infoFile.constData());
            continue;
        }
        if (::rename(source.constData(), target.constData()) == 0) return true;
        ::unlink(infoFile.constData());
        return false;
    }
    return false;
}

}  // namespace

bool moveToTrash(const QString& path) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return false;
    if (paths::readable(path) != path) return moveToHomeTrash(path, dataHome + QStringLiteral("/Trash"));
    return QFile::moveToTrash(path);
}

}  // namespace tessora::SystemTrash
