// The backup copy of an open library: a verified copy of its content (database, stored files, import
// folder) in a new folder outside it.
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <future>
#include <utility>
#include <vector>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/WorkFolder.h"
#include "storage/Database.h"
#include "storage/FileStore.h"
#include "storage/Library.h"

namespace tessora {

namespace {

const QString databaseName = QStringLiteral("tessora.sqlite");

const QString walName = databaseName + QStringLiteral("-wal");
const QString shmName = databaseName + QStringLiteral("-shm");

// A backup holds the library's content only. The database comes from the online backup, never from
// the live files and their journals; the lock belongs to the running library (an opening of the copy
// makes its own).
// Nor does it carry the marker of a working folder that a restore from a backup of an earlier
// release may have brought into the library: the backup is no working folder.
bool isLeftOut(const QString& name) {
    return name == databaseName || name == walName || name == shmName ||
           name == databaseName + QStringLiteral("-journal") || name == QStringLiteral(".tessora.lock") ||
           name == QLatin1String(leftovers::markerName);
}

// The check's read-only connection leaves an empty write-ahead log and its index beside the copied
// database; neither holds anything of the library.
void removeCheckJournals(const QString& copy) {
    const QString wal = copy + QLatin1Char('/') + walName;
    if (paths::existsAt(wal) && QFileInfo(wal).size() > 0) return;
    QFile::remove(wal);
    QFile::remove(copy + QLatin1Char('/') + shmName);
}

// A document row's stored file: uuid, file name, and the document's name.
struct StoredFile {
    QString uuid;
    QString filename;
    QString name;
};
using StoredFiles = std::vector<StoredFile>;

// Opens the copied database for reading, runs the quick check and answers the stored file of every
// document row. Read as it was made: an opening for use would rebuild its full-text index first.
StoredFiles checkDatabase(const QString& path, const std::function<bool()>& stopWanted) {
    Database database(path, Database::ReadOnly{});
    database.stopWhen(stopWanted);
    auto rows = database.query(QStringLiteral("SELECT uuid, filename, name FROM documents ORDER BY id"), {},
                               [](const SQLiteStatement& s) {
                                   return StoredFile{s.columnText(0), s.columnText(1), s.columnText(2)};
                               });
    database.quickCheck();
    database.close();
    return rows;
}

// The documents whose stored file the copy lacks, split into those the library lacks as well (missing
// before the copy: no fault of it) and the number of those the copy lost.
struct MissingFiles {
    QStringList alreadyMissing;  // the documents' names
    qint64 lost = 0;
};

MissingFiles missingFiles(const QString& copy, const FileStore& live, const StoredFiles& files,
                          const std::function<bool()>& stopWanted) {
    FileStore store(copy + QStringLiteral("/Files"));
    MissingFiles missing;
    for (const StoredFile& file : files) {
        if (stopWanted && stopWanted()) throw FileSystemError::notCopied(copy, ECANCELED);
        if (paths::existsAt(store.url(file.uuid, file.filename))) continue;
        if (paths::existsAt(live.url(file.uuid, file.filename)))
            ++missing.lost;
        else
            missing.alreadyMissing << file.name;
    }
    return missing;
}

// A backup whose target could not take the copy: the target named, never the library's file.
[[noreturn]] void refuseBackup(const QString& destination, int code) {
    if (code == ENOSPC || code == EDQUOT)
        throw FileSystemError::targetFull(QFileInfo(destination).path(), QStringLiteral("die Sicherung"));
    throw FileSystemError(QStringLiteral("Die Sicherung „%1“ konnte nicht geschrieben werden")
                              .arg(paths::abbreviatedHome(destination)),
                          code);
}

}  // namespace

QStringList Library::makeBackup(const QString& target, const std::function<bool()>& stopWanted) {
    if (paths::existsAt(target))
        throw LibraryError::database(QStringLiteral("Sicherungsziel existiert bereits."));
    // Compared as the kernel reaches them, so ".." and links cannot lead the copy into the library.
    const QString destination = paths::resolved(target);
    const QString root = paths::resolved(rootURL());
    if (paths::isSameOrInside(destination, root))
        throw LibraryError::database(QStringLiteral("Sicherung darf nicht in der Bibliothek liegen."));

    if (!folderIsThere()) throw UserError(goneText());
    db().checkpoint();

    // Everything is written into a hidden sibling that gets the backup's name only once verified.
    const QString parent = QFileInfo(destination).path();
    std::optional<WorkFolder> running;
    try {
        running.emplace(parent, leftovers::backupFolder);
    } catch (const FileSystemError& error) {
        throw FileSystemError::folderNotCreated(destination, error.code());
    }
    // Stopped by the program's end, the copy so far is left to the next start's sweep.
    const auto leaveWhenStopped = [&] {
        if (stopWanted && stopWanted()) running->leave();
    };
    const QString work = running->contents();
    try {
        db().backupTo(work + QLatin1Char('/') + databaseName, stopWanted);
    } catch (const SQLiteError& error) {
        leaveWhenStopped();
        // The copy is what ran out of room or may not be written, not the library's database.
        const SQLiteError::Kind kind = error.kind();
        if (kind == SQLiteError::Kind::diskFull) refuseBackup(destination, ENOSPC);
        if (kind == SQLiteError::Kind::readOnly)
            refuseBackup(destination, error.systemError() != 0 ? error.systemError() : EACCES);
        throw;
    }
    // The copied database is checked while the other files are copied; a failure of either waits for
    // the other before the working folder goes.
    std::future<StoredFiles> checked =
        std::async(std::launch::async, checkDatabase, work + QLatin1Char('/') + databaseName, stopWanted);
    try {
        const QStringList names = paths::entries(root);
        for (const QString& name : names)
            if (!isLeftOut(name))
                paths::copyEntry(root + QLatin1Char('/') + name, work + QLatin1Char('/') + name, stopWanted);
    } catch (const FileSystemError& error) {
        checked.wait();
        leaveWhenStopped();
        // A full target is named as such, never by the library's file that did not fit.
        if (error.isDiskFull()) refuseBackup(destination, error.code());
        throw;
    } catch (...) {
        checked.wait();
        leaveWhenStopped();
        throw;
    }

    StoredFiles stored;
    MissingFiles missing;
    try {
        stored = checked.get();
        // Gone meanwhile: what was copied is not the library.
        if (!folderIsThere()) throw UserError(goneText());
        removeCheckJournals(work);
        missing = missingFiles(work, files(), stored, stopWanted);
    } catch (...) {
        leaveWhenStopped();
        throw;
    }
    if (missing.lost > 0)
        throw LibraryError::database(
            QStringLiteral(
                "Sicherung unvollständig: %1 in der Bibliothek eine Datei, die in der Kopie fehlt; "
                "sie wurde vermutlich während der Sicherung geändert oder entfernt. Die Sicherung "
                "wurde nicht angelegt. Bitte sichern Sie erneut, wenn kein Import und keine "
                "Texterkennung läuft.")
                .arg(missing.lost == 1 ? QStringLiteral("1 Dokument hat")
                                       : QStringLiteral("%1 Dokumente haben").arg(missing.lost)));

    struct stat info {};
    if (::stat(paths::native(root).constData(), &info) == 0)
        ::chmod(paths::native(work).constData(), info.st_mode & 07777);
    if (const int error = running->moveTo(destination); error != 0) {
        if (error == EEXIST || error == ENOTEMPTY)
            throw LibraryError::database(QStringLiteral("Sicherungsziel existiert bereits."));
        throw FileSystemError::folderNotCreated(destination, error);
    }
    return missing.alreadyMissing;
}

}  // namespace tessora
