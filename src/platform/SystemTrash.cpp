#include "platform/SystemTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tessora::SystemTrash {

bool moveToTrash(const QString& path) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome)) return false;
    return QFile::moveToTrash(path);
}

}  // namespace tessora::SystemTrash
