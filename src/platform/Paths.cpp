/*
 * Turns paths between QString and the raw bytes the kernel takes, without loss even for names that
 * are not valid UTF-8, and builds path queries and file operations on that. Paths go through
 * native() before a system call, and names that realpath, readlink and readdir give back come
 * through fromNative(), so a listed name can be opened again. copyEntry() and removeTree() walk
 * folders by calling themselves for what entries() lists. Creating, listing and copying report
 * failure by throwing FileSystemError; the queries and the rename answer with a return value, and
 * removal reports nothing.
 */
#include "platform/Paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/Descriptors.h"
#include "platform/FileSystemError.h"

namespace tessora::paths {

namespace {

// Leaves "." and ".." in place, so that resolved() can let realpath follow a link before the ".."
// behind it is applied.
QString absolute(const QString& path) {
    if (path.startsWith(QLatin1Char('/'))) return path;
    return QDir::currentPath() + QLatin1Char('/') + path;
}

// Copies the regular file `from` to the new file `to` with `mode`; 0, or the errno value of the first
// failing call (a full disk stays ENOSPC), ECANCELED once `stopWanted` said yes. A partial copy is
// removed again.
int copyFile(const QByteArray& from, const QByteArray& to, mode_t mode,
             const std::function<bool()>& stopWanted) {
    // O_NOFOLLOW makes this fail if a link took the file's place after copyEntry() looked at it.
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) return errno;
    // O_EXCL refuses an existing target with EEXIST, and the early return below leaves that file
    // untouched. Until the contents are complete, only the owner can read the copy.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        // Saved first because close() may overwrite errno.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = descriptors::copyContents(in, out, stopWanted);
    // Set on the open file once it is written: unlike the mode given to open(), this one is not
    // reduced by the umask.
    if (error == 0 && ::fchmod(out, mode) != 0) error = errno;
    // A write error may surface only on closing, so it counts unless an earlier error is already
    // held.
    if (::close(out) != 0 && error == 0) error = errno;
    ::close(in);
    // Reached only when this call created the target, so it cannot delete a file that was there
    // before.
    if (error != 0) ::unlink(to.constData());
    return error;
}

// The code points that hold the bytes 0x80 to 0xFF of invalid UTF-8.
constexpr char16_t keptByteBase = 0xDC00;
// U+DC80 to U+DCFF are low surrogates, which valid UTF-8 cannot encode, so a lone one is free to
// stand for a byte: 0xE9 becomes U+DCE9.
constexpr char16_t firstKeptByte = keptByteBase + 0x80, lastKeptByte = keptByteBase + 0xFF;

// A unit in this range behind a high surrogate is half of a real character, not a kept byte:
// U+1F480 is stored as D83D DC80.
bool isKeptByte(QStringView text, qsizetype i) {
    const char16_t unit = text[i].unicode();
    return unit >= firstKeptByte && unit <= lastKeptByte && (i == 0 || !text[i - 1].isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `i` (shortest form, no surrogate, at most U+10FFFF), or 0.
int validSequence(const unsigned char* bytes, qsizetype size, qsizetype i, char32_t& code) {
    const unsigned char lead = bytes[i];
    int length = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid as a whole.
    if (i + length > size) return 0;
    for (int k = 1; k < length; ++k) {
        if ((bytes[i + k] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Accepting these would break the way back. C0 AF decodes to 0x2F, below 0x80, and would
    // return as the single byte 2F; ED B2 80 decodes to 0xDC80 and would look like the kept byte
    // 0x80.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// Reverses fromNative(): the text between kept bytes is encoded run by run as UTF-8, and each kept
// byte is put back as it was. "a", U+DCE9, "b" gives the bytes 61 E9 62.
QByteArray native(const QString& path) {
    QByteArray bytes;
    qsizetype run = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isKeptByte(path, i)) continue;
        bytes += QStringView(path).mid(run, i - run).toUtf8();
        bytes += char(path[i].unicode() - keptByteBase);
        run = i + 1;
    }
    // After any kept byte `run` is at least 1, so 0 means that none was found.
    if (run == 0) return path.toUtf8();
    bytes += QStringView(path).mid(run).toUtf8();
    return bytes;
}

QString fromNative(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    QString text;
    // Enough for any input, as no sequence yields more UTF-16 units than it has bytes (four bytes
    // give two).
    text.reserve(size);
    for (qsizetype i = 0; i < size;) {
        if (data[i] < 0x80) {
            text += QChar(data[i++]);
            continue;
        }
        char32_t code = 0;
        const int length = validSequence(data, size, i, code);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes right behind it: in C3 41 the C3 is
            // kept and the 41 is still read as "A".
            text += QChar(char16_t(keptByteBase + data[i++]));
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

// For display only: the replacement character no longer tells which byte it stood for, so native()
// cannot lead back to the file.
QString readable(const QString& path) {
    QString text = path;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isKeptByte(path, i)) text[i] = QChar::ReplacementCharacter;
    return text;
}

QString localFile(const QUrl& url) {
    // The path is taken still encoded and decoded to bytes here, so that %E9 arrives as the byte
    // E9 and is kept. Scheme and host are not looked at.
    return fromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

// Follows links, so a link to a folder counts; any failure of stat counts as no folder.
bool isDirectory(const QString& path) {
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Needs every part of the path to exist. `error` is written only on failure.
std::optional<QString> canonical(const QString& path, int* error) {
    char buffer[PATH_MAX];
    if (!::realpath(native(path).constData(), buffer)) {
        if (error) *error = errno;
        return std::nullopt;
    }
    return fromNative(QByteArray(buffer));
}

QString linkTarget(const QString& link) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(native(link).constData(), buffer, sizeof buffer);
    if (length <= 0) return {};
    // readlink() does not terminate the buffer, hence the explicit length.
    const QString target = fromNative(QByteArray(buffer, length));
    if (target.startsWith(QLatin1Char('/'))) return QDir::cleanPath(target);
    // A relative target counts from the folder that holds the link: "../c" in the link /a/b gives
    // /c. Only this one link is followed, and the target need not exist.
    return QDir::cleanPath(QFileInfo(absolute(link)).path() + QLatin1Char('/') + target);
}

// Empty when a folder or a link to one is there, and also when lstat finds nothing.
QString inPlaceOfFolder(const QString& path) {
    const QByteArray bytes = native(path);
    struct stat entry {};
    if (::lstat(bytes.constData(), &entry) != 0 || S_ISDIR(entry.st_mode)) return {};
    if (S_ISREG(entry.st_mode)) return QStringLiteral("An seiner Stelle liegt eine Datei");
    if (!S_ISLNK(entry.st_mode)) return QStringLiteral("An seiner Stelle liegt etwas anderes als ein Ordner");
    struct stat target {};
    if (::stat(bytes.constData(), &target) == 0) {
        if (S_ISDIR(target.st_mode)) return {};
        return QStringLiteral("An seiner Stelle liegt eine Verknüpfung, deren Ziel %1 kein Ordner ist")
            .arg(quoted(linkTarget(path)));
    }
    // errno still comes from the stat() above; no other call may come between.
    if (errno == ELOOP)
        return QStringLiteral(
            "An seiner Stelle liegt eine Verknüpfung, die im Kreis auf sich selbst verweist");
    return QStringLiteral("An seiner Stelle liegt eine Verknüpfung, deren Ziel %1 es nicht gibt")
        .arg(quoted(linkTarget(path)));
}

// Moves parts from the end into `rest` until realpath accepts what remains, then appends them
// again. If /a/link leads to /b and holds no "new", /a/link/new/x becomes /b/new/x.
QString resolved(const QString& path) {
    QStringList parts = absolute(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList rest;
    while (true) {
        const QString prefix = QLatin1Char('/') + parts.join(QLatin1Char('/'));
        if (const auto real = canonical(prefix)) {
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
    // The slash keeps /home/user2 from matching the home folder /home/user.
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString quoted(const QString& path) { return QStringLiteral("„%1“").arg(abbreviatedHome(path)); }

bool isSameOrInside(const QString& path, const QString& folder) {
    // Otherwise the prefix would become "/" and every absolute path would count as inside.
    if (folder.isEmpty()) return false;
    if (path == folder) return true;
    // Compares text only, so both paths must be in the same form. The closing slash keeps /a/bc
    // out of /a/b; "/" already has it.
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

QString nearestExistingFolder(const QString& path) {
    if (QDir::isAbsolutePath(path)) {
        for (QString folder = QDir::cleanPath(path);; folder = QFileInfo(folder).path()) {
            if (isDirectory(folder)) return folder;
            if (folder == QLatin1String("/")) break;
        }
    }
    return QDir::homePath();
}

// lstat also finds a link whose target is missing, which still occupies the name.
bool existsAt(const QString& path) {
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

int renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = native(from), target = native(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two codes lead to the fallback; others, such as EEXIST for an occupied target,
    // are the answer. The fallback looks first because a plain rename would replace an existing
    // file.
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
        const QByteArray bytes = native(current);
        if (::mkdir(bytes.constData(), mode.value_or(0777)) != 0) {
            const int error = errno;
            if (error == EEXIST && isDirectory(current)) continue;  // created meanwhile
            struct stat entry {};
            if (error == EEXIST && ::lstat(bytes.constData(), &entry) == 0 && S_ISLNK(entry.st_mode))
                throw FileSystemError::linkInPlaceOfFolder(current);
            throw FileSystemError::folderNotCreated(current, error);
        }
        // mkdir() reduces the mode by the umask, so a requested mode is set again exactly. Folders
        // that already existed keep theirs.
        if (mode && ::chmod(bytes.constData(), *mode) != 0)
            throw FileSystemError::folderNotCreated(current, errno);
    }
}

// Reads the whole list and closes the folder before returning, so recursive callers hold no open
// folder per level and may change it meanwhile.
QStringList entries(const QString& folder) {
    DIR* stream = ::opendir(native(folder).constData());
    if (!stream) throw FileSystemError::folderNotRead(folder, errno);
    QStringList names;
    // readdir() returns null both at the end and on failure; only errno tells them apart, so it
    // must start at 0.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") names << fromNative(name);
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0) throw FileSystemError::folderNotRead(folder, error);
    return names;
}

// Links are copied as links, not followed. Sockets, pipes and devices match no branch and are left
// out without an error. When a folder's copy fails, what was made so far stays.
void copyEntry(const QString& from, const QString& to, const std::function<bool()>& stopWanted) {
    if (stopWanted && stopWanted()) throw FileSystemError::notCopied(from, ECANCELED);
    const QByteArray source = native(from);
    const QByteArray target = native(to);
    struct stat info {};
    if (::lstat(source.constData(), &info) != 0) throw FileSystemError::notCopied(from, errno);

    // A name kept from a file system that takes it may be one the target's refuses.
    const auto notMade = [&](int code) {
        return FileSystemError::refusedName(
            FileSystemError::notCopied(from, code), to,
            QStringLiteral("Bitte wählen Sie ein Ziel mit einem Linux-Dateisystem wie ext4."));
    };
    if (S_ISLNK(info.st_mode)) {
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(source.constData(), link.data(), link.size());
        if (length < 0) throw FileSystemError::notCopied(from, errno);
        link.truncate(length);
        // The link's bytes are passed on unchanged, so a relative target is then read from the new
        // place.
        if (::symlink(link.constData(), target.constData()) != 0) throw notMade(errno);
    } else if (S_ISREG(info.st_mode)) {
        if (const int error = copyFile(source, target, info.st_mode & 07777, stopWanted); error != 0) {
            // Stopped, or gone meanwhile: no fault of the target.
            if (error == ECANCELED || (error == ENOENT && ::access(source.constData(), F_OK) != 0))
                throw FileSystemError::notCopied(from, error);
            throw notMade(error);
        }
    } else if (S_ISDIR(info.st_mode)) {
        // Writable for the copy until its entries are in; then the source's mode.
        if (::mkdir(target.constData(), 0700) != 0) throw notMade(errno);
        for (const QString& name : entries(from)) {
            const QString child = from + QLatin1Char('/') + name;
            try {
                copyEntry(child, to + QLatin1Char('/') + name, stopWanted);
            } catch (const FileSystemError& error) {
                // An entry that went away while the folder was copied is simply not in the copy.
                struct stat gone {};
                // ENOENT alone is not enough, since it may concern the target; the entry must
                // really be gone from the source.
                if (error.code() != ENOENT || ::lstat(native(child).constData(), &gone) == 0)
                    throw;
            }
        }
        // Comes last, because a source mode without write permission would keep the entries from
        // being created.
        if (::chmod(target.constData(), info.st_mode & 07777) != 0)
            throw FileSystemError::notCopied(from, errno);
    }
}

// Deletes as much as it can. A caller who needs to know whether everything went must look
// afterwards.
void removeTree(const QString& path, const std::function<bool()>& stopWanted) {
    const QByteArray bytes = native(path);
    struct stat info {};
    if (::lstat(bytes.constData(), &info) != 0) return;
    // lstat reports a link as a link, so it is unlinked and its target left alone. A folder first
    // gets full owner rights, without which its entries could not be listed or removed.
    if (S_ISDIR(info.st_mode)) {
        ::chmod(bytes.constData(), (info.st_mode & 07777) | S_IRWXU);
        // If the folder cannot be listed, rmdir is still tried and succeeds when it is empty.
        try {
            for (const QString& name : entries(path)) {
                // After a stop inside the last subfolder this check is not reached again; the
                // rmdir below then fails on the folder that still has entries.
                if (stopWanted && stopWanted()) return;
                removeTree(path + QLatin1Char('/') + name, stopWanted);
            }
        } catch (const FileSystemError&) {
        }
        ::rmdir(bytes.constData());
    } else {
        ::unlink(bytes.constData());
    }
}

}  // namespace tessora::paths
