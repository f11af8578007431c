#pragma once

#include <QString>

#include "support/MountPoint.h"

namespace tessora::test {

// An exFAT stick for what that file system refuses: an image file in the temporary folder, made with
// mkfs.exfat (Debian's exfatprogs) and mounted through FUSE (exfat-fuse) on a loop device. Mounting
// needs root, /dev/fuse and a free loop device; where one of them or a program is missing, mounted()
// is false and why() says what, for a skip. Unmounted, and the image removed, when the object goes.
class ExfatStick {
public:
    explicit ExfatStick(qint64 bytes = 32 << 20);
    ~ExfatStick();
    ExfatStick(const ExfatStick&) = delete;
    ExfatStick& operator=(const ExfatStick&) = delete;

    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }
    // The stick's root folder.
    const QString& path() const { return folder_.path(); }

private:
    MountPoint folder_{QStringLiteral("stick")};
    QString why_;
    bool mounted_ = false;
};

}  // namespace tessora::test
