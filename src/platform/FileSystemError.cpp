#include "platform/FileSystemError.h"

#include <cerrno>
#include <cstring>

#include "platform/Paths.h"

namespace tessora {

namespace {

QString withReason(const QString& sentence, int code) {
    if (code == 0) return sentence + QLatin1Char('.');
    return QStringLiteral("%1 (%2).").arg(sentence, FileSystemError::reason(code));
}

QString quoted(const QString& path) { return QStringLiteral("„%1“").arg(paths::abbreviatedHome(path)); }

}  // namespace

FileSystemError::FileSystemError(const QString& sentence, int code)
    : UserError(withReason(sentence, code)), code_(code) {}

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
        default:
            return QString::fromLocal8Bit(std::strerror(code));
    }
}

FileSystemError FileSystemError::folderNotCreated(const QString& path, int code) {
    return {QStringLiteral("Der Ordner %1 konnte nicht angelegt werden").arg(quoted(path)), code};
}

FileSystemError FileSystemError::folderNotRead(const QString& path, int code) {
    return {QStringLiteral("Der Ordner %1 konnte nicht gelesen werden").arg(quoted(path)), code};
}

FileSystemError FileSystemError::notCopied(const QString& path, int code) {
    return {QStringLiteral("%1 konnte nicht kopiert werden").arg(quoted(path)), code};
}

FileSystemError FileSystemError::notWritten(const QString& path, int code) {
    return {QStringLiteral("Die Datei %1 konnte nicht geschrieben werden").arg(quoted(path)), code};
}

}  // namespace tessora
