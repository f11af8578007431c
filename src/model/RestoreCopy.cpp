// The copy of a backup that a restore makes and checks before it switches to it.
#include "model/RestoreCopy.h"

#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"
#include "storage/Library.h"

namespace tessora {

void copyBackupForRestore(const QString& source, const QString& target) {
    const QString parent = QFileInfo(target).path();
    const WorkFolder work(parent, leftovers::restoreFolder);
    const QString copy = work.path() + QStringLiteral("/Bibliothek");
    paths::copyEntry(source, copy);
    Library::checkCopy(copy, QFileInfo(target).path(), source);
    if (const int error = paths::renameWithoutReplacing(copy, target); error != 0)
        throw FileSystemError::folderNotCreated(target, error);
}

}  // namespace tessora
