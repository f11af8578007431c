#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessora::unicode {

// True when the two texts are canonically equivalent (equal after NFC normalisation).
bool canonicallyEqual(const QString& a, const QString& b);

// Number of user-perceived characters (grapheme clusters).
qsizetype graphemeCount(const QString& text);

// The first `count` user-perceived characters of `text` (the whole text when it is shorter).
QString leftGraphemes(const QString& text, qsizetype count);

// The bytes as UTF-8; absent when they are not valid UTF-8. A prefix cut off a longer text (`cut`)
// loses an incomplete sequence at its end first, so a cut inside a character is no error.
std::optional<QString> strictUtf8(QByteArray bytes, bool cut);

// True for a code point of the general categories L, M and N (letters, marks, numbers).
bool isAlphanumeric(char32_t codePoint);

}  // namespace tessora::unicode
