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

std::optional<qint64> countDocuments(const QString& uri, int flags) {
    sqlite3* connection = nullptr;
    const QByteArray utf8 = uri.toUtf8();
    if (sqlite3_open_v2(utf8.constData(), &connection, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        if (connection) sqlite3_close(connection);
        return std::nullopt;
    }
    std::optional<qint64> count;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection, "SELECT COUNT(*) FROM documents", -1, &statement, nullptr) ==
            SQLITE_OK &&
        statement && sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int64(statement, 0);
    if (statement) sqlite3_finalize(statement);
    sqlite3_close(connection);
    return count;
}

Database::ReadOnlyProbe answer(std::optional<qint64> count) {
    return count ? Database::ReadOnlyProbe::makeCount(*count) : Database::ReadOnlyProbe::makeUnreadable();
}

}  // namespace

Database::ReadOnlyProbe Database::probeDocumentCount(const QString& path) {
    if (!QFileInfo::exists(path)) return ReadOnlyProbe::makeNoDatabase();

    const auto first =
        countDocuments(fileURI(path, {{"mode", "ro"}, {"immutable", "1"}}), SQLITE_OPEN_READONLY);
    if (first && *first > 0) return ReadOnlyProbe::makeCount(*first);

    // Documents may still be only in the write-ahead log: replay it into a private copy.
    const QFileInfo wal(path + "-wal");
    if (!wal.exists() || wal.size() <= 0) return answer(first);

    try {
        const WorkFolder folder(wal.path(), leftovers::probeFolder);
        const QString copy = folder.path() + "/probe.sqlite";
        if (QFile::copy(path, copy) && QFile::copy(wal.filePath(), copy + "-wal"))
            return answer(countDocuments(fileURI(copy, {}), SQLITE_OPEN_READWRITE));
    } catch (const FileSystemError&) {
    }
    // No room for the copy: SQLite reads the log itself (it may create the shared-memory file).
    if (const auto count = countDocuments(fileURI(path, {{"mode", "ro"}}), SQLITE_OPEN_READONLY))
        return answer(count);
    return answer(first);
}

void Database::removeAbandonedProbes(const QString& path) {
    WorkFolder::removeAbandoned(QFileInfo(path).path(), leftovers::probeFolder);
}

}  // namespace tessora
