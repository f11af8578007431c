#pragma once

#include <QString>

#include "platform/UserError.h"

namespace tessora {

// An error of the database layer: SQLite's result code (or one of the fixed codes 8, 11 and 26),
// its message and where it happened. Shown as "SQLite-Fehler <code> bei <context>: <message>".
class SQLiteError : public UserError {
public:
    SQLiteError(int code, QString message, QString context)
        : UserError(QStringLiteral("SQLite-Fehler %1 bei %2: %3").arg(code).arg(context, message)),
          code_(code),
          message_(std::move(message)),
          context_(std::move(context)) {}

    int code() const noexcept { return code_; }
    const QString& message() const noexcept { return message_; }
    const QString& context() const noexcept { return context_; }

    // The error of every operation on a connection that was closed.
    static SQLiteError closed() {
        return SQLiteError(21, QStringLiteral("Datenbank ist geschlossen"), "closed");
    }

private:
    int code_;
    QString message_;
    QString context_;
};

}  // namespace tessora
