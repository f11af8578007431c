#pragma once

#include <QString>
#include <QStringList>

#include "text/FeatureMap.h"

namespace tessora::Tokenizer {

// The most body tokens counted, the most distinct single words kept, the body tokens that form
// word pairs, and the most title tokens.
inline constexpr qsizetype kMaxBodyTokens = 20'000;
inline constexpr qsizetype kMaxSingleTerms = 12'000;
inline constexpr qsizetype kPairTokens = 1'500;
inline constexpr qsizetype kMaxTitleTokens = 80;
// Longer tokens are dropped; numbers must be longer than kMaxDroppedNumber to stay; other words
// need at least kMinWordLength characters.
inline constexpr qsizetype kMaxTokenLength = 48;
inline constexpr qsizetype kMaxDroppedNumber = 3;
inline constexpr qsizetype kMinWordLength = 3;

// The runs of letters, marks and numbers (Unicode categories L, M, N) of `text`, scalar by scalar,
// each lower-cased (locale-independent) and in NFC, in text order.
QStringList rawTokens(const QString& text);

// At most `limit` raw tokens that pass the filter, in text order: tokens longer than 48 characters
// are dropped; tokens made only of numbers stay when longer than 3 characters; other tokens need
// at least 3 characters and must not be stop words. A limit of 0 or below gives the empty list.
QStringList tokens(const QString& text, qsizetype limit);

// The feature map of a document's body text and its title (its name): body words counted (at
// most 20,000 tokens, the 12,000 most frequent distinct words kept), +1 for each pair of
// neighbouring tokens among the first 1,500 (pairs with a token made only of numbers left out),
// +3 for each title token and +2 for each pair of neighbouring title tokens.
FeatureMap features(const QString& text, const QString& title);

// The number of user-perceived characters of a token.
qsizetype characterCount(const QString& text);
// True when the text is not empty and each of its user-perceived characters starts with a number
// (digits, other digits, letter numbers such as Roman numerals, fractions and the like).
bool isNumeric(const QString& text);

}  // namespace tessora::Tokenizer
