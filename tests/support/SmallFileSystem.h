#pragma once

#include <QString>
#include <optional>

#include "support/MountPoint.h"

namespace tessora::test {

// A small tmpfs of its own mounted on a new folder, for what a nearly full disk does. Mounting needs
// the right to mount (root); where it is missing, mounted() is false and why() says so, for a skip.
// Unmounted, with everything in it, when the object goes.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }
    const QString& path() const { return folder_.path(); }

    // Fills the file system with one file until nothing is left, then gives `bytes` of it back.
    void fillLeaving(qint64 bytes);
    // Removes the filling again.
    void empty();
    // Mounts it again read-only, so that nothing in it can be changed, not even by root; whether it is.
    bool makeReadOnly();

private:
    MountPoint folder_{QStringLiteral("disk")};
    QString why_;
    bool mounted_ = false;
};

}  // namespace tessora::test
