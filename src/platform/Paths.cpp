#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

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

constexpr size_t copyChunk = 1024 * 1024;

bool isDirectory(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Copies the regular file `from` to the new file `to` with `mode`; 0, or the errno value of the first
// failing call (a full disk stays ENOSPC). A partial copy is removed again.
int copyFile(const QByteArray& from, const QByteArray& to, mode_t mode) {
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    std::vector<char> buffer(copyChunk);
    while (error == 0) {
        const ssize_t count = ::read(in, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno != EINTR) error = errno;
            continue;
        }
        if (count == 0) break;
        for (ssize_t done = 0; done < count && error == 0;) {
            const ssize_t written = ::write(out, buffer.data() + done, size_t(count - done));
            if (written < 0) {
                if (errno != EINTR) error = errno;
            } else {
                done += written;
            }
        }
    }
    if (error == 0 && ::fchmod(out, mode) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    if (error != 0) ::unlink(to.constData());
    return error;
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

bool existsAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

int renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (existsAt(to)) return EEXIST;  // a file system without the flag
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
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

QStringList entries(const QString& folder) {
    DIR* stream = ::opendir(QFile::encodeName(folder).constData());
    if (!stream) throw FileSystemError::folderNotRead(folder, errno);
    QStringList names;
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << QFile::decodeName(name);
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) throw FileSystemError::folderNotRead(folder, error);
    return names;
}

void copyEntry(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0) throw FileSystemError::notCopied(from, errno);

    if (S_ISLNK(info.st_mode)) {
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(source.constData(), link.data(), link.size());
        if (length < 0) throw FileSystemError::notCopied(from, errno);
        link.truncate(length);
        if (::symlink(link.constData(), target.constData()) != 0)
            throw FileSystemError::notCopied(from, errno);
    } else if (S_ISREG(info.st_mode)) {
        if (const int error = copyFile(source, target, info.st_mode & 07777); error != 0)
            throw FileSystemError::notCopied(from, error);
    } else if (S_ISDIR(info.st_mode)) {
        // Writable for the copy until its entries are in; then the source's mode.
        if (::mkdir(target.constData(), 0700) != 0) throw FileSystemError::notCopied(from, errno);
        for (const QString& name : entries(from)) {
            const QString child = from + QLatin1Char('/') + name;
            try {
                copyEntry(child, to + QLatin1Char('/') + name);
            } catch (const FileSystemError& error) {
                // An entry that went away while the folder was copied is simply not in the copy.
                struct stat gone {};
                if (error.code() != ENOENT || ::lstat(QFile::encodeName(child).constData(), &gone) == 0)
                    throw;
            }
        }
        if (::chmod(target.constData(), info.st_mode & 07777) != 0)
            throw FileSystemError::notCopied(from, errno);
    }
}

void removeTree(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        ::chmod(native.constData(), (info.st_mode & 07777) | S_IRWXU);
        try {
            for (const QString& name : entries(path)) removeTree(path + QLatin1Char('/') + name);
        } catch (const FileSystemError&) {
        }
        ::rmdir(native.constData());
    } else {
        ::unlink(native.constData());
    }
}

}  // namespace tessora::paths
