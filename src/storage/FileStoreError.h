#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// The error of the file store and of the import for one file; it carries the file's name.
class FileStoreError : public UserError {
public:
    enum class Kind { unreadable, createFailed, unstable, incomplete };

    FileStoreError(Kind kind, QString name)
        : UserError(text(kind, name)), kind_(kind), name_(std::move(name)) {}

    static FileStoreError unreadable(const QString& name) { return {Kind::unreadable, name}; }
    static FileStoreError createFailed(const QString& name) { return {Kind::createFailed, name}; }
    static FileStoreError unstable(const QString& name) { return {Kind::unstable, name}; }
    static FileStoreError incomplete(const QString& name) { return {Kind::incomplete, name}; }

    Kind kind() const noexcept { return kind_; }
    const QString& name() const noexcept { return name_; }

private:
    static QString text(Kind kind, const QString& name) {
        switch (kind) {
            case Kind::unreadable:
                return QStringLiteral("Die Datei „%1“ konnte nicht gelesen werden.").arg(name);
            case Kind::createFailed:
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
