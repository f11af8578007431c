#include "storage/SearchQuery.h"

#include "platform/Unicode.h"
#include "storage/DocumentRow.h"

namespace tessora::SearchQuery {

namespace {

// Splits at every code point for which `separates` holds, dropping empty pieces.
template <typename Pred>
QStringList splitAt(const QString& text, Pred separates) {
    QStringList pieces;
    QString piece;
    for (const char32_t c : text.toUcs4()) {
        if (separates(c)) {
            if (!piece.isEmpty()) pieces << piece;
            piece.clear();
        } else {
            piece += QChar::fromUcs4(c);
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces;
}

const QString orToken = QStringLiteral("OR");

QString filterCondition(SearchFilter filter) {
    switch (filter) {
        case SearchFilter::all:
            return {};
        case SearchFilter::pdf:
            return QStringLiteral(" AND d.ext = 'pdf'");
        case SearchFilter::inbox:
            return QStringLiteral(" AND d.state = 'inbox'");
        case SearchFilter::filed:
            return QStringLiteral(" AND d.state = 'filed'");
    }
    return {};
}

}  // namespace

QStringList words(const QString& text) {
    return splitAt(text, [](char32_t c) { return QChar::isSpace(c); });
}

QString cleanedTerm(const QString& text) {
    return splitAt(text, [](char32_t c) { return !unicode::isAlphanumeric(c); }).join(u' ');
}

QString phrase(const QString& cleanedTerm) { return u'"' + cleanedTerm + QStringLiteral("\"*"); }

std::optional<QString> ftsQuery(const QString& text) {
    QStringList tokens;
    for (const QString& word : words(text)) {
        if (word.toUpper() == orToken) {
            if (!tokens.isEmpty() && tokens.last() != orToken) tokens << orToken;
            continue;
        }
        if (word.startsWith(u'-')) continue;  // an exclusion
        QString column;
        QString toClean = word;
        const qsizetype colon = word.indexOf(u':');
        if (colon >= 0) {
            const QString prefix = word.left(colon).toLower();
            const QString rest = word.mid(colon + 1);
            if (!rest.isEmpty() && (prefix == u"name" || prefix == u"text" || prefix == u"tag")) {
                column = prefix == u"tag" ? QStringLiteral("tags_text") : prefix;
                toClean = rest;
            }
        }
        const QString term = cleanedTerm(toClean);
        if (term.isEmpty()) continue;
        tokens << (column.isEmpty() ? phrase(term) : column + u':' + phrase(term));
    }
    while (!tokens.isEmpty() && tokens.last() == orToken) tokens.removeLast();
    while (!tokens.isEmpty() && tokens.first() == orToken) tokens.removeFirst();
    if (tokens.isEmpty()) return std::nullopt;
    return tokens.join(u' ');
}

QStringList negativeTerms(const QString& text) {
    QStringList terms;
    for (const QString& word : words(text)) {
        if (!word.startsWith(u'-')) continue;
        const QString term = cleanedTerm(word.mid(1));
        if (!term.isEmpty()) terms << term;
    }
    return terms;
}

std::optional<SQLQuery> statement(const QString& text, qint64 limit, SearchFilter filter) {
    const std::optional<QString> positive = ftsQuery(text);
    const QStringList exclusions = negativeTerms(text);
    if (!positive && exclusions.isEmpty()) return std::nullopt;

    QString conditions = filterCondition(filter);
    SQLParams params;
    if (positive) params.emplace_back(*positive);
    for (const QString& term : exclusions) {
        conditions +=
            QStringLiteral(" AND d.id NOT IN (SELECT rowid FROM documents_fts WHERE documents_fts MATCH ?)");
        params.emplace_back(phrase(term));
    }
    params.emplace_back(limit);

    QString sql = QStringLiteral("SELECT ") + documentColumns();
    if (positive) {
        sql += QStringLiteral(
                   ",\n    snippet(documents_fts, 1, '⟦', '⟧', ' … ', 12)\n"
                   "FROM documents_fts\n"
                   "JOIN documents d ON d.id = documents_fts.rowid\n"
                   "WHERE documents_fts MATCH ? AND d.state <> 'trash'") +
               conditions + QStringLiteral("\nORDER BY bm25(documents_fts, 5.0, 1.0, 2.0)\nLIMIT ?");
    } else {
        sql += QStringLiteral(", ''\nFROM documents d\nWHERE d.state <> 'trash'") + conditions +
               QStringLiteral("\nORDER BY d.added_at DESC\nLIMIT ?");
    }
    return SQLQuery{sql, params};
}

}  // namespace tessora::SearchQuery
