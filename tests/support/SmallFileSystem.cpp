/*
 * Mounts a size-limited tmpfs over a folder and fills it with one file whose tail is then cut off,
 * so that a chosen amount of space is free again.
 */
#include "support/SmallFileSystem.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tessora::test {

namespace {

QString fillName(const QString& root) { return root + QStringLiteral("/.filling"); }

}  // namespace

SmallFileSystem::SmallFileSystem(qint64 bytes) {
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) == 0) {
        mounted_ = true;
    } else {
        why_ = QStringLiteral("no small file system can be mounted here: ") +
               QString::fromLocal8Bit(std::strerror(errno));
    }
}

SmallFileSystem::~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree at once, even while files in it are still open.
    if (mounted_) ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

void SmallFileSystem::fillLeaving(qint64 bytes) {
    const QByteArray name = QFile::encodeName(fillName(path()));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'x');
    qint64 written = 0;
    // A write can be short near the end, so the bytes really taken are summed; the first write
    // that fails or takes nothing ends the loop.
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0) break;
        written += n;
    }
    ::ftruncate(fd, std::max<qint64>(0, written - bytes));
    ::close(fd);
}

void SmallFileSystem::empty() { QFile::remove(fillName(path())); }

bool SmallFileSystem::makeReadOnly() {
    // A remount sets the flags anew, so nosuid and nodev are named again.
    return mounted_ && ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs",
                               MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}

}  // namespace tessora::test
