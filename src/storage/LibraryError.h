/*
 * Pairs each failure of the library with a kind that code can test and a German sentence for the
 * user. The static functions are the only way in from outside, since the constructor is private:
 * each passes a kind and its payload on, and the constructor lets text() turn both into the
 * sentence that UserError receives. The kind and payload are kept beside it, so a catcher can tell
 * the cases apart without reading the sentence.
 */
#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// The library's own errors, each with its German text.
class LibraryError : public UserError {
public:
    enum class Kind { duplicateFolder, database, invalidName, notFound, duplicateContent, locked };

    static LibraryError duplicateFolder(const QString& name) { return {Kind::duplicateFolder, name}; }
    static LibraryError database(const QString& message) { return {Kind::database, message}; }
    static LibraryError invalidName() { return {Kind::invalidName, {}}; }
    static LibraryError notFound() { return {Kind::notFound, {}}; }
    static LibraryError duplicateContent() { return {Kind::duplicateContent, {}}; }
    static LibraryError locked() { return {Kind::locked, {}}; }

    Kind kind() const noexcept { return kind_; }
    // The group name of duplicateFolder, the message of database, else empty.
    const QString& payload() const noexcept { return payload_; }

private:
    // The base class is built before the members, so text() reads the payload while it is still
    // whole; the move into payload_ comes after that.
    LibraryError(Kind kind, QString payload)
        : UserError(text(kind, payload)), kind_(kind), payload_(std::move(payload)) {}

    static QString text(Kind kind, const QString& payload) {
        switch (kind) {
            case Kind::duplicateFolder:
                return QStringLiteral("Eine Gruppe namens „%1“ existiert an dieser Stelle bereits.")
                    .arg(payload);
            case Kind::database:
                return QStringLiteral("Datenbankfehler: ") + payload;
            case Kind::invalidName:
                return QStringLiteral("Der Name darf nicht leer sein.");
            case Kind::notFound:
                return QStringLiteral("Der Eintrag wurde nicht gefunden.");
            case Kind::duplicateContent:
                return QStringLiteral(
                    "Ein anderes Dokument hat denselben Inhalt. Bitte das Duplikat zuerst entfernen.");
            case Kind::locked:
                return QStringLiteral(
                    "Die Bibliothek ist bereits in einer anderen tessora-Instanz geöffnet.");
        }
        return {};
    }

    Kind kind_;
    QString payload_;
};

}  // namespace tessora
