#pragma once

#include <QString>

namespace tessora::unicode {

// True when the two texts are canonically equivalent (equal after NFC normalisation).
bool canonicallyEqual(const QString& a, const QString& b);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);

// The first `count` user-perceived characters of `text` (the whole text when it is shorter).
QString leftGraphemes(const QString& text, qsizetype count);

// True for a code point of the general categories L, M and N (letters, marks, numbers).
bool isAlphanumeric(char32_t codePoint);

}  // namespace tessora::unicode
