/*
 * Turns a database error met while opening a library into a German message for the user. The
 * constructor without a kind takes it from the cause and delegates to the other, which has text()
 * build the message, hands it to SQLiteError along with the cause, and writes the log entry.
 * text() is given two folders, the one that was opened and the one whose database file the user
 * keeps, and its cases name the one the trouble belongs to.
 */
#include "storage/LibraryOpeningError.h"

#include "platform/FileSystemError.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace tessora {

LibraryOpeningError::LibraryOpeningError(const SQLiteError& cause, const QString& folder,
                                         const QString& original)
    : LibraryOpeningError(cause, kindOf(cause), folder, original) {}

// Both ways of construction end here, so one new error logs at most once. A cause that is already
// a LibraryOpeningError was logged when it was made and is not logged again. The kind is stored as
// given, even where it differs from the cause's own.
LibraryOpeningError::LibraryOpeningError(const SQLiteError& cause, Kind kind, const QString& folder,
                                         const QString& original)
    : SQLiteError(cause, text(cause, kind, folder, original.isEmpty() ? folder : original)), kind_(kind) {
    // SQLite's own account is English and technical: the log keeps it, once, where it was first told.
    if (!dynamic_cast<const LibraryOpeningError*>(&cause))
        qCWarning(databaseLog).noquote() << "library" << folder << "not opened:" << cause.detail();
}

LibraryOpeningError::Kind LibraryOpeningError::kindOf(const SQLiteError& error) { return error.kind(); }

// Static, and so usable while the base class is still being constructed. If "/work/copy" is opened
// as a copy of "/backup/lib", a full disk names "/work/copy", but a damaged database names
// "/backup/lib/tessora.sqlite".
QString LibraryOpeningError::text(const SQLiteError& cause, Kind kind, const QString& folder,
                                  const QString& original) {
    const QString library = paths::quoted(folder);
    const QString file = paths::quoted(original + QStringLiteral("/tessora.sqlite"));
    switch (kind) {
        case Kind::diskFull:
            return QStringLiteral(
                       "Nicht genügend freier Speicherplatz: Die Bibliothek %1 kann nicht geöffnet werden, weil "
                       "ihr Datenträger voll ist. Bitte geben Sie dort Speicherplatz frei und öffnen Sie die "
                       "Bibliothek dann erneut; in der Bibliothek geht dabei nichts verloren.")
                .arg(library);
        // This text, like those for notADatabase and emptyFile, promises that the file is kept.
        // Code that handles these kinds must not delete or overwrite it. Passing all values to one
        // arg() call fills the places in a single pass, so a "%2" within a folder name stays as it
        // is.
        case Kind::corrupt:
            return QStringLiteral(
                       "Die Datenbank der Bibliothek %1 ist beschädigt. %2 Die beschädigte Datei "
                       "bleibt als %3 erhalten.")
                .arg(paths::quoted(original), restoreABackup(), file);
        case Kind::notADatabase:
            return QStringLiteral(
                       "Die Datei %1 ist keine lesbare Datenbank: Sie ist beschädigt oder wurde "
                       "überschrieben. %2 Die Datei bleibt, wie sie ist, erhalten.")
                .arg(file, restoreABackup());
        // The sentence names the database file itself, so only the folder is filled in.
        case Kind::otherProgram:
            return QStringLiteral("Im Ordner %1 liegt keine tessora-Bibliothek: Die Datei „tessora.sqlite“ "
                                  "gehört zu einem anderen Programm. Bitte wählen Sie den Ordner einer "
                                  "tessora-Bibliothek.")
                .arg(paths::quoted(original));
        case Kind::newerVersion:
            return QStringLiteral("Die Bibliothek %1 wurde mit einer neueren Version von tessora erstellt. Bitte "
                                  "öffnen Sie sie mit dieser oder einer neueren Version.")
                .arg(paths::quoted(original));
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
        // The one case that reads more from the cause than its kind: the system error supplies the
        // reason in brackets.
        case Kind::notAFile:
            return QStringLiteral(
                       "An der Stelle der Datenbank %1 liegt keine Datei (%2). Bitte legen Sie die "
                       "Datenbankdatei der Bibliothek wieder dorthin. %3")
                .arg(file, FileSystemError::reason(cause.systemError()), restoreABackup());
        case Kind::emptyFile:
            return QStringLiteral(
                       "Die Datenbank %1 ist leer (0 Byte), unter „Files“ liegen aber die Dateien "
                       "der Bibliothek: Meist ist das eine unvollständige Kopie oder Sicherung. %2 Die "
                       "leere Datei bleibt, wie sie ist, erhalten.")
                .arg(file, restoreABackup());
        // Kinds without a case get the general sentence below. Because of this label the compiler
        // need not warn about a kind added later, so give a new one its own case if the user can
        // act on it.
        default:
            break;
    }
    return QStringLiteral("Die Datenbank der Bibliothek %1 konnte nicht geöffnet werden.").arg(library);
}

}  // namespace tessora
