// Counting the documents of a library file without opening it for writing.
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include "platform/FileSystemError.h"
#include "platform/WorkFolder.h"
#include "storage/Database.h"

namespace tessora {

namespace {

QString fileURI(const QString& path, const QList<std::pair<QString, QString>>& items) {
    QUrl url = QUrl::fromLocalFile(path);
    if (!items.isEmpty()) {
        QUrlQuery query;
        query.setQueryItems(items);
        url.setQuery(query);
    }
    const QString text = url.toString(QUrl::FullyEncoded);
    return text.isEmpty() ? QStringLiteral("file:") + path : text;
}

// The number of documents, or the probe's answer of why they could not be counted.
Database::ReadOnlyProbe countDocuments(const QString& uri, int flags) {
    sqlite3* connection = nullptr;
    const QByteArray utf8 = uri.toUtf8();
    // Reads the message and system error from the connection, so it has to run before the
    // connection is closed.
    const auto failed = [&](int result, const char* context) {
        Database::ReadOnlyProbe probe = Database::ReadOnlyProbe::makeUnreadable();
        // A failed probe never carries the success code, even if preparing returned SQLITE_OK
        // without a statement.
        probe.code = result == SQLITE_OK ? SQLITE_ERROR : result;
        probe.message = connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QString();
        probe.context = QString::fromLatin1(context);
        probe.systemError = connection ? sqlite3_system_errno(connection) : 0;
        return probe;
    };
    if (const int opened = sqlite3_open_v2(utf8.constData(), &connection, flags | SQLITE_OPEN_URI, nullptr);
        opened != SQLITE_OK) {
        const Database::ReadOnlyProbe probe = failed(opened, "open");
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed.
        if (connection) sqlite3_close(connection);
        return probe;
    }
    Database::ReadOnlyProbe probe;
    sqlite3_stmt* statement = nullptr;
    const int prepared =
        sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM documents", -1, &statement, nullptr);
    if (prepared != SQLITE_OK || !statement) {
        probe = failed(prepared, "SELECT COUNT(*) FROM documents");
    } else if (const int stepped = sqlite3_step(statement); stepped == SQLITE_ROW) {
        probe = Database::ReadOnlyProbe::makeCount(sqlite3_column_int64(statement, 0));
    } else {
        probe = failed(stepped, "step");
    }
    // Finalized first, because sqlite3_close refuses with SQLITE_BUSY while a statement is left.
    if (statement) sqlite3_finalize(statement);
    sqlite3_close(connection);
    return probe;
}

bool counted(const Database::ReadOnlyProbe& probe) {
    return probe.kind == Database::ReadOnlyProbe::Kind::count;
}

}  // namespace

Database::ReadOnlyProbe Database::probeDocumentCount(const QString& path) {
    if (!QFileInfo::exists(path)) return ReadOnlyProbe::makeNoDatabase();

    // With immutable=1 SQLite takes no locks and ignores the write-ahead log, so this attempt
    // creates no side files but may count too few documents.
    const ReadOnlyProbe first =
        countDocuments(fileURI(path, {{"mode", "ro"}, {"immutable", "1"}}), SQLITE_OPEN_READONLY);
    // A positive count ends the probe, even if the log would change the number; zero or a failure
    // goes on to the log.
    if (counted(first) && first.documents > 0) return first;

    // Documents may still be only in the write-ahead log: replay it into a private copy.
    const QFileInfo wal(path + "-wal");
    if (!wal.exists() || wal.size() <= 0) return first;

    try {
        const WorkFolder folder(wal.path(), leftovers::probeFolder);
        // SQLite finds a log by name, so the copied log must be the copy's name plus "-wal". The
        // count is complete and its connection closed before the folder object goes out of scope.
        const QString copy = folder.path() + "/probe.sqlite";
        if (QFile::copy(path, copy) && QFile::copy(wal.filePath(), copy + "-wal"))
            return countDocuments(fileURI(copy, {}), SQLITE_OPEN_READWRITE);
    } catch (const FileSystemError&) {
    }
    // No room for the copy: SQLite reads the log itself (it may create the shared-memory file).
    if (const ReadOnlyProbe replayed = countDocuments(fileURI(path, {{"mode", "ro"}}), SQLITE_OPEN_READONLY);
        counted(replayed))
        return replayed;
    // The log could not be read either, so the first answer stands, be it zero or an error.
    return first;
}

// Looks in the directory that holds the database, where probeDocumentCount makes its folders, and
// for the same kind of folder.
void Database::removeAbandonedProbes(const QString& path) {
    WorkFolder::removeAbandoned(QFileInfo(path).path(), leftovers::probeFolder);
}

}  // namespace tessora
