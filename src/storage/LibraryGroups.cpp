// The tree of groups with its counts and paths, group creation, renaming and deletion, tags with their
// counts, fixed rules and page bookmarks.
#include <QDateTime>

#include "storage/FolderTree.h"
#include "storage/Library.h"

namespace tessora {

namespace {

// mapFolder reads these columns by position, so a column added, removed or moved here needs the
// same change there.
const QString folderColumns = QStringLiteral("id, parent_id, name, sort_index, color_hex, created_at");

LibraryFolder mapFolder(const SQLiteStatement& row) {
    LibraryFolder f;
    f.id = row.columnInt(0);
    f.parentID = row.columnOptionalInt(1);
    f.name = row.columnText(2);
    f.sortIndex = row.columnInt(3);
    f.colorHex = row.columnOptionalText(4);
    f.createdAt = row.columnDouble(5);
    return f;
}

// The parent id as bound: NULL for a top-level group.
SQLValue parentValue(const std::optional<qint64>& parentID) {
    return parentID ? SQLValue(*parentID) : SQLValue();
}

// The table "sub" of the ids of a group (the statement's first value) and of every group below it.
// UNION, not UNION ALL: a loop of parents in a damaged file then ends instead of running forever.
const QString subtreeTable = QStringLiteral(
    "WITH RECURSIVE sub(id) AS (\n"
    "    SELECT id FROM folders WHERE id = ?\n"
    "    UNION\n"
    "    SELECT f.id FROM folders f JOIN sub ON f.parent_id = sub.id\n"
    ")\n");

// Seconds since 1970 with the milliseconds as fraction: 1500 ms becomes 1.5.
double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

// A group name trimmed of white space and line breaks; a blank one is refused.
QString validName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) throw LibraryError::invalidName();
    return trimmed;
}

// Runs a statement that writes a group's name; a name taken under the same parent is refused.
template <typename Body>
auto writingName(const QString& name, Body&& body) {
    try {
        return body();
    } catch (const SQLiteError& error) {
        // 19 is SQLite's SQLITE_CONSTRAINT, taken here as a name clash under the same parent.
        // Other errors pass through unchanged.
        if (error.code() == 19) throw LibraryError::duplicateFolder(name);
        throw;
    }
}

}  // namespace

std::vector<LibraryFolder> Library::allFolders() { return allFolders(*db_); }

// Takes the connection as an argument, so the same list can be read through one other than db_.
// Groups with equal sort_index fall back to their names; NOCASE ignores case for ASCII letters
// only, so "Ä" and "ä" still count as different.
std::vector<LibraryFolder> Library::allFolders(Database& db) {
    return readOrEmpty([&] {
        return db.query(QStringLiteral("SELECT ") + folderColumns +
                            QStringLiteral(" FROM folders ORDER BY sort_index, name COLLATE NOCASE"),
                        {}, mapFolder);
    });
}

std::optional<LibraryFolder> Library::folder(qint64 id) {
    return readOrEmpty([&]() -> std::optional<LibraryFolder> {
        auto rows = db_->query(
            QStringLiteral("SELECT ") + folderColumns + QStringLiteral(" FROM folders WHERE id = ?"), {id},
            mapFolder);
        if (rows.empty()) return std::nullopt;
        return rows.front();
    });
}

std::optional<LibraryFolder> Library::findFolder(const QString& name, std::optional<qint64> parentID) {
    return readOrEmpty([&]() -> std::optional<LibraryFolder> {
        // IS instead of = lets a bound NULL match the top-level groups; a comparison with = NULL
        // is never true in SQL and would find none of them.
        auto rows =
            db_->query(QStringLiteral("SELECT ") + folderColumns +
                           QStringLiteral(" FROM folders WHERE name = ? COLLATE NOCASE AND parent_id IS ?"),
                       {name, parentValue(parentID)}, mapFolder);
        if (rows.empty()) return std::nullopt;
        return rows.front();
    });
}

