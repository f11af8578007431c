/*
 * Builds the metadata a batch passes for its files and turns a report's counts and failures into
 * German text, without changing the report.
 */
#include "import/ImportRecords.h"

namespace tessora {

// Everything else keeps its default, so the source is "import" and text extraction is on.
ImportMetadata ImportMetadata::forImport(std::optional<qint64> folderID, DocumentState state) {
    ImportMetadata metadata;
    metadata.folderID = folderID;
    metadata.state = state;
    return metadata;
}

QString ImportReport::summary() const {
    // A verb or noun after a count agrees with it ("1 wartet", "2 warten").
    QStringList parts;
    // A zero count adds no part: three imported files and one warning give "3 importiert, 1
    // Warnung".
    if (!importedIDs.empty()) parts << QStringLiteral("%1 importiert").arg(importedIDs.size());
    if (duplicates > 0) parts << QStringLiteral("%1 bereits vorhanden").arg(duplicates);
    if (!deferred.isEmpty())
        parts << (deferred.size() == 1
                      ? QStringLiteral("1 wartet auf Abschluss des Schreibvorgangs")
                      : QStringLiteral("%1 warten auf Abschluss des Schreibvorgangs").arg(deferred.size()));
    if (!failed.empty()) parts << QStringLiteral("%1 fehlgeschlagen").arg(failed.size());
    if (!warnings.isEmpty())
        parts << (warnings.size() == 1 ? QStringLiteral("1 Warnung")
                                       : QStringLiteral("%1 Warnungen").arg(warnings.size()));
    if (cancelled) parts << QStringLiteral("abgebrochen");
    // Created folders add no part, so a run that only created folders also reads "Nichts zu
    // importieren".
    return parts.isEmpty() ? QStringLiteral("Nichts zu importieren") : parts.join(QStringLiteral(", "));
}

QStringList ImportReport::failureLines() const {
    QStringList lines;
    for (const Failure& failure : failed) {
        // Searched for with its quotes, so a message holding only the bare name still gets the
        // prefix.
        const QString quoted = QStringLiteral("„") + failure.name + QStringLiteral("“");
        lines << (failure.message.contains(quoted)
                      ? failure.message
                      : quoted + QStringLiteral(" konnte nicht importiert werden: ") + failure.message);
    }
    return lines;
}

}  // namespace tessora
