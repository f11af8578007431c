/*
 * Builds German error messages from paths and errno values, with the code kept beside the text.
 * One constructor takes a bare sentence, lets withReason() close it with the reason and stores the
 * sentence; the other takes a finished text and leaves sentence_ empty. refusedName() relies on
 * that difference: it can reword a failure only while its bare sentence is still there. The
 * factories that also give advice use the second constructor, the others the first.
 */
#include "platform/FileSystemError.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cerrno>

#include "platform/Paths.h"
#include "platform/PortableNames.h"

namespace tessora {

namespace {

// Expects the sentence without its full stop: "X" with ENOSPC becomes "X (Nicht genügend freier
// Speicherplatz).", and with 0 just "X.". It runs while the base class is being built, so it can
// use only what needs no object, such as the static reason().
QString withReason(const QString& sentence, int code) {
    if (code == 0) return sentence + QLatin1Char('.');
    // Both texts go in with one arg() call: a path in the sentence that happens to contain "%2"
    // stays as it is, where chained calls would put the reason into it.
    return QStringLiteral("%1 (%2).").arg(sentence, FileSystemError::reason(code));
}


}  // namespace

FileSystemError::FileSystemError(const QString& sentence, int code)
    : UserError(withReason(sentence, code)), sentence_(sentence), code_(code) {}

QString FileSystemError::reason(int code) {
    switch (code) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Nicht genügend freier Speicherplatz");
        case EACCES:
        case EPERM:
            return QStringLiteral("Keine Berechtigung");
        case EROFS:
            return QStringLiteral("Der Datenträger ist schreibgeschützt");
        case EEXIST:
        case ENOTEMPTY:
            return QStringLiteral("An dieser Stelle liegt bereits eine Datei oder ein Ordner dieses Namens");
        case ENOENT:
            return QStringLiteral("Die Datei oder der Ordner ist nicht vorhanden");
        case ENOTDIR:
            return QStringLiteral("Ein Teil des Pfads ist eine Datei, kein Ordner");
        case EISDIR:
            return QStringLiteral("An dieser Stelle liegt ein Ordner, keine Datei");
        case ELOOP:
            return QStringLiteral("Die symbolischen Verknüpfungen des Pfads führen im Kreis");
        case ENAMETOOLONG:
            return QStringLiteral("Der Name oder der Pfad ist zu lang");
        case EIO:
            return QStringLiteral("Der Datenträger meldet einen Lese- oder Schreibfehler");
        case EXDEV:
            return QStringLiteral("Quelle und Ziel liegen auf verschiedenen Datenträgern");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("Die Datei oder der Datenträger wird gerade verwendet");
        case EAGAIN:
        case EDEADLK:
            return QStringLiteral("Die Datei ist gerade von einem anderen Programm gesperrt");
        case ENOLCK:
            return QStringLiteral("Die Datei kann auf diesem Datenträger nicht gesperrt werden");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("Es sind zu viele Dateien gleichzeitig geöffnet");
        case ENOMEM:
            return QStringLiteral("Nicht genügend Arbeitsspeicher");
        case EFBIG:
        case EOVERFLOW:
            return QStringLiteral("Die Datei ist für diesen Datenträger zu groß");
        case EMLINK:
            return QStringLiteral("Der Ordner enthält zu viele Einträge");
        case EINVAL:
            return QStringLiteral("Der Vorgang ist an dieser Stelle nicht möglich");
        // On Linux EOPNOTSUPP has the same number as ENOTSUP, and EWOULDBLOCK the same as EAGAIN,
        // so adding either as a further label would not compile.
        case ENOTSUP:
        case ENOSYS:
            return QStringLiteral("Der Datenträger unterstützt diesen Vorgang nicht");
        case EINTR:
            return QStringLiteral("Der Vorgang wurde unterbrochen");
        case ENODEV:
        case ENXIO:
            return QStringLiteral("Das Gerät ist nicht verfügbar");
        case ESTALE:
        case ENOTCONN:
        case ETIMEDOUT:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENETDOWN:
        case ENETUNREACH:
        case ECONNABORTED:
        case ECONNRESET:
            return QStringLiteral("Das Netzlaufwerk ist nicht erreichbar");
        case EBADF:
        case EFAULT:
        case ESPIPE:
            return QStringLiteral("Interner Fehler beim Zugriff auf die Datei");
        default:
            // Never the system's own text: without a German catalogue it is English.
            return QStringLiteral("Unbekannter Systemfehler Nummer %1").arg(code);
    }
}

