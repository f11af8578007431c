#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// An error of the database layer: SQLite's result code (or one of the fixed codes 8, 11 and 26),
// its message and where it happened. The user reads what happened in German (reason()); SQLite's own
// account, "SQLite-Fehler <code> bei <context>: <message>", stays in detail(), for the log only.
class SQLiteError : public UserError {
public:
    // What went wrong, by SQLite's primary result code (and the errno beneath an I/O or opening error).
    enum class Kind {
        diskFull,      // SQLITE_FULL, or ENOSPC/EDQUOT beneath an I/O or opening error
        corrupt,       // SQLITE_CORRUPT, and an integrity check that did not answer "ok"
        notADatabase,  // SQLITE_NOTADB from SQLite: the file is no SQLite database (any more)
        otherProgram,  // a database with tables that is no tessora library
        newerVersion,  // a library of a newer version
        readOnly,      // SQLITE_READONLY, SQLITE_PERM, or a missing right beneath an opening error
        locked,        // SQLITE_BUSY, SQLITE_LOCKED: another program holds the database
        ioError,       // any other SQLITE_IOERR
        notAFile,      // an opening that found a folder (or no file at all) in the database's place
        cannotOpen,    // any other SQLITE_CANTOPEN
        closed,        // an operation on a connection that was closed
        outOfMemory,   // SQLITE_NOMEM
        tooBig,        // SQLITE_TOOBIG
        interrupted,   // SQLITE_INTERRUPT, SQLITE_ABORT
        constraint,    // SQLITE_CONSTRAINT
        emptyFile,     // a database file of 0 bytes where documents are expected (named by the opening)
        other,
    };

    // `systemError`: the errno of the system call that failed beneath SQLite (0 when none is known).
    SQLiteError(int code, QString message, QString context, int systemError = 0)
        : UserError(reason(kindOf(code, context, systemError), code, systemError)),
          code_(code),
          message_(std::move(message)),
          context_(std::move(context)),
          systemError_(systemError) {}

    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    const QString& context() const noexcept { return context_; }
    int systemError() const noexcept { return systemError_; }
    Kind kind() const { return kindOf(code_, context_, systemError_); }
    // SQLite's own account "SQLite-Fehler <code> bei <context>: <message>", never the reason shown.
    QString detail() const;

    static Kind kindOf(int code, const QString& context, int systemError);
    // The German reason for a result of SQLite, as the user reads it wherever a database operation
    // failed: the one translation of SQLite's results.
    static QString reason(Kind kind, int code, int systemError);
    // What the user can do about a damaged database.
    static QString restoreABackup();

    // The error of every operation on a connection that was closed.
    static SQLiteError closed() {
        return SQLiteError(21, QStringLiteral("Datenbank ist geschlossen"), "closed");
    }

protected:
    // The cause's code, message, context and system error, shown with another text.
    SQLiteError(const SQLiteError& cause, QString description)
        : UserError(std::move(description)),
          code_(cause.code_),
          message_(cause.message_),
          context_(cause.context_),
          systemError_(cause.systemError_) {}

private:
    int code_;
    QString message_;
    QString context_;
    int systemError_;
};

}  // namespace tessora
