#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "storage/DocumentRecords.h"
#include "storage/SQLValue.h"

namespace tessora::SearchQuery {

// The typed text split into words: maximal runs of characters that are not white space.
QStringList words(const QString& text);

// The letters, marks and numbers of a text: every other character separates pieces, the pieces are
// joined by one blank ("e-mail" gives "e mail").
QString cleanedTerm(const QString& text);

// A cleaned term as an FTS5 phrase matched by prefix on its last token: "\"" term "\"*". A cleaned term
// holds only letters, marks, numbers and blanks, so nothing inside the quotes needs escaping.
QString phrase(const QString& cleanedTerm);

// The MATCH text of the positive part of a typed text (words, "OR", the column prefixes "name:",
// "text:" and "tag:"), or absent when nothing usable is left.
std::optional<QString> ftsQuery(const QString& text);

// The cleaned terms of the words that begin with "-", in the order typed.
QStringList negativeTerms(const QString& text);

// The statement of a search, or absent when the text has neither a positive query nor an exclusion.
// Its rows are the document columns followed by the snippet in column 30. With a positive query it
// ranks with the function of SearchRanking.h, which every library connection has.
std::optional<SQLQuery> statement(const QString& text, qint64 limit, SearchFilter filter);

}  // namespace tessora::SearchQuery
