#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// An error of the database layer: SQLite's result code (or one of the fixed codes 8, 11 and 26),
// its message and where it happened. Shown as "SQLite-Fehler <code> bei <context>: <message>".
class SQLiteError : public UserError {
public:
    // `systemError`: the errno of the system call that failed beneath SQLite (0 when none is known).
    SQLiteError(int code, QString message, QString context, int systemError = 0)
        : UserError(text(code, context, message)),
          code_(code),
          message_(std::move(message)),
          context_(std::move(context)),
          systemError_(systemError) {}

    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    const QString& context() const noexcept { return context_; }
    int systemError() const noexcept { return systemError_; }
    // The text "SQLite-Fehler <code> bei <context>: <message>", also where a wrapping error shows another.
    QString detail() const { return text(code_, context_, message_); }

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
    static QString text(int code, const QString& context, const QString& message) {
        return QStringLiteral("SQLite-Fehler %1 bei %2: %3").arg(code).arg(context, message);
    }

    int code_;
    QString message_;
    QString context_;
    int systemError_;
};

}  // namespace tessora
