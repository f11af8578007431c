#include "storage/LibraryOpeningError.h"

#include <sqlite3.h>

#include <cerrno>

#include "platform/Paths.h"

namespace tessora {

namespace {

QString quoted(const QString& path) { return QStringLiteral("„%1“").arg(paths::abbreviatedHome(path)); }

// What the user can do about a damaged database: take a backup's state, by a restore where a library is
// open, else by opening the backup's folder from the library setup.
const QString restoreABackup = QStringLiteral(
    "Bitte stellen Sie eine Sicherung mit „Sicherung wiederherstellen …“ wieder her, oder öffnen Sie den "
    "Ordner einer Sicherung mit „Bestehende Bibliothek suchen …“.");

}  // namespace

LibraryOpeningError::LibraryOpeningError(const SQLiteError& cause, const QString& folder,
                                         const QString& original)
    : LibraryOpeningError(cause, kindOf(cause), folder, original.isEmpty() ? folder : original) {}

LibraryOpeningError::LibraryOpeningError(const SQLiteError& cause, Kind kind, const QString& folder,
                                         const QString& original)
    : SQLiteError(cause, text(kind, folder, original) + QStringLiteral(" (") + cause.detail() +
                             QLatin1Char(')')),
      kind_(kind) {}

LibraryOpeningError::Kind LibraryOpeningError::kindOf(const SQLiteError& error) {
    const int primary = error.code() & 0xff;
    // Only an I/O error and a failed opening come with the errno of their system call.
    const bool systemCall = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN;
    const int cause = systemCall ? error.systemError() : 0;
    if (primary == SQLITE_FULL || cause == ENOSPC || cause == EDQUOT) return Kind::diskFull;
    if (cause == EACCES || cause == EPERM || cause == EROFS) return Kind::readOnly;
    switch (primary) {
        case SQLITE_CORRUPT:
            return Kind::corrupt;
        case SQLITE_NOTADB:
            // The validation's own refusals name what it read; SQLite's own says the file is none.
            if (error.context() == QLatin1String("user_version")) return Kind::newerVersion;
            if (error.context() == QLatin1String("application_id")) return Kind::otherProgram;
            return Kind::notADatabase;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Kind::readOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Kind::locked;
        case SQLITE_IOERR:
            return Kind::ioError;
        default:
            return Kind::other;
    }
}

QString LibraryOpeningError::text(Kind kind, const QString& folder, const QString& original) {
    const QString library = quoted(folder);
    const QString file = quoted(original + QStringLiteral("/tessora.sqlite"));
    switch (kind) {
        case Kind::diskFull:
            return QStringLiteral(
                       "Nicht genügend freier Speicherplatz: Die Bibliothek %1 kann nicht geöffnet werden, weil "
                       "ihr Datenträger voll ist. Bitte geben Sie dort Speicherplatz frei und öffnen Sie die "
                       "Bibliothek dann erneut; in der Bibliothek geht dabei nichts verloren.")
                .arg(library);
        case Kind::corrupt:
            return QStringLiteral("Die Datenbank der Bibliothek %1 ist beschädigt. %2 Die beschädigte Datei "
                                  "bleibt als %3 erhalten.")
                .arg(quoted(original), restoreABackup, file);
        case Kind::notADatabase:
            return QStringLiteral("Die Datei %1 ist keine lesbare Datenbank: Sie ist beschädigt oder wurde "
                                  "überschrieben. %2 Die Datei bleibt, wie sie ist, erhalten.")
                .arg(file, restoreABackup);
        case Kind::otherProgram:
            return QStringLiteral("Im Ordner %1 liegt keine tessora-Bibliothek: Die Datei „tessora.sqlite“ "
                                  "gehört zu einem anderen Programm. Bitte wählen Sie den Ordner einer "
                                  "tessora-Bibliothek.")
                .arg(quoted(original));
        case Kind::newerVersion:
            return QStringLiteral("Die Bibliothek %1 wurde mit einer neueren Version von tessora erstellt. Bitte "
                                  "öffnen Sie sie mit dieser oder einer neueren Version.")
                .arg(quoted(original));
        case Kind::readOnly:
            return QStringLiteral("Die Bibliothek %1 ist schreibgeschützt: tessora darf ihre Dateien nicht "
                                  "ändern. Bitte prüfen Sie die Zugriffsrechte des Ordners und seiner Dateien "
                                  "und ob der Datenträger beschreibbar ist, und öffnen Sie die Bibliothek dann "
                                  "erneut.")
                .arg(library);
        case Kind::locked:
            return QStringLiteral("Die Datenbank der Bibliothek %1 wird gerade von einem anderen Programm "
                                  "verwendet. Bitte beenden Sie dieses Programm und öffnen Sie die Bibliothek "
                                  "dann erneut.")
                .arg(library);
        case Kind::ioError:
            return QStringLiteral("Die Datenbank der Bibliothek %1 konnte wegen eines Fehlers des Datenträgers "
                                  "nicht gelesen oder geschrieben werden. Bitte prüfen Sie, ob der Datenträger "
                                  "verbunden ist und fehlerfrei arbeitet, und öffnen Sie die Bibliothek dann "
                                  "erneut.")
                .arg(library);
        case Kind::other:
            break;
    }
    return QStringLiteral("Die Datenbank der Bibliothek %1 konnte nicht geöffnet werden.").arg(library);
}

}  // namespace tessora
