/*
 * Turns an SQLite result code, the place it came from and the errno beneath it into a Kind, and
 * the Kind into the German text shown to the user. The constructor passes the result of kindOf()
 * through reason() to its base class before the error's own fields exist, so both are static and
 * take all they need as arguments. Later calls of kind() work the Kind out again from the stored
 * fields, while detail() formats the same fields for the log.
 */
#include "storage/SQLiteError.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/FileSystemError.h"

namespace tessora {

QString SQLiteError::detail() const {
    // The two-argument arg() fills both places in one pass, so a "%3" that happens to stand in the
    // context stays text and is not replaced by the message.
    return QStringLiteral("SQLite-Fehler %1 bei %2: %3").arg(code_).arg(context_, message_);
}

// Whole sentences with no leading space: a text put before them must end in a space, as those in
// reason() do.
QString SQLiteError::restoreABackup() {
    return QStringLiteral(
        "Bitte stellen Sie eine Sicherung mit „Sicherung wiederherstellen …“ wieder her, oder öffnen Sie den "
        "Ordner einer Sicherung mit „Bestehende Bibliothek suchen …“.");
}

SQLiteError::Kind SQLiteError::kindOf(int code, const QString& context, int systemError) {
    // Extended codes keep their primary code in the low byte: 522 (a short read) is 10 + 2 * 256,
    // and 522 & 0xff gives 10, SQLITE_IOERR.
    const int primary = code & 0xff;
    // Only an I/O error and a failed opening come with the errno of their system call.
    const bool systemCall = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
    // With any other code the errno may be left over from an unrelated call; counted here, an old
    // ENOSPC would report a busy database as a full disk.
    const int cause = systemCall ? systemError : 0;
    // The errno is judged before the switch because it is more precise than the code:
    // SQLITE_CANTOPEN with EACCES becomes readOnly, and only without a telling errno does it reach
    // cannotOpen.
    if (primary == SQLITE_FULL || cause == ENOSPC || cause == EDQUOT) return Kind::diskFull;
    if (cause == EACCES || cause == EPERM || cause == EROFS) return Kind::readOnly;
    if (cause == EISDIR || cause == ENOENT || cause == ENOTDIR) return Kind::notAFile;
    switch (primary) {
        case SQLITE_CORRUPT:
            return Kind::corrupt;
        // Database::validate() throws code 26 with exactly these two contexts. Spelled differently
        // there, its refusals would end as notADatabase, and the user would be told to restore a
        // backup.
        case SQLITE_NOTADB:
            // The validation's own refusals name what it read; SQLite's own says the file is none.
            if (context == QLatin1String("user_version")) return Kind::newerVersion;
            if (context == QLatin1String("application_id")) return Kind::otherProgram;
            return Kind::notADatabase;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Kind::readOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::locked;
        case SQLITE_IOERR:
            return Kind::ioError;
        case SQLITE_CANTOPEN:
            return Kind::cannotOpen;
        case SQLITE_NOMEM:
            return Kind::outOfMemory;
        case SQLITE_TOOBIG:
            return Kind::tooBig;
        case SQLITE_INTERRUPT:
        case SQLITE_ABORT:
            return Kind::interrupted;
        case SQLITE_CONSTRAINT:
            return Kind::constraint;
        case SQLITE_MISUSE:
            // closed() makes its error from code 21, SQLITE_MISUSE, and only this context tells it
            // from other misuse.
            if (context == QLatin1String("closed")) return Kind::closed;
            return Kind::other;
        // No branch here yields emptyFile; its text appears only when reason() is given that Kind
        // directly.
        default:
            return Kind::other;
    }
}

QString SQLiteError::reason(Kind kind, int code, int systemError) {
    // The errno beneath, where it tells more than the kind.
    const QString beneath =
        systemError != 0 ? QStringLiteral(" (%1)").arg(FileSystemError::reason(systemError)) : QString();
    // There is no default, so a compiler that checks enum switches can point out a Kind without a
    // text; at run time it would get the general text at the end.
    switch (kind) {
        case Kind::diskFull:
            return QStringLiteral(
                "Nicht genügend freier Speicherplatz: Der Datenträger der Bibliothek ist voll. Bitte geben "
                "Sie "
                "dort Speicherplatz frei und versuchen Sie es erneut.");
        // Also reached when Database::upgrade() has rebuilt the full-text index and the integrity
        // check still does not answer "ok", which it throws as code 11.
        case Kind::corrupt:
            return QStringLiteral("Die Datenbank der Bibliothek ist beschädigt. ") + restoreABackup();
        case Kind::notADatabase:
            return QStringLiteral(
                       "Die Datenbankdatei der Bibliothek ist keine lesbare Datenbank: Sie ist "
                       "beschädigt oder wurde überschrieben. ") +
                   restoreABackup();
        case Kind::otherProgram:
            return QStringLiteral(
                "Die Datenbankdatei gehört zu einem anderen Programm, nicht zu tessora. Bitte "
                "wählen Sie den Ordner einer tessora-Bibliothek.");
        case Kind::newerVersion:
            return QStringLiteral(
                "Die Bibliothek wurde mit einer neueren Version von tessora erstellt. Bitte "
                "öffnen Sie sie mit dieser oder einer neueren Version.");
        case Kind::readOnly:
            return QStringLiteral(
                "Die Bibliothek ist schreibgeschützt: tessora darf ihre Datenbank nicht "
                "ändern. Bitte prüfen Sie die Zugriffsrechte des Bibliotheksordners und ob "
                "der Datenträger beschreibbar ist.");
        case Kind::locked:
            return QStringLiteral(
                "Die Datenbank der Bibliothek wird gerade von einem anderen Programm verwendet. "
                "Bitte beenden Sie dieses Programm und versuchen Sie es erneut.");
        // The errno's text brings its own leading space and brackets and is empty for 0, so the
        // sentence before it has no full stop and the next part begins with one.
        case Kind::ioError:
            return QStringLiteral(
                       "Die Datenbank der Bibliothek konnte wegen eines Fehlers des Datenträgers "
                       "nicht gelesen oder geschrieben werden") +
                   beneath +
                   QStringLiteral(
                       ". Bitte prüfen Sie, ob der Datenträger verbunden ist und fehlerfrei "
                       "arbeitet.");
        case Kind::notAFile:
            return QStringLiteral("Die Datenbankdatei der Bibliothek fehlt oder ist keine Datei") + beneath +
                   QStringLiteral(
                       ". Bitte prüfen Sie, ob der Bibliotheksordner noch vollständig vorhanden ist.");
        case Kind::cannotOpen:
            return QStringLiteral("Die Datenbankdatei der Bibliothek konnte nicht geöffnet werden") +
                   beneath + QStringLiteral(". Bitte prüfen Sie, ob der Bibliotheksordner erreichbar ist.");
        case Kind::closed:
            return QStringLiteral("Die Bibliothek ist nicht mehr geöffnet.");
        case Kind::outOfMemory:
            return QStringLiteral(
                "Nicht genügend Arbeitsspeicher für die Datenbank der Bibliothek. Bitte "
                "schließen Sie andere Programme und versuchen Sie es erneut.");
        case Kind::tooBig:
            return QStringLiteral(
                "Ein Eintrag ist für die Datenbank der Bibliothek zu groß und wurde nicht "
                "gespeichert.");
        case Kind::interrupted:
            return QStringLiteral(
                "Der Vorgang in der Datenbank der Bibliothek wurde abgebrochen. Bitte "
                "versuchen Sie es erneut.");
        case Kind::constraint:
            return QStringLiteral(
                "Die Änderung passt nicht zum Inhalt der Datenbank der Bibliothek und wurde "
                "nicht gespeichert.");
        case Kind::emptyFile:
            return QStringLiteral("Die Datenbankdatei der Bibliothek ist leer. ") + restoreABackup();
        case Kind::other:
            break;
    }
    // The number shown is the full code, not the primary one: 257 is judged by its low byte 1 but
    // appears as 257.
    return QStringLiteral(
               "Die Datenbank der Bibliothek meldet einen unerwarteten Fehler (Nummer %1). Bitte "
               "versuchen Sie es erneut; hilft das nicht, prüfen Sie die Bibliothek mit "
               "„Integrität prüfen“.")
        .arg(code);
}

}  // namespace tessora
