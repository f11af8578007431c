// Opening a library folder under its lock, and closing it.
#include "storage/Library.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "storage/ImportFolder.h"
#include "storage/LibraryOpeningError.h"

namespace tessora {

namespace {

constexpr mode_t privateFolder = 0700;
constexpr mode_t privateFile = 0600;

const QString databaseName = QStringLiteral("tessora.sqlite");
const QString storeName = QStringLiteral("Files");
const QString lockName = QStringLiteral(".tessora.lock");

// The columns the document row and the document operations read.
const QStringList requiredDocumentColumns = {"id",
                                             "uuid",
                                             "name",
                                             "filename",
                                             "ext",
                                             "mime",
                                             "size",
                                             "page_count",
                                             "content_hash",
                                             "folder_id",
                                             "state",
                                             "added_at",
                                             "modified_at",
                                             "doc_date",
                                             "comment",
                                             "url",
                                             "source",
                                             "source_id",
                                             "rating",
                                             "flagged",
                                             "training_excluded",
                                             "token_count",
                                             "ocr_status",
                                             "ocr_updated_at",
                                             "ocr_confidence",
                                             "ocr_error",
                                             "char_count",
                                             "correspondent",
                                             "document_type"};

QString unreadableDatabaseWithFiles() {
    return QStringLiteral(
        "Die Datenbank ist unvollständig oder nicht lesbar, unter Files liegen aber Dateien. Bitte eine "
        "vollständige Sicherung öffnen.");
}

QString emptyDatabaseWithFiles() {
    return QStringLiteral(
        "Die Datenbank enthält keine Dokumente, aber unter Files liegen Dateien. Das ist meist eine "
        "unvollständige Sicherung. Bitte eine vollständige Sicherung öffnen.");
}

QByteArray native(const QString& path) { return paths::native(path); }

// The refusal of a database file that could not be read beside document files: what the read met, in
// words, where it says more than that the file is unreadable (a disk error, a damaged or foreign file,
// a folder in its place); an empty file is the rest of a copy cut short.
[[noreturn]] void refuseUnreadable(const QString& databasePath, const Database::ReadOnlyProbe& probe) {
    const std::optional<SQLiteError> failure = probe.failure();
    const QString root = QFileInfo(databasePath).path();
    if (failure && QFileInfo(databasePath).isFile() && QFileInfo(databasePath).size() == 0)
        throw LibraryOpeningError(*failure, SQLiteError::Kind::emptyFile, root, {});
    if (failure && failure->kind() != SQLiteError::Kind::other) throw LibraryOpeningError(*failure, root);
    throw LibraryError::database(unreadableDatabaseWithFiles());
}

}  // namespace

// The exclusive lock on the folder's lock file: held while the descriptor is open, released by closing
// it. flock(2) locks belong to the open file, so a second opening is refused also inside one process.
// The lock file itself is never deleted: another opening may already hold a lock on it.
class Library::LibraryLock {
public:
    explicit LibraryLock(const QString& root) : path(root + QLatin1Char('/') + lockName) {
        const QByteArray file = native(path);
        int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, privateFile);
        const bool created = fd >= 0;
        if (created)
            ::fchmod(fd, privateFile);  // exactly 0600 whatever the umask
        else if (errno == EEXIST)
            fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0) fail(errno, path);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            fail(code, path);
        }
        descriptor = fd;
        createdFile = created;
    }
    ~LibraryLock() { release(); }
    LibraryLock(const LibraryLock&) = delete;
    LibraryLock& operator=(const LibraryLock&) = delete;

    void release() {
        if (descriptor < 0) return;
        ::close(descriptor);
        descriptor = -1;
    }

    int descriptor = -1;
    QString path;
    bool createdFile = false;

private:
    [[noreturn]] static void fail(int code, const QString& path) {
        if (code == EPERM || code == EACCES || code == EROFS)
            throw SQLiteError(8, QStringLiteral("Die Bibliothek ist schreibgeschützt."),
                              QStringLiteral("readonly"));
        if (code == EWOULDBLOCK) throw LibraryError::locked();
        throw FileSystemError(
            QStringLiteral("Die Sperrdatei „%1“ der Bibliothek konnte nicht geöffnet werden")
                .arg(paths::abbreviatedHome(path)),
            code);
    }
};

