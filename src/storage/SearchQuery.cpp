#include "storage/SearchQuery.h"

#include "platform/Unicode.h"
#include "storage/DocumentRow.h"
#include "storage/SearchRanking.h"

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

    // All exclusions as one match: a document is left out when it matches any of them. One condition
    // per exclusion would nest the conditions deeper than SQLite allows after about a thousand, and a
    // repeated exclusion would be searched again for nothing.
    QStringList phrases;
    for (const QString& term : exclusions)
        if (!phrases.contains(phrase(term))) phrases << phrase(term);
    const QString excluded = phrases.join(QStringLiteral(" OR "));

    if (!positive) {
        QString sql = QStringLiteral("SELECT ") + documentColumns() +
                      QStringLiteral(", ''\nFROM documents d\nWHERE d.state <> 'trash'") +
                      filterCondition(filter) +
                      QStringLiteral(
                          " AND d.id NOT IN (SELECT rowid FROM documents_fts WHERE documents_fts MATCH ?)\n"
                          "ORDER BY d.added_at DESC\nLIMIT ?");
        return SQLQuery{sql, {excluded, limit}};
    }

    // The best `limit` matches are ranked on the full-text table alone: the trash, the state filters and
    // the exclusions leave documents out as sets of ids, so that no document row is read for a match
    // that does not reach the limit (only the pdf filter reads each match's extension; the '+' keeps
    // SQLite from looking each id of a set up in the full-text index). Only the ranked rows are then
    // joined with their documents and given their snippets. Equal scores keep the order of the ids, as
    // a sort of the matches in index order does.
    SQLParams params{*positive};
    QString conditions = QStringLiteral(
        "\n      AND documents_fts.rowid NOT IN (SELECT id FROM documents WHERE state = 'trash')");
    switch (filter) {
        case SearchFilter::all:
            break;
        case SearchFilter::pdf:
            conditions += QStringLiteral(
                "\n      AND (SELECT d.ext FROM documents d WHERE d.id = documents_fts.rowid) = 'pdf'");
            break;
        case SearchFilter::inbox:
            conditions += QStringLiteral(
                "\n      AND +documents_fts.rowid IN (SELECT id FROM documents WHERE state = 'inbox')");
            break;
        case SearchFilter::filed:
            conditions += QStringLiteral(
                "\n      AND +documents_fts.rowid IN (SELECT id FROM documents WHERE state = 'filed')");
            break;
    }
    if (!phrases.isEmpty()) {
        conditions += QStringLiteral(
            "\n      AND documents_fts.rowid NOT IN (SELECT rowid FROM documents_fts WHERE documents_fts "
            "MATCH ?2)");
        params.emplace_back(excluded);
    }
    params.emplace_back(limit);
    const QString sql = QStringLiteral(
                            "WITH ranked(id, score) AS MATERIALIZED (\n"
                            "    SELECT documents_fts.rowid, %1(documents_fts, 5.0, 1.0, 2.0)\n"
                            "    FROM documents_fts\n"
                            "    WHERE documents_fts MATCH ?1")
                            .arg(QLatin1String(searchRankingFunction)) +
                        conditions +
                        QStringLiteral("\n    ORDER BY 2, 1\n    LIMIT ?%1)\n").arg(params.size()) +
                        QStringLiteral("SELECT ") + documentColumns() +
                        QStringLiteral(
                            ",\n    snippet(documents_fts, 1, '⟦', '⟧', ' … ', 12)\n"
                            "FROM documents_fts\n"
                            "CROSS JOIN ranked r ON r.id = documents_fts.rowid\n"
                            "CROSS JOIN documents d ON d.id = r.id\n"
                            "WHERE documents_fts MATCH ?1\n"
                            "ORDER BY r.score, r.id");
    return SQLQuery{sql, params};
}

}  // namespace tessora::SearchQuery
