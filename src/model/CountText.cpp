/*
 * Builds German count and name texts, with the singular for exactly 1, so zero reads "0
 * Dokumente".
 */
#include "model/CountText.h"

namespace tessora {

QString documentCount(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Dokument") : QStringLiteral(" Dokumente"));
}

QString fileCount(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" Datei") : QStringLiteral(" Dateien"));
}

NamedDocuments namedDocuments(const QStringList& names) {
    constexpr qsizetype named = 5;
    QStringList quoted;
    for (const QString& name : names) quoted << QStringLiteral("„") + name + QStringLiteral("“");
    // mid() stops at the list's end, so no names give an empty text.
    NamedDocuments result{quoted.mid(0, named).join(QStringLiteral(", ")), {}};
    if (names.size() > named) {
        // arg() runs on the literal alone, so a "%1" within a document name stays as it is.
        result.text += QStringLiteral(" und %1 weitere (siehe Details)").arg(names.size() - named);
        result.details = quoted.join(QLatin1Char('\n'));
    }
    return result;
}

}  // namespace tessora