Library::Library(const QString& root, const std::function<bool()>& stopWanted)
    : rootURL_(QDir::cleanPath(QFileInfo(root).absoluteFilePath())) {
    // Every database error of the opening reaches the user in German words.
    try {
        open(stopWanted);
    } catch (const LibraryOpeningError&) {
        throw;
    } catch (const SQLiteError& error) {
        throw LibraryOpeningError(error, rootURL_);
    }
}

void Library::open(const std::function<bool()>& stopWanted) {
    const auto stopIfWanted = [&stopWanted] {
        if (stopWanted && stopWanted())
            throw SQLiteError(SQLITE_INTERRUPT, QStringLiteral("interrupted"), "open");
    };
    // What is opened here is closed again by the members' destructors when a later step fails: the
    // connection first, then the lock.
    const bool existed = paths::existsAt(rootURL_);
    paths::createFolders(rootURL_, existed ? std::nullopt : std::optional<mode_t>(privateFolder));

    const QString databasePath = rootURL_ + QLatin1Char('/') + databaseName;
    const QString storePath = rootURL_ + QLatin1Char('/') + storeName;

    libraryLock_ = std::make_unique<LibraryLock>(rootURL_);
    // The folder the lock is taken in is the one this library keeps to.
    rootIdentity_.emplace(rootURL_);
    // Under the lock nothing of an earlier opening is still at work.
    Database::removeAbandonedProbes(databasePath);

    // An incomplete copy of a library: document files without the database that knows them.
    if (FileStore::hasAnyFiles(storePath)) {
        const Database::ReadOnlyProbe probe = Database::probeDocumentCount(databasePath);
        if (probe.kind == Database::ReadOnlyProbe::Kind::unreadable) refuseUnreadable(databasePath, probe);
        if (probe.kind == Database::ReadOnlyProbe::Kind::count && probe.documents == 0)
            throw LibraryError::database(emptyDatabaseWithFiles());
    }

    // Beside the upgrade, which rebuilds the full-text index, one thread checks the file's integrity for
    // it and then walks through the store and compares its folders with the documents for the
    // quarantine. Both read the documents as they were before the upgrade, which changes no document's
    // uuid and adds or removes no document. One after the other they end well before the rebuild, and
    // together they never take more than one core from it. The upgrade begins once the snapshot is
    // held: a reader that comes later to a log that was never written would have to wait for the
    // upgrade's write lock.
    stopIfWanted();
    std::promise<void> snapshot;
    std::future<void> snapshotTaken = snapshot.get_future();
    // The thread keeps the promise of the check: the opening may fail before it has answered.
    std::promise<std::optional<QString>> integrity;
    Database::IntegrityAnswer integrityAnswer = integrity.get_future();
    openingScan_ = std::async(std::launch::async, [storePath, databasePath, &snapshot, stopWanted,
                                                   integrity = std::move(integrity)]() mutable {
        OpeningScan scan;
        std::optional<QSet<QString>> known;
        {
            const std::unique_ptr<Database> reader = Database::openSnapshot(databasePath);
            if (reader) reader->stopWhen(stopWanted);
            snapshot.set_value();
            integrity.set_value(reader ? reader->readIntegrityAnswer() : std::nullopt);
            try {
                if (reader) known = documentUUIDs(*reader);
            } catch (const SQLiteError&) {
                // compared after the opening instead
            }
        }
        scan.folders = FileStore::documentFolders(storePath);
        if (known) scan.unknown = FileStore::unknownFolders(*known, scan.folders);
        return scan;
    });
    snapshotTaken.wait();
    db_ = std::make_unique<Database>(databasePath, std::move(integrityAnswer), stopWanted);
    changesAtOpening_ = db_->totalChanges();
    if (!existed) ::chmod(native(rootURL_).constData(), privateFolder);
    files_ = std::make_unique<FileStore>(storePath);

    // The database file may have been missing above and been created empty just now. (Unsettled
    // folders count as no document files, so this needs nothing settled first.)
    const auto counts = db_->query(QStringLiteral("SELECT COUNT(*) FROM documents"), {},
                                   [](const SQLiteStatement& s) { return s.columnInt(0); });
    if ((counts.empty() || counts.front() == 0) && files_->hasAnyDocumentFiles())
        throw LibraryError::database(emptyDatabaseWithFiles());
    // Before anything lists the documents, and only against a database that is kept: replacements and
    // imports cut short are finished or undone, their leftovers go.
    finishInterruptedWork();

    // Nothing else depends on the import folder: an entry in its way is told when the model watches it.
    importURL_ = ImportFolder::of(rootURL_);
    try {
        ImportFolder::ensure(rootURL_, privateFolder);
        ::chmod(native(importURL_).constData(), privateFolder);
    } catch (const UserError&) {
    }

    loadTermCache();
    validateSchema();
    stopIfWanted();
    // The library's own statements from here on are not the opening's.
    db_->stopWhen({});
}

