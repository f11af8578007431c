#pragma once

#include <QString>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "platform/Paths.h"
#include "platform/UserError.h"

namespace tessora {

// The error of the file store and of the import for one file; it carries the file's name.
class FileStoreError : public UserError {
public:
    enum class Kind { unreadable, createFailed, unstable, incomplete };

    // With the errno value `code` of the failure (not 0), the text says why.
    FileStoreError(Kind kind, QString name, int code = 0)
        : FileStoreError(kind, name, text(kind, name, code)) {}

    // With the errno value `code` of the failed read (not 0), the text says why: a file that is gone
    // is named as such.
    static FileStoreError unreadable(const QString& name, int code = 0) {
        return {Kind::unreadable, name, code};
    }
    // A file of 0 bytes where content is needed (a PDF).
    static FileStoreError empty(const QString& name) {
        return {Kind::unreadable, name,
                QStringLiteral("Die Datei „%1“ ist leer (0 Byte) und wird nicht übernommen. Bitte laden oder "
                               "scannen Sie sie erneut.")
                    .arg(name)};
    }
    // A symbolic link whose target `target` (an absolute path) is not there.
    static FileStoreError linkToNothing(const QString& name, const QString& target) {
        return {
            Kind::unreadable, name,
            QStringLiteral("Die Datei „%1“ ist eine Verknüpfung auf „%2“, und dort liegt nichts: Das Ziel "
                           "wurde gelöscht, verschoben oder umbenannt, oder sein Datenträger ist nicht "
                           "angeschlossen.")
                .arg(name, paths::abbreviatedHome(paths::readable(target)))};
    }
    // A pipe, a device or a socket under a file's name.
    static FileStoreError notRegular(const QString& name) {
        return {
            Kind::unreadable, name,
            QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern eine Pipe, ein Gerät oder ein Socket, "
                           "und wird nicht übernommen.")
                .arg(name)};
    }
    // A file beyond the size the library takes.
    static FileStoreError tooLarge(const QString& name) {
        return {Kind::unreadable, name,
                QStringLiteral("Die Datei „%1“ ist zu groß: Übernommen werden Dateien bis knapp 4 GB.")
                    .arg(name)};
    }
    // With the errno value `code` of the failure (not 0), its reason ends the text (a full disk).
    static FileStoreError createFailed(const QString& name, int code = 0) {
        return {Kind::createFailed, name, code};
    }
    static FileStoreError unstable(const QString& name) { return {Kind::unstable, name}; }
    static FileStoreError incomplete(const QString& name) { return {Kind::incomplete, name}; }
    // The refusal of a source whose opening for reading failed with the errno value `error`: a file that
    // exists but may not be read cannot be copied into the store; a missing one, or one that is no
    // regular file, is unreadable.
    static FileStoreError sourceNotOpened(const QString& name, int error) {
        if (error == EACCES || error == EPERM)
            return {Kind::createFailed, name,
                    QStringLiteral("Die Datei „%1“ darf nicht gelesen werden und wird nicht übernommen. Bitte "
                                   "prüfen Sie ihre Zugriffsrechte.")
                        .arg(name)};
        return unreadable(name, error);
    }

    Kind kind() const noexcept { return kind_; }
    const QString& name() const noexcept { return name_; }

private:
    FileStoreError(Kind kind, QString name, const QString& description)
        : UserError(description), kind_(kind), name_(std::move(name)) {}

    static QString text(Kind kind, const QString& name, int code) {
        switch (kind) {
            case Kind::unreadable:
                if (code == ENOENT)
                    return QStringLiteral(
                               "Die Datei „%1“ wurde nicht gefunden: Sie wurde gelöscht, verschoben "
                               "oder umbenannt.")
                        .arg(name);
                if (code != 0)
                    return QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden (%2).")
                        .arg(name, FileSystemError::reason(code));
                return QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.").arg(name);
            case Kind::createFailed:
                if (code != 0)
                    return QStringLiteral("Die Datei „%1“ konnte nicht im Bestand angelegt werden (%2).")
                        .arg(name, FileSystemError::reason(code));
                return QStringLiteral("Die Datei „%1“ konnte nicht im Bestand angelegt werden.").arg(name);
            case Kind::unstable:
                return QStringLiteral(
                           "Die Datei „%1“ wird gerade noch geschrieben. Bitte den Import später erneut "
                           "starten.")
                    .arg(name);
            case Kind::incomplete:
                return QStringLiteral(
                           "Die Datei „%1“ ist noch unvollständig (Dateiende fehlt). Sie wird übernommen, "
                           "sobald sie fertig geschrieben ist.")
                    .arg(name);
        }
        return {};
    }

    Kind kind_;
    QString name_;
};

}  // namespace tessora
