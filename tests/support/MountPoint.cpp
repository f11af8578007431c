/*
 * Makes a temporary folder with an empty subfolder; with Qt's automatic removal off, the
 * destructor deletes the tree.
 */
#include "support/MountPoint.h"

#include <QDir>
#include <QTemporaryDir>

namespace tessora::test {

MountPoint::MountPoint(const QString& name) {
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    base_ = dir.path();
    path_ = base_ + QLatin1Char('/') + name;
    QDir().mkpath(path_);
}

MountPoint::~MountPoint() { QDir(base_).removeRecursively(); }

}  // namespace tessora::test
