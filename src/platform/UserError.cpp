/*
 * Turns a caught exception into a sentence for the user by testing its dynamic type. A UserError
 * supplies its own text, while memory and system errors get theirs from an errno value. Whatever
 * matches none of these ends at one general sentence.
 */
#include "platform/UserError.h"

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/FileSystemError.h"

namespace tessora {

QString describe(const std::exception& error) {
    if (const auto* user = dynamic_cast<const UserError*>(&error)) return user->errorDescription();
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return FileSystemError::reason(ENOMEM) + QLatin1Char('.');
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
        const std::error_category& category = system->code().category();
        const int code = system->code().value();
        // Only codes of these two categories are read as errno values; another category may number
        // its errors differently, so it falls through to the general sentence.
        if (category == std::generic_category() || category == std::system_category()) {
            // Threads and tasks that cannot be started: the system is short of them, no file is locked.
            if (code == EAGAIN)
                return QStringLiteral(
                    "Das System kann gerade keine weitere Arbeit beginnen. Bitte versuchen "
                    "Sie es erneut.");
            return FileSystemError::reason(code) + QLatin1Char('.');
        }
    }
    return QStringLiteral("Ein unerwarteter interner Fehler ist aufgetreten.");
}

}  // namespace tessora
