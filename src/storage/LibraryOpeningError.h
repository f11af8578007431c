#pragma once

#include <QString>

#include "storage/SQLiteError.h"

namespace tessora {

// A database error of a library's opening told in German: what happened to the library and what the
// user can do, in words of its own only. SQLite's own account ("SQLite-Fehler 11 bei step: …", English)
// goes to the log (databaseLog) when the error is made from an SQLiteError that was not told yet. Code,
// message, context and system error stay the cause's, so it is caught as the SQLiteError it wraps. It tells
// SQLiteError's kinds about the library's folders; the library's opening throws it for every SQLiteError, and
// the copies a restore or an adoption opens tell it about the folders the user knows.
class LibraryOpeningError : public SQLiteError {
public:
    // What went wrong, as for every database error; an empty file beside the library's files is one
    // of the opening's own.
    using Kind = SQLiteError::Kind;

    // `folder` is the library folder that was opened, `original` the folder whose database file the
    // user keeps (a backup or an earlier library that the opened folder is a copy of); empty: `folder`.
    // A disk that is full, read-only, busy or failing is the one of `folder`; a damaged or foreign file
    // is the one in `original`.
    LibraryOpeningError(const SQLiteError& cause, const QString& folder, const QString& original = {});

    // With the kind named: an opening error told again for the folders the user knows keeps its kind.
    LibraryOpeningError(const SQLiteError& cause, Kind kind, const QString& folder, const QString& original);

    Kind kind() const noexcept { return kind_; }
    static Kind kindOf(const SQLiteError& error);

private:
    static QString text(const SQLiteError& cause, Kind kind, const QString& folder, const QString& original);

    Kind kind_;
};

}  // namespace tessora