// Adds neither reason nor full stop, so the text must be complete. The tag only selects this
// overload; the constructor has to stay non-explicit for the braced returns below.
FileSystemError::FileSystemError(const QString& text, int code, WholeText) : UserError(text), code_(code) {}

bool FileSystemError::isDiskFull() const noexcept { return code_ == ENOSPC || code_ == EDQUOT; }

FileSystemError FileSystemError::refusedName(const FileSystemError& failure, const QString& target,
                                             const QString& advice) {
    // A failure whose text was given whole has no bare sentence to build on and is returned as it
    // is, so passing a result of this function in again changes nothing.
    const int code = failure.code();
    if (failure.sentence_.isEmpty() ||
        (code != ENOENT && code != EINVAL && code != EILSEQ && code != ENAMETOOLONG))
        return failure;
    const QString name = QFileInfo(target).fileName();
    const QString refusal = portableNames::refusal(name);
    // ENOENT also arises when the parent folder is missing, whatever the name; the name is blamed
    // for it only if that folder exists. The other codes need no such check.
    if (refusal.isEmpty() || (code == ENOENT && !paths::isDirectory(QFileInfo(target).path()))) return failure;
    // Starts from the bare sentence, not the full message, so the general reason is dropped: with
    // EINVAL, "(Der Vorgang ist an dieser Stelle nicht möglich)" gives way to what is wrong with
    // the name.
    return {QStringLiteral("%1: Das Dateisystem am Ziel erlaubt den Namen „%2“ nicht, weil %3. %4")
                .arg(failure.sentence_, paths::readable(name), refusal, advice),
            code, WholeText{}};
}

// Takes no errno value: ENOSPC is set here, so isDiskFull() holds for the result too.
FileSystemError FileSystemError::targetFull(const QString& folder, const QString& what) {
    return {QStringLiteral("Am Ziel %1 ist nicht genügend freier Speicherplatz für %2. Bitte geben Sie dort "
                           "Speicherplatz frei oder wählen Sie ein anderes Ziel.")
                .arg(paths::quoted(folder), what),
            ENOSPC, WholeText{}};
}

FileSystemError FileSystemError::folderNotCreated(const QString& path, int code) {
    return {QStringLiteral("Der Ordner %1 konnte nicht angelegt werden").arg(paths::quoted(path)), code};
}

FileSystemError FileSystemError::linkInPlaceOfFolder(const QString& path) {
    const QString link = paths::quoted(path);
    struct stat target {};
    // stat() follows the link, so ENOENT means that its target is missing. Other failures, such as
    // ELOOP for links in a circle, count as not pointing to nothing and get the second remedy.
    // errno is read directly after the call, before anything else can change it.
    const bool toNothing = ::stat(paths::native(path).constData(), &target) != 0 && errno == ENOENT;
    const QString remedy =
        toNothing ? QStringLiteral(
                        "Bitte schließen Sie den Datenträger an, auf dem das Ziel liegt, oder stellen Sie "
                        "den Ordner dort wieder her; oder entfernen Sie die Verknüpfung %1, dann wird "
                        "der Ordner an ihrer Stelle neu angelegt.")
                        .arg(link)
                  : QStringLiteral(
                        "Bitte entfernen Sie die Verknüpfung %1 oder lassen Sie sie auf einen Ordner "
                        "verweisen, und versuchen Sie es dann erneut.")
                        .arg(link);
    // The text already says what stands in the way, so it is passed as whole; EEXIST then serves
    // only callers that look at code().
    return {QStringLiteral("Der Ordner %1 konnte nicht angelegt werden: %2. %3")
                .arg(link, paths::inPlaceOfFolder(path), remedy),
            EEXIST, WholeText{}};
}

FileSystemError FileSystemError::folderNotRead(const QString& path, int code) {
    return {QStringLiteral("Der Ordner %1 konnte nicht gelesen werden").arg(paths::quoted(path)), code};
}

FileSystemError FileSystemError::notCopied(const QString& path, int code) {
    return {QStringLiteral("%1 konnte nicht kopiert werden").arg(paths::quoted(path)), code};
}

FileSystemError FileSystemError::notWritten(const QString& path, int code) {
    return {QStringLiteral("Die Datei %1 konnte nicht geschrieben werden").arg(paths::quoted(path)), code};
}

}  // namespace tessora
