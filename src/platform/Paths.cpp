#include "platform/Paths.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/FileSystemError.h"

namespace tessora::paths {

namespace {

QString absolute(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

std::optional<QString> realPath(const QString& path) {
    char buffer[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), buffer)) return std::nullopt;
    return QFile::decodeName(buffer);
}

bool isDirectory(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

QString resolved(const QString& path) {
    QStringList parts = absolute(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList rest;
    while (true) {
        const QString prefix = QLatin1Char('/') + parts.join(QLatin1Char('/'));
        if (const auto real = realPath(prefix)) {
            if (rest.isEmpty()) return *real;
            return QDir::cleanPath(*real + QLatin1Char('/') + rest.join(QLatin1Char('/')));
        }
        if (parts.isEmpty()) return QDir::cleanPath(absolute(path));  // "/" itself is unreadable
        rest.prepend(parts.takeLast());
    }
}

QString abbreviatedHome(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

bool isSameOrInside(const QString& path, const QString& folder) {
    if (folder.isEmpty()) return false;
    if (path == folder) return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

void createFolders(const QString& path, std::optional<mode_t> mode) {
    const QString target = QDir::cleanPath(absolute(path));
    const QStringList parts = target.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        if (isDirectory(current)) continue;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), mode.value_or(0777)) != 0) {
            const int error = errno;
            if (error == EEXIST && isDirectory(current)) continue;  // created meanwhile
            throw FileSystemError::folderNotCreated(current, error);
        }
        if (mode && ::chmod(native.constData(), *mode) != 0)
            throw FileSystemError::folderNotCreated(current, errno);
    }
}

}  // namespace tessora::paths
