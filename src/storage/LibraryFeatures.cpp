// Term features: term ids through the term cache, writing a document's features, reading them back.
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

void Library::insertFeatures(qint64 documentID, const TermCounts& terms) {
    if (terms.isEmpty()) return;
    std::vector<SQLParams> rows;
    rows.reserve(size_t(terms.size()));
    for (auto it = terms.cbegin(); it != terms.cend(); ++it)
        rows.push_back({documentID, termID(it.key()), it.value()});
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
