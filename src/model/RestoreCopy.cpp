// The copy of a backup that a restore makes and checks before it switches to it.
#include "model/RestoreCopy.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"
#include "storage/Library.h"

namespace tessora {

void copyBackupForRestore(const QString& source, const QString& target,
                          const std::function<bool()>& stopWanted) {
    const QString parent = QFileInfo(target).path();
    // The working folder lies in the target's own parent, beside the place it is to take.
    WorkFolder work(parent, leftovers::restoreFolder);
    const QString copy = work.contents();
    try {
        for (const QString& name : paths::entries(source))
            if (name != QLatin1String(leftovers::markerName))
                paths::copyEntry(source + QLatin1Char('/') + name, copy + QLatin1Char('/') + name,
                                 stopWanted);
        // The entries are copied one by one, so the folder's own mode has to be carried over here:
        // 040750 & 07777 gives 0750, without the file type.
        struct stat info {};
        if (::stat(paths::native(source).constData(), &info) == 0)
            ::chmod(paths::native(copy).constData(), info.st_mode & 07777);
        Library::checkCopy(copy, parent, source, stopWanted);
    } catch (...) {
        // Whatever was thrown, a wanted stop leaves the folder where it is instead of spending
        // time on removing it.
        if (stopWanted && stopWanted()) work.leave();
        throw;
    }
    // Reached only after checkCopy() returned without throwing.
    if (const int error = work.moveTo(target); error != 0)
        throw FileSystemError::folderNotCreated(target, error);
}

}  // namespace tessora
