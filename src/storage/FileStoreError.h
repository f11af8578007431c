#pragma once

#include <QString>
#include <cerrno>

#include "platform/FileSystemError.h"
#include "platform/UserError.h"

namespace tessora {

// The error of the file store and of the import for one file; it carries the file's name.
class FileStoreError : public UserError {
public:
    enum class Kind { unreadable, createFailed, unstable, incomplete };

    FileStoreError(Kind kind, QString name, int code = 0)
        : UserError(text(kind, name, code)), kind_(kind), name_(std::move(name)) {}

    static FileStoreError unreadable(const QString& name) { return {Kind::unreadable, name}; }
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
        return error == EACCES || error == EPERM ? createFailed(name) : unreadable(name);
    }

    Kind kind() const noexcept { return kind_; }
    const QString& name() const noexcept { return name_; }

private:
    static QString text(Kind kind, const QString& name, int code) {
        switch (kind) {
            case Kind::unreadable:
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