qint64 Library::createFolder(const QString& name, std::optional<qint64> parentID) {
    const QString trimmed = validName(name);
    // A new group goes behind its siblings: indexes 0, 1 and 4 give 5. Without siblings MAX is
    // NULL, COALESCE makes it -1, and the first group gets 0. Gaps left by deleted groups are not
    // filled.
    const auto next = db_->query(
        QStringLiteral("SELECT COALESCE(MAX(sort_index), -1) + 1 FROM folders WHERE parent_id IS ?"),
        parentID ? SQLParams{*parentID} : SQLParams{nullptr},
        [](const SQLiteStatement& row) { return row.columnInt(0); });
    const qint64 sortIndex = next.empty() ? 0 : next.front();
    const double createdAt = now();
    const SQLParams params = parentID ? SQLParams{*parentID, trimmed, sortIndex, createdAt}
                                      : SQLParams{nullptr, trimmed, sortIndex, createdAt};
    return writingName(trimmed, [&] {
        return db_->run(
            QStringLiteral("INSERT INTO folders(parent_id, name, sort_index, created_at) VALUES(?,?,?,?)"),
            params);
    });
}

void Library::renameFolder(qint64 id, const QString& name) {
    // The trimmed name is both stored and shown in the error, so the user sees the text that
    // really clashed. An id without a row matches nothing in the UPDATE, and no notFound is raised
    // for it here, unlike in deleteFolder.
    const QString trimmed = validName(name);
    writingName(trimmed, [&] {
        return db_->run(QStringLiteral("UPDATE folders SET name = ? WHERE id = ?"), {trimmed, id});
    });
}

// Moves the documents of the group and of every group below it up to the deleted group's parent,
// then deletes the group. If group 5 lies under 2 and holds 7, the documents of 5 and 7 all end up
// in 2. One transaction covers the reads and both writes, so the documents are not moved without
// the group going too.
void Library::deleteFolder(qint64 id) {
    db_->transaction([&] {
        const auto parents = db_->query(QStringLiteral("SELECT parent_id FROM folders WHERE id = ?"), {id},
                                        [](const SQLiteStatement& row) { return row.columnOptionalInt(0); });
        // Null stands for two cases here, a top-level group and an id without a row; the check of
        // ids below tells them apart. The pointer leads into parents, which therefore has to
        // outlive its last use.
        const qint64* parent = parents.empty() || !parents.front() ? nullptr : &*parents.front();

        const auto ids = db_->query(subtreeTable + QStringLiteral("SELECT id FROM sub"), {id},
                                    [](const SQLiteStatement& row) { return row.columnInt(0); });
        // The recursion starts from the group's own row, so an existing group yields at least its
        // own id and an empty result means the id is unknown. Nothing has been written yet at this
        // point.
        if (ids.empty()) throw LibraryError::notFound();

        QStringList placeholders;
        for (size_t i = 0; i < ids.size(); ++i) placeholders << QStringLiteral("?");
        SQLParams params;
        QString sql;
        // With a parent the documents become 'filed' there; without one they have no group left
        // and return to the inbox. Documents in the trash keep their state in both branches, but
        // their folder_id changes as well, so they no longer point to the group.
        if (parent) {
            sql = QStringLiteral(
                "UPDATE documents\n"
                "SET folder_id = ?, state = CASE WHEN state = 'trash' THEN 'trash' ELSE 'filed' END,\n"
                "    modified_at = ?\n"
                "WHERE folder_id IN (");
            params.emplace_back(*parent);
        } else {
            sql = QStringLiteral(
                "UPDATE documents\n"
                "SET folder_id = NULL, state = CASE WHEN state = 'trash' THEN 'trash' ELSE 'inbox' END,\n"
                "    modified_at = ?\n"
                "WHERE folder_id IN (");
        }
        sql += placeholders.join(u',') + u')';
        // The values must follow the order of the question marks: the parent if there is one, the
        // time, then the ids. For parent 2 and groups 5 and 7 that is 2, now, 5, 7; for a
        // top-level group the list starts with the time.
        params.emplace_back(now());
        for (qint64 member : ids) params.emplace_back(member);
        db_->run(sql, params);
        // Has to come after the UPDATE, when no document refers to the group or its subgroups any
        // more.
        db_->run(QStringLiteral("DELETE FROM folders WHERE id = ?"), {id});
    });
}

