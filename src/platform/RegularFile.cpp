/*
 * Opens a path and keeps the descriptor only when fstat on it reports a regular file; otherwise
 * fd_ stays -1 and error_ says why.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/Paths.h"

namespace tessora {

RegularFile::RegularFile(const QString& path) {
    const int fd = ::open(paths::native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::fstat(fd, &status_) != 0) {
        // Saved before close, which may change errno.
        error_ = errno;
        ::close(fd);
        return;
    }
    if (!S_ISREG(status_.st_mode)) {
        error_ = EINVAL;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tessora
