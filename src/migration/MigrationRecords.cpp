/*
 * Turns the outcome of a migration run into German text for the user. A run that returns gives a
 * report, whose counters become one line; a run that fails throws an error built by one of the
 * factories here. Each factory hands the finished sentence to UserError and keeps the raw detail,
 * if there is one, apart in message(), so callers can tell failures apart by kind() and code()
 * without reading the text.
 */
#include "migration/MigrationRecords.h"

namespace tessora {

// The imported count is given even at zero, the other counts only above zero. A run stopped during
// the export script therefore reads "0 Dokumente übernommen · abgebrochen".
QString MigrationReport::summary() const {
    QStringList parts{QString::number(imported) + (imported == 1 ? QStringLiteral(" Dokument übernommen")
                                                                 : QStringLiteral(" Dokumente übernommen"))};
    if (foldersCreated > 0)
        parts << QString::number(foldersCreated) + (foldersCreated == 1
                                                        ? QStringLiteral(" Gruppe angelegt")
                                                        : QStringLiteral(" Gruppen angelegt"));
    if (duplicates > 0) parts << QString::number(duplicates) + QStringLiteral(" bereits vorhanden");
    if (skipped > 0) parts << QString::number(skipped) + QStringLiteral(" ohne Datei übersprungen");
    if (failed > 0) parts << QString::number(failed) + QStringLiteral(" fehlgeschlagen");
    if (cancelled) parts << QStringLiteral("abgebrochen");
    return parts.join(QStringLiteral(" · "));
}

// The three codes with their own case ignore `explained`, and their text leaves `message` out; it
// stays available through message().
MigrationError MigrationError::appleScript(int code, const QString& message, bool explained) {
    QString text;
    switch (code) {
        case -1743:
            // The script lacked the rights to read the previous application's data folder.
            text = QStringLiteral(
                "tessora darf die Daten der bisherigen App nicht lesen. Bitte prüfen Sie die "
                "Zugriffsrechte ihres Datenordners und starten Sie die Übernahme erneut.");
            break;
        case -1712:
            text = QStringLiteral(
                "Die bisherige App hat nicht rechtzeitig geantwortet. Bitte lassen Sie sie geöffnet und "
                "versuchen Sie es erneut.");
            break;
        case -600:
            text = QStringLiteral("Die bisherige App konnte nicht gestartet werden.");
            break;
        default:
            // Only an unexplained error leaves the switch here; an explained one goes on to the
            // text below, which quotes the script's message.
            if (!explained) {
                text = QStringLiteral(
                           "Die Übernahme aus der bisherigen App ist mit einem unerwarteten Fehler "
                           "abgebrochen (Nummer %1). Bitte starten Sie die Übernahme erneut.")
                           .arg(code);
                break;
            }
            text = QStringLiteral("Die bisherige App meldet einen Fehler (") + QString::number(code) +
                   QStringLiteral("): ") + message;
    }
    return MigrationError(Kind::appleScript, code, message, text);
}

MigrationError MigrationError::unreadableExport(const QString& detail) {
    return MigrationError(Kind::unreadableExport, 0, detail,
                          QStringLiteral("Die Exportdatei konnte nicht gelesen werden: ") + detail);
}

// Also the result when the script is there but cannot be read as valid UTF-8, since
// executeExport() treats both alike.
MigrationError MigrationError::scriptMissing() {
    return MigrationError(Kind::scriptMissing, 0, {}, QStringLiteral("Das Übernahme-Skript fehlt im App-Paket."));
}

// A file with content can end here too: parse() drops records with fewer than 12 fields or an
// empty id.
MigrationError MigrationError::noDocuments() {
    return MigrationError(Kind::noDocuments, 0, {},
                          QStringLiteral("Es wurden keine Dokumente gefunden. Ist die Datenbank der bisherigen "
                                         "App geöffnet und enthält sie Dokumente?"));
}

MigrationError MigrationError::workFolder(const QString& detail) {
    return MigrationError(Kind::workFolder, 0, detail,
                          QStringLiteral("Die Übernahme konnte nicht beginnen: ") + detail);
}

QString MigrationError::emptyOrNotUTF8Detail() {
    return QStringLiteral("Die Datei ist leer oder nicht UTF-8-kodiert.");
}

}  // namespace tessora
