// Document lists of a scope in an order, the sidebar counts and the groups of duplicates.
#include <QDateTime>

#include "storage/DocumentRow.h"
#include "storage/Library.h"

namespace tessora {

namespace {

// The terms name the table by its alias d, so the statement they are added to must call documents
// d.
QString sortTerm(DocumentSort sort) {
    switch (sort) {
        case DocumentSort::addedDesc:
            return QStringLiteral("d.added_at DESC");
        case DocumentSort::nameAsc:
            return QStringLiteral("d.name COLLATE NOCASE ASC");
        case DocumentSort::modifiedDesc:
            return QStringLiteral("d.modified_at DESC");
    }
    return QStringLiteral("d.added_at DESC");
}

// The documents of a scope: " WHERE …" and its parameters, appended to `s`.
void appendScopeCondition(SQLQuery& s, const LibraryScope& scope, double now) {
    // Each case brings its own WHERE, so the statement in `s` must not have one yet and must not
    // have reached its ORDER BY. A value is appended together with its question mark, which keeps
    // both in the same order.
    switch (scope.kind) {
        case LibraryScope::Kind::inbox:
            s.sql += QStringLiteral(" WHERE d.state = 'inbox'");
            break;
        case LibraryScope::Kind::all:
            s.sql += QStringLiteral(" WHERE d.state <> 'trash'");
            break;
        case LibraryScope::Kind::recent:
            s.sql += QStringLiteral(" WHERE d.state <> 'trash' AND d.added_at >= ?");
            // The limit is in seconds, like added_at is compared here; a document added exactly at
            // the limit still belongs to the scope.
            s.params.emplace_back(now - LibraryScope::recentWindow);
            break;
        case LibraryScope::Kind::trash:
            s.sql += QStringLiteral(" WHERE d.state = 'trash'");
            break;
        case LibraryScope::Kind::folder:
            // Only documents directly in this group; those of its subgroups are not included.
            s.sql += QStringLiteral(" WHERE d.state <> 'trash' AND d.folder_id = ?");
            s.params.emplace_back(scope.folderID);
            break;
        case LibraryScope::Kind::tag:
            // The tag's documents looked up from its links, not every document tested for the tag.
            s.sql += QStringLiteral(
                " WHERE d.state <> 'trash' AND d.id IN (\n"
                "    SELECT dt.document_id FROM document_tags dt JOIN tags t ON t.id = dt.tag_id\n"
                "    WHERE t.name = ? COLLATE NOCASE)");
            s.params.emplace_back(scope.tagName);
            break;
    }
}

double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

// The time comes in as an argument, so the same arguments give the same statement and values.
// LIMIT holds the last question mark, so its value is appended last: group 7 with limit 50 binds
// 7, then 50. SQLite takes a negative limit as no limit.
SQLQuery Library::documentsQuery(const LibraryScope& scope, DocumentSort sort, qint64 limit, double now) {
    SQLQuery s{documentSelect(), {}};
    appendScopeCondition(s, scope, now);
    s.sql += QStringLiteral(" ORDER BY ") + sortTerm(sort) + QStringLiteral(" LIMIT ?");
    s.params.emplace_back(limit);
    return s;
}

std::vector<LibraryDocument> Library::documents(const LibraryScope& scope, DocumentSort sort, qint64 limit) {
    const SQLQuery s = documentsQuery(scope, sort, limit, now());
    return readOrEmpty([&] {
        return db_->query(s.sql, s.params, [](const SQLiteStatement& row) { return mapDocument(row); });
    });
}

// Uses the same condition as documents(), so it gives the length that list would have without its
// limit.
qint64 Library::documentCount(const LibraryScope& scope) {
    SQLQuery s{QStringLiteral("SELECT COUNT(*) FROM documents d"), {}};
    appendScopeCondition(s, scope, now());
    const std::vector<qint64> counts = readOrEmpty([&] {
        return db_->query(s.sql, s.params, [](const SQLiteStatement& row) { return row.columnInt(0); });
    });
    return counts.empty() ? 0 : counts.front();
}

// Newest first, so a limit cuts off the documents added earliest.
std::vector<StoredDocumentFile> Library::storedFiles(qint64 limit) {
    return readOrEmpty([&] {
        // On a read-only connection of its own: listing a large library takes a while, and the
        // library's connection stays free meanwhile for the reads of the window.
        Database reader(db_->path(), Database::ReadOnly{});
        return reader.query(
            QStringLiteral("SELECT d.uuid, d.filename FROM documents d WHERE d.state <> 'trash'\n"
                           "ORDER BY d.added_at DESC LIMIT ?"),
            {limit}, [](const SQLiteStatement& row) {
                return StoredDocumentFile{row.columnText(0), row.columnText(1)};
            });
    });
}

LibraryCounts Library::counts() {
    LibraryCounts counts;
    const auto states = readOrEmpty([&] {
        return db_->query(
            QStringLiteral("SELECT state, COUNT(*) FROM documents GROUP BY state"), {},
            [](const SQLiteStatement& row) { return std::pair(row.columnText(0), row.columnInt(1)); });
    });
    qint64 total = 0;
    for (const auto& [state, count] : states) {
        total += count;
        if (state == QLatin1String("inbox")) counts.inbox = count;
        if (state == QLatin1String("trash")) counts.trash = count;
    }
    // The total includes the trash, which is taken out again here. With 3 in the inbox, 10 filed
    // and 2 in the trash, the total is 15 and all is 13. A state without documents has no row in
    // the result.
    counts.all = total - counts.trash;
    // Counts only documents in state 'filed', while folderSubtree counts whatever is not in the
    // trash. Groups without such documents get no entry in perFolder.
    const auto perFolder = readOrEmpty([&] {
        return db_->query(
            QStringLiteral("SELECT folder_id, COUNT(*) FROM documents WHERE state = 'filed' AND "
                           "folder_id IS NOT NULL GROUP BY folder_id"),
            {}, [](const SQLiteStatement& row) { return std::pair(row.columnInt(0), row.columnInt(1)); });
    });
    for (const auto& [folder, count] : perFolder) counts.perFolder.insert(folder, count);
    return counts;
}

// Works in two steps: first the hashes shared by several documents outside the trash, then the
// documents for each hash. The largest groups come first, and within a group the document added
// earliest. Documents without a hash are left out, as GROUP BY would otherwise put all the NULLs
// into one group.
std::vector<DuplicateGroup> Library::duplicateGroups() {
    const QStringList hashes = readOrEmpty([&] {
        const auto rows = db_->query(QStringLiteral("SELECT content_hash FROM documents\n"
                                                    "WHERE content_hash IS NOT NULL AND state <> 'trash'\n"
                                                    "GROUP BY content_hash HAVING COUNT(*) > 1\n"
                                                    "ORDER BY COUNT(*) DESC"),
                                     {}, [](const SQLiteStatement& row) { return row.columnText(0); });
        return QStringList(rows.begin(), rows.end());
    });
    const QString sql =
        documentSelect() +
        QStringLiteral(" WHERE d.content_hash = ? AND d.state <> 'trash' ORDER BY d.added_at");
    std::vector<DuplicateGroup> groups;
    for (const QString& hash : hashes) {
        auto documents = readOrEmpty([&] {
            return db_->query(sql, {hash}, [](const SQLiteStatement& row) { return mapDocument(row); });
        });
        // The documents are read by a later query than the hashes, so a group may have shrunk in
        // between; a single document is no duplicate and is dropped.
        if (documents.size() >= 2) groups.push_back({hash, std::move(documents)});
    }
    return groups;
}

}  // namespace tessora
