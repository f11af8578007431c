/*
 * Creates a temporary folder on construction and removes it on destruction; when the constructor
 * throws, the destructor never runs.
 */
#include "platform/PrivateFolder.h"

#include <stdlib.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"

namespace tessora {

PrivateFolder::PrivateFolder(const QString& prefix) {
    const QString pattern = QDir(QDir::tempPath()).absoluteFilePath(prefix + QStringLiteral("XXXXXX"));
    // mkdtemp writes the final name over the six X in this buffer, so path_ is taken from it.
    QByteArray name = paths::native(pattern);
    if (!::mkdtemp(name.data())) throw FileSystemError::folderNotCreated(pattern, errno);
    path_ = paths::fromNative(name);
}

PrivateFolder::~PrivateFolder() { paths::removeTree(path_); }

QString PrivateFolder::file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

}  // namespace tessora
