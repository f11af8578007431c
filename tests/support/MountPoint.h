#pragma once

#include <QString>

namespace tessora::test {

// An empty folder for a test to mount a file system of its own on, inside a new folder in the
// temporary folder. That folder goes with everything in it when the object goes, so whoever mounted
// something on path() unmounts it first.
class MountPoint {
public:
    explicit MountPoint(const QString& name);
    ~MountPoint();
    MountPoint(const MountPoint&) = delete;
    MountPoint& operator=(const MountPoint&) = delete;

    // The folder that holds the mount point, for what belongs beside it (an image file).
    const QString& base() const { return base_; }
    const QString& path() const { return path_; }

private:
    QString base_;
    QString path_;
};

}  // namespace tessora::test
