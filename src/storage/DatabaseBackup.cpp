// Copying a live database with SQLite's online backup.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/Paths.h"
#include "storage/Database.h"

namespace tessora {

void Database::backupTo(const QString& path, const std::function<bool()>& stopWanted) {
    Operation op(*this);
    const QByteArray native = paths::native(path);
    // The new file is made here, so that it gets its mode and an existing file is never overwritten.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        throw SQLiteError(SQLITE_CANTOPEN, QStringLiteral("open(2) failed"), QStringLiteral("backup"), error);
    }
    ::close(fd);

    sqlite3* target = nullptr;
    int result = sqlite3_open_v2(path.toUtf8().constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK) {
        if (sqlite3_backup* backup = sqlite3_backup_init(target, "main", handle_, "main")) {
            // In pieces, so that a stop is never kept waiting for the rest of a large database. The
            // connection's lock is held throughout, so no statement of its own changes the source between
            // them.
            constexpr int pagesPerStep = 1024;
            do {
                result =
                    stopWanted && stopWanted() ? SQLITE_INTERRUPT : sqlite3_backup_step(backup, pagesPerStep);
            } while (result == SQLITE_OK);
            sqlite3_backup_finish(backup);
            if (result == SQLITE_DONE) result = SQLITE_OK;
        } else {
            result = sqlite3_errcode(target);
        }
    }
    const QString message = target ? QString::fromUtf8(sqlite3_errmsg(target)) : QString();
    const int systemError = target ? sqlite3_system_errno(target) : 0;
    const int closed = sqlite3_close(target);
    if (result == SQLITE_OK && closed == SQLITE_OK) return;
    QFile::remove(path);
    throw SQLiteError(result != SQLITE_OK ? result : closed, message, QStringLiteral("backup"), systemError);
}

}  // namespace tessora
