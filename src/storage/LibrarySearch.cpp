// Full-text search over the names, texts and tags of the documents not in the trash.
#include "storage/DocumentRow.h"
#include "storage/Library.h"
#include "storage/SearchQuery.h"

namespace tessora {

namespace {

// Each run of white space, line breaks included, as one blank; the ends keep theirs, so a snippet
// that begins or ends with the " … " of a cut still does.
QString collapsedWhiteSpace(const QString& text) {
    QString collapsed;
    collapsed.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (!inRun) collapsed += u' ';
            inRun = true;
        } else {
            collapsed += c;
            inRun = false;
        }
    }
    return collapsed;
}

}  // namespace

std::optional<QString> Library::ftsQuery(const QString& text) { return SearchQuery::ftsQuery(text); }

QStringList Library::negativeTerms(const QString& text) { return SearchQuery::negativeTerms(text); }

std::vector<SearchHit> Library::search(const QString& text, qint64 limit, SearchFilter filter) {
    const std::optional<SQLQuery> statement = SearchQuery::statement(text, limit, filter);
    if (!statement) return {};
    return readOrEmpty([&] {
        return db_->query(statement->sql, statement->params, [](const SQLiteStatement& row) {
            // A text layer from OCR spaces its words out with runs of blanks and breaks: a snippet
            // shows each run as one blank.
            return SearchHit{mapDocument(row), collapsedWhiteSpace(row.columnText(30))};
        });
    });
}

}  // namespace tessora
