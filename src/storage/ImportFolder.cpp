// The import folder of a library: made when it is missing, and named in words when something else
// stands in its place. Nothing else of a library depends on it, so a broken entry there is told, never
// a reason to refuse the library.
#include "storage/ImportFolder.h"

#include <sys/stat.h>

#include <QDir>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/UserError.h"

namespace tessora {

namespace {

const QString importName = QStringLiteral("Import");

UserError unusable(const QString& folder, int code) {
    const QString inPlace = paths::inPlaceOfFolder(folder);
    const QString why =
        inPlace.isEmpty()
            ? QStringLiteral("Er konnte nicht angelegt werden (%1)").arg(FileSystemError::reason(code))
            : inPlace;
    const QString remedy =
        inPlace.isEmpty()
            ? QStringLiteral("Bitte prüfen Sie die Zugriffsrechte des Bibliotheksordners und wählen Sie dann "
                             "„Importordner jetzt prüfen“.")
            : QStringLiteral("Bitte entfernen Sie „Import“ aus dem Bibliotheksordner oder benennen Sie es um "
                             "und wählen Sie dann „Importordner jetzt prüfen“; tessora legt den Importordner "
                             "dann neu an.");
    return UserError(QStringLiteral("Der Importordner %1 ist nicht verwendbar: %2. Alles andere in der "
                                    "Bibliothek funktioniert weiter. %3")
                         .arg(paths::quoted(folder), why, remedy));
}

}  // namespace

QString ImportFolder::of(const QString& root) {
    return QDir::cleanPath(root + QLatin1Char('/') + importName);
}

QString ImportFolder::ensure(const QString& root, std::optional<mode_t> mode) {
    const QString folder = of(root);
    if (paths::isDirectory(folder)) return folder;
    if (!paths::isDirectory(root))
        throw UserError(QStringLiteral("Der Importordner %1 kann nicht angelegt werden: Der "
                                       "Bibliotheksordner %2 ist nicht da.")
                            .arg(paths::quoted(folder), paths::quoted(root)));
    const QByteArray path = paths::native(folder);
    if (::mkdir(path.constData(), mode.value_or(0777)) != 0) {
        const int code = errno;
        if (code == EEXIST && paths::isDirectory(folder)) return folder;  // made meanwhile
        throw unusable(folder, code);
    }
    if (mode) ::chmod(path.constData(), *mode);
    return folder;
}

}  // namespace tessora
