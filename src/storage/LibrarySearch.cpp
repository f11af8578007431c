// Full-text search over the names, texts and tags of the documents not in the trash.
#include "storage/DocumentRow.h"
#include "storage/Library.h"
#include "storage/SearchQuery.h"

namespace tessora {

std::optional<QString> Library::ftsQuery(const QString& text) { return SearchQuery::ftsQuery(text); }

QStringList Library::negativeTerms(const QString& text) { return SearchQuery::negativeTerms(text); }

std::vector<SearchHit> Library::search(const QString& text, qint64 limit, SearchFilter filter) {
    const std::optional<SQLQuery> statement = SearchQuery::statement(text, limit, filter);
    if (!statement) return {};
    return readOrEmpty([&] {
        return db_->query(statement->sql, statement->params, [](const SQLiteStatement& row) {
            return SearchHit{mapDocument(row), row.columnText(30).replace(u'\n', u' ')};
        });
    });
}

}  // namespace tessora
