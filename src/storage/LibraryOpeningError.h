#pragma once

#include <QString>

#include "storage/SQLiteError.h"

namespace tessora {

// A database error of a library's opening told in German: what happened to the library and what the
// user can do, followed by SQLite's own account in parentheses ("(SQLite-Fehler 11 bei step: …)").
// Code, message, context and system error stay the cause's, so it is caught as the SQLiteError it
// wraps. This is the one place that turns SQLite's result codes into words for an opening; the
// library's opening throws it for every SQLiteError, and the copies a restore or an adoption opens
// tell it about the folders the user knows.
class LibraryOpeningError : public SQLiteError {
public:
    // What went wrong, by SQLite's primary result code (and the errno beneath an I/O error).
    enum class Kind {
        diskFull,      // SQLITE_FULL, or ENOSPC/EDQUOT beneath an I/O or opening error
        corrupt,       // SQLITE_CORRUPT, and an integrity check that did not answer "ok"
        notADatabase,  // SQLITE_NOTADB from SQLite: the file is no SQLite database (any more)
        otherProgram,  // a database with tables that is no tessora library
        newerVersion,  // a library of a newer version
        readOnly,      // SQLITE_READONLY, SQLITE_PERM, or a missing right beneath an opening error
        locked,        // SQLITE_BUSY, SQLITE_LOCKED: another program holds the database
        ioError,       // any other SQLITE_IOERR
        other,
    };

    // `folder` is the library folder that was opened, `original` the folder whose database file the
    // user keeps (a backup or an earlier library that the opened folder is a copy of); empty: `folder`.
    // A disk that is full, read-only, busy or failing is the one of `folder`; a damaged or foreign file
    // is the one in `original`.
    LibraryOpeningError(const SQLiteError& cause, const QString& folder, const QString& original = {});

    Kind kind() const noexcept { return kind_; }
    static Kind kindOf(const SQLiteError& error);

private:
    LibraryOpeningError(const SQLiteError& cause, Kind kind, const QString& folder, const QString& original);
    static QString text(Kind kind, const QString& folder, const QString& original);

    Kind kind_;
};

}  // namespace tessora