void Library::checkCopy(const QString& copy, const QString& folder, const QString& original,
                        const std::function<bool()>& stopWanted) {
    try {
        Library opened(copy, stopWanted);
        opened.db().stopWhen(stopWanted);
        opened.db().quickCheck();
        opened.close();
    } catch (const LibraryOpeningError& error) {
        throw LibraryOpeningError(error, error.kind(), folder, original);
    } catch (const SQLiteError& error) {
        throw LibraryOpeningError(error, folder, original);
    }
}

Library::~Library() {
    db_.reset();
    libraryLock_.reset();
}

void Library::close() {
    if (db_) db_->close();
    if (libraryLock_) libraryLock_->release();
}

bool Library::folderIsThere() const { return !rootIdentity_ || rootIdentity_->stillThere(); }

QString Library::goneText() const {
    return QStringLiteral("Der Bibliotheksordner „%1“ ist nicht mehr da: Er wurde gelöscht, verschoben oder "
                          "sein Datenträger entfernt.")
        .arg(paths::abbreviatedHome(rootURL_));
}

std::optional<QString> Library::lastError() const {
    std::lock_guard lock(lastErrorMutex_);
    return lastError_;
}

void Library::clearLastError() {
    std::lock_guard lock(lastErrorMutex_);
    lastError_.reset();
}

void Library::recordFailedRead(const QString& description) {
    std::lock_guard lock(lastErrorMutex_);
    lastError_ = description;
}

void Library::loadTermCache() { termCache_.load(*db_); }

void Library::validateSchema() {
    const auto names = db_->query(QStringLiteral("PRAGMA table_info(documents)"), {},
                                  [](const SQLiteStatement& s) { return s.columnText(1); });
    const QSet<QString> present(names.begin(), names.end());
    QStringList missing;
    for (const QString& column : requiredDocumentColumns)
        if (!present.contains(column)) missing << column;
    if (missing.isEmpty()) return;
    std::sort(missing.begin(), missing.end());
    throw LibraryError::database(QStringLiteral("Schema unvollständig: ") +
                                 missing.join(QStringLiteral(", ")));
}

QSet<QString> Library::documentUUIDs() { return documentUUIDs(*db_); }

QSet<QString> Library::documentUUIDs(Database& db) {
    QSet<QString> known;
    db.forEach(QStringLiteral("SELECT uuid FROM documents"), {},
                 [&](const SQLiteStatement& s) { known.insert(s.columnText(0)); });
    return known;
}

qint64 Library::quarantineOrphanedFiles() {
    // The listing the opening took meanwhile is complete as long as the store has made no folder since,
    // and its comparison holds as long as nothing has been written since either.
    std::optional<OpeningScan> scan;
    if (openingScan_.valid()) scan = openingScan_.get();
    const bool listed = scan && files_->foldersMade() == 0;
    if (listed && scan->unknown && db_->totalChanges() == changesAtOpening_)
        return files_->quarantineUnknown(*scan->unknown) + std::exchange(quarantinedAtOpening_, 0);
    const QStringList folders = listed ? scan->folders : FileStore::documentFolders(files_->root());
    QSet<QString> known;
    try {
        known = documentUUIDs();
    } catch (const UserError&) {
        return std::exchange(quarantinedAtOpening_, 0);
    }
    // Counted once, with what the opening moved there.
    return files_->quarantineOrphans(known, folders) + std::exchange(quarantinedAtOpening_, 0);
}

}  // namespace tessora
