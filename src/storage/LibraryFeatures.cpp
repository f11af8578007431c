// Term features: term ids through the term cache, writing a document's features, reading them back.
#include <algorithm>

#include "storage/Database.h"
#include "storage/Library.h"

namespace tessora {

qint32 Library::termID(const QString& term) {
    if (auto cached = termCache_.find(term)) return *cached;
    Database& database = db();
    database.run(QStringLiteral("INSERT OR IGNORE INTO terms(term) VALUES(?)"), {term});
    const auto ids = database.query(QStringLiteral("SELECT id FROM terms WHERE term = ?"), {term},
                                    [](const SQLiteStatement& s) { return s.columnInt(0); });
    if (ids.empty()) throw LibraryError::database(QStringLiteral("Begriff konnte nicht angelegt werden"));
    const qint32 id = memoryTermID(ids.front());
    termCache_.insert(database, term, id);
    return id;
}

void Library::learnTermIDs(const QStringList& terms) {
    Database& database = db();
    std::vector<SQLParams> rows;
    rows.reserve(size_t(terms.size()));
    for (const QString& term : terms) rows.push_back({term});
    database.runMany(QStringLiteral("INSERT OR IGNORE INTO terms(term) VALUES(?)"), rows);
    // The lookups in groups, each group through one statement.
    constexpr qsizetype group = 500;
    for (qsizetype from = 0; from < terms.size(); from += group) {
        const qsizetype count = std::min(group, terms.size() - from);
        QString sql = QStringLiteral("SELECT id, term FROM terms WHERE term IN (?");
        sql += QStringLiteral(",?").repeated(count - 1) + u')';
        SQLParams values;
        values.reserve(size_t(count));
        for (qsizetype i = from; i < from + count; ++i) values.push_back(rows[size_t(i)].front());
        std::vector<std::pair<QString, qint64>> found;
        database.forEach(sql, values, [&](const SQLiteStatement& s) {
            found.emplace_back(s.columnText(1), s.columnInt(0));
        });
        for (const auto& [term, id] : found) termCache_.insert(database, term, memoryTermID(id));
    }
}

void Library::insertFeatures(qint64 documentID, const TermCounts& terms) {
    if (terms.isEmpty()) return;
    // The terms the cache does not know yet get their rows and ids first, all of them at once: one
    // statement for the inserts, one for a group of lookups. A term whose stored text reads back
    // differently (it held text that UTF-8 cannot carry) is looked up on its own.
    std::vector<SQLParams> rows;
    rows.reserve(size_t(terms.size()));
    QStringList unknown;
    for (auto it = terms.cbegin(); it != terms.cend(); ++it) {
        const std::optional<qint32> id = termCache_.find(it.key());
        if (!id) unknown << it.key();
        SQLParams& row = rows.emplace_back();
        row.reserve(3);
        row.emplace_back(documentID);
        if (id)
            row.emplace_back(qint64(*id));
        else
            row.emplace_back();
        row.emplace_back(it.value());
    }
    if (!unknown.isEmpty()) {
        // New terms get their ids in the order of their texts, not in the hash's order of this run, so
        // the same documents give the same ids in every run (the classifier breaks ties by them).
        unknown.sort();
        learnTermIDs(unknown);
        auto row = rows.begin();
        for (auto it = terms.cbegin(); it != terms.cend(); ++it, ++row)
            if ((*row)[1].isNull()) (*row)[1] = termID(it.key());
    }
    db().runMany(QStringLiteral("INSERT OR REPLACE INTO features(document_id, term_id, tf) VALUES(?,?,?)"),
                 rows);
}

std::vector<TermFrequency> Library::features(qint64 documentID) {
    return readOrEmpty(std::vector<TermFrequency>{}, [&] {
        return db().query(
            QStringLiteral("SELECT term_id, tf FROM features WHERE document_id = ? ORDER BY term_id"),
            {documentID}, [](const SQLiteStatement& s) {
                return TermFrequency{memoryTermID(s.columnInt(0)), s.columnInt(1)};
            });
    });
}

}  // namespace tessora
