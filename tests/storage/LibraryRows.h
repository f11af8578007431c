/*
 * Writes document rows with their tags into a library by plain SQL and collects ids from results
 * for comparison. A test sets just the fields of DocumentRow that matter to it, passes the row to
 * insertRow and keeps the id, which it later expects in the list that idsOf makes.
 */
#pragma once

#include <QStringList>
#include <QUuid>
#include <optional>

#include "storage/Library.h"

namespace tessora::test {

// A document row written straight into a library's tables (with its tags), for the list, search and
// group tests.
struct DocumentRow {
    QString name = QStringLiteral("Dokument");
    QString text{};
    QString state = QStringLiteral("inbox");
    std::optional<qint64> folder{};
    QStringList tags{};
    std::optional<QString> hash{};
    double addedAt = 1000;
    QString ext = QStringLiteral("pdf");
    bool trainingExcluded = false;
};

// The tags are stored twice, joined by blanks in tags_text and as rows of document_tags, and
// addedAt also serves as modified_at.
inline qint64 insertRow(Library& library, const DocumentRow& row) {
    Database& db = library.db();
    const qint64 id = db.run(
        "INSERT INTO documents(uuid, name, filename, ext, text, state, folder_id, content_hash, added_at, "
        "modified_at, training_excluded, tags_text) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)",
        {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), row.name, row.name + "." + row.ext,
         row.ext, row.text, row.state, row.folder, row.hash, row.addedAt, row.addedAt,
         row.trainingExcluded ? 1 : 0, row.tags.join(' ')});
    for (const QString& tag : row.tags) {
        // A tag that another row already brought is kept, and the next statement finds its id by
        // name.
        db.run("INSERT OR IGNORE INTO tags(name) VALUES(?)", {tag});
        db.run("INSERT INTO document_tags(document_id, tag_id) SELECT ?, id FROM tags WHERE name = ?",
               {id, tag});
    }
    return id;
}

template <typename Rows>
QList<qint64> idsOf(const Rows& rows) {
    QList<qint64> ids;
    for (const auto& row : rows) {
        // Search hits hold their row in `document`; other rows carry the id themselves.
        if constexpr (requires { row.document; })
            ids << row.document.id;
        else
            ids << row.id;
    }
    return ids;
}

}  // namespace tessora::test
