/*
 * Makes an image file, formats it, ties it to a loop device and mounts that, where each program
 * runs only while why_ is still empty. An empty why_ at the end is what sets mounted_. The
 * destructor's body unmounts before the member folder_ is destroyed, as that deletes the folder
 * tree the mount point lies in.
 */
#include "support/ExfatStick.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace tessora::test {

namespace {

// Runs a program to its end; the empty text when it succeeded, else what went wrong.
QString run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        // Killed and then waited for, so that the process has ended before its QProcess goes.
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" did not finish");
    }
    if (output) *output = process.readAllStandardOutput();
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
}

// Searches these four folders and not PATH, which may lack the sbin ones; empty when the program
// is in none of them.
QString tool(const QString& name) {
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

}  // namespace

ExfatStick::ExfatStick(qint64 bytes) {
    const QString make = tool(QStringLiteral("mkfs.exfat")), mount = tool(QStringLiteral("mount.exfat-fuse")),
                  loop = tool(QStringLiteral("losetup"));
    if (::geteuid() != 0) {
        why_ = QStringLiteral("mounting an exFAT image needs root");
    } else if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        why_ = QStringLiteral("/dev/fuse is missing");
    } else if (make.isEmpty() || mount.isEmpty() || loop.isEmpty()) {
        why_ = QStringLiteral("mkfs.exfat, mount.exfat-fuse or losetup is missing (exfatprogs, exfat-fuse)");
    } else {
        const QString image = folder_.base() + QStringLiteral("/stick.img");
        QFile file(image);
        // Resizing gives the file its length without writing data; the default, 32 << 20, is 32
        // MiB.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
            why_ = QStringLiteral("the image cannot be made");
            return;
        }
        file.close();
        QByteArray device;
        why_ = run(make, {image});
        if (why_.isEmpty()) why_ = run(loop, {QStringLiteral("--find"), QStringLiteral("--show"), image}, &device);
        // losetup prints the device's name with a line end, which must not get into the mount's
        // arguments.
        const QString loopDevice = QString::fromLocal8Bit(device).trimmed();
        if (why_.isEmpty()) {
            why_ = run(mount, {loopDevice, path()});
            // Let go at once: the device stays while the mount holds it and goes with it.
            run(loop, {QStringLiteral("--detach"), loopDevice});
        }
        mounted_ = why_.isEmpty();
    }
}

ExfatStick::~ExfatStick() {
    // A plain unmount fails while something is still open there; the lazy one then takes the mount
    // out of the tree at once.
    if (mounted_ && ::umount2(QFile::encodeName(path()).constData(), 0) != 0)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

}  // namespace tessora::test
