/*
 * Prints Qt strings, lists and sets through overloads that GoogleTest finds by argument type.
 */
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt values.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}
// A QSet has no fixed order, so equal sets may print differently.
inline void PrintTo(const QSet<QString>& set, std::ostream* os) {
    PrintTo(QStringList(set.begin(), set.end()), os);
}
