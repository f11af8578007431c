/*
 * Creates a new file, fills it through one descriptor, then either renames it over a target or
 * leaves it under its own name. Both endings pass through closeOnDisk, after which fd_ is -1, so
 * writes have to come before them. The destructor goes by committed_: as long as it is false, the
 * file is unlinked.
 */
#include "platform/TemporaryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/Descriptors.h"
#include "platform/FileSystemError.h"
#include "platform/Paths.h"

namespace tessora {

namespace {

constexpr mode_t fileMode = 0600;

QByteArray native(const QString& path) { return paths::native(path); }

}  // namespace

TemporaryFile::TemporaryFile(const QString& folder, const QString& name)
    : path_(folder + QLatin1Char('/') + name) {
    fd_ = ::open(native(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd_ < 0) throw FileSystemError::notWritten(path_, errno);
    // Exactly 0600 whatever the umask, before any byte is written; locked while it is written, so that
    // WorkFolder::removeAbandoned leaves it alone.
    if (::fchmod(fd_, fileMode) != 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close and unlink may change errno. A constructor that throws gets no
        // destructor call, so the file is closed and removed here.
        const int code = errno;
        ::close(fd_);
        ::unlink(native(path_).constData());
        throw FileSystemError::notWritten(path_, code);
    }
}

TemporaryFile::~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(native(path_).constData());
}

void TemporaryFile::write(const char* data, std::size_t size) {
    if (const int error = descriptors::writeAll(fd_, data, size); error != 0) fail(error);
}

void TemporaryFile::copyFrom(int source, const std::function<bool()>& stopWanted) {
    if (const int error = descriptors::copyContents(source, fd_, stopWanted); error != 0) fail(error);
}

void TemporaryFile::closeOnDisk() {
    if (::fsync(fd_) != 0) fail(errno);
    // fd_ is cleared before the result of close is known, so the destructor cannot close the same
    // number again.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) fail(errno);
}

void TemporaryFile::commit(const QString& target) {
    closeOnDisk();
    if (::rename(native(path_).constData(), native(target).constData()) != 0) fail(errno);
    // From here path_ no longer names this file, so the destructor must not unlink it.
    committed_ = true;
}

QString TemporaryFile::keep() {
    closeOnDisk();
    committed_ = true;
    return path_;
}

void TemporaryFile::fail(int code) const { throw FileSystemError::notWritten(path_, code); }

}  // namespace tessora