// Lists the group itself and all groups below it, each with the number of its own documents, not
// those of its subgroups. The count is a subquery per group instead of a join, so a group without
// documents stays in the list with 0.
std::vector<Library::FolderContent> Library::folderSubtree(qint64 id) {
    return readOrEmpty([&] {
        return db_->query(
            subtreeTable + QStringLiteral("SELECT sub.id, (SELECT COUNT(*) FROM documents d\n"
                                          "    WHERE d.folder_id = sub.id AND d.state <> 'trash')\n"
                                          "FROM sub"),
            {id}, [](const SQLiteStatement& row) {
                return FolderContent{row.columnInt(0), row.columnInt(1)};
            });
    });
}

std::vector<FolderNode> Library::folderTree() { return folderTree(counts()); }

// For callers that already hold the counts, which saves querying them again. perFolder has no
// entry for a group without filed documents.
std::vector<FolderNode> Library::folderTree(const LibraryCounts& counts) {
    return FolderTree::build(allFolders(), counts.perFolder);
}

QHash<qint64, QString> Library::folderPathMap() { return FolderTree::paths(allFolders()); }

// A tag on three documents, one of them in the trash, is counted as 2. The inner join leaves out
// tags without links, and a tag found only on documents in the trash drops out too.
std::vector<std::pair<QString, qint64>> Library::allTags() {
    return readOrEmpty([&] {
        return db_->query(
            // The trash's ids are read once from the state index; joining every tagged document's row
            // to test its state would read a row per tag link.
            QStringLiteral("SELECT t.name, COUNT(dt.document_id)\n"
                           "FROM tags t\n"
                           "JOIN document_tags dt ON dt.tag_id = t.id\n"
                           "WHERE dt.document_id NOT IN (SELECT id FROM documents WHERE state = 'trash')\n"
                           "GROUP BY t.id\n"
                           "ORDER BY t.name COLLATE NOCASE"),
            {}, [](const SQLiteStatement& row) { return std::pair(row.columnText(0), row.columnInt(1)); });
    });
}

// Disabled rules are returned as well, so the caller has to look at the flag. The keywords are
// stored as one text, written by joinKeywords in addRule and split again here.
std::vector<FilingRule> Library::rules() {
    return readOrEmpty([&] {
        return db_->query(
            QStringLiteral("SELECT id, folder_id, keywords, enabled FROM rules ORDER BY folder_id"), {},
            [](const SQLiteStatement& row) {
                return FilingRule{row.columnInt(0), row.columnInt(1),
                                  FilingRule::splitKeywords(row.columnText(2)), row.columnInt(3) != 0};
            });
    });
}

qint64 Library::addRule(qint64 folderID, const QStringList& keywords) {
    const QString stored = FilingRule::joinKeywords(keywords);
    // Tests the joined text, the form that is stored, so a rule without any keyword text is
    // refused with the same error as a blank group name.
    if (stored.isEmpty()) throw LibraryError::invalidName();
    return db_->run(
        QStringLiteral("INSERT INTO rules(folder_id, keywords, enabled, created_at) VALUES(?,?,1,?)"),
        {folderID, stored, now()});
}

std::vector<DocumentBookmark> Library::bookmarks(qint64 documentID) {
    return readOrEmpty([&] {
        return db_->query(
            QStringLiteral("SELECT id, document_id, page_index, label, created_at FROM bookmarks "
                           "WHERE document_id = ? ORDER BY page_index"),
            {documentID}, [](const SQLiteStatement& row) {
                // The fields are filled by position, so the SELECT's column order has to match
                // this list.
                return DocumentBookmark{row.columnInt(0), row.columnInt(1), row.columnInt(2),
                                        row.columnText(3), row.columnDouble(4)};
            });
    });
}

qint64 Library::addBookmark(qint64 documentID, qint64 pageIndex, const QString& label) {
    return db_->run(
        QStringLiteral("INSERT INTO bookmarks(document_id, page_index, label, created_at) VALUES(?,?,?,?)"),
        {documentID, pageIndex, label, now()});
}

}  // namespace tessora
