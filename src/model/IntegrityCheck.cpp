#include "model/IntegrityCheck.h"

#include <QThread>

#include "model/ClosingStop.h"
#include "model/ModelTasks.h"
#include "storage/Database.h"

namespace tessora {

void checkLibraryIntegrity(AppState& state) {
    Q_ASSERT(QThread::currentThread() == state.thread());
    const AppState::LibraryPtr library = state.library();
    if (!library) return;
    // The write-ahead log makes a second connection see the last committed state while the library's
    // own connection goes on reading and writing.
    const QString path = library->db().path();
    // The closing of the library (also at the program's end) stops the check soon: its answer would be
    // dropped.
    const ClosingStop closing(state);
    runInBackground(
        TaskPriority::userInitiated, &state,
        [path, closing]() -> std::optional<QString> {
            try {
                Database check(path, Database::ReadOnly{});
                check.stopWhen(closing);
                check.quickCheck();
                return std::nullopt;
            } catch (const UserError& error) {
                return error.errorDescription();
            }
        },
        [&state, checked = std::weak_ptr<Library>(library), closing](std::optional<QString> failure) {
            closing.end();
            if (closing() || checked.expired() || checked.lock() != state.library()) return;
            if (failure)
                state.setErrorMessage(QStringLiteral("Integritätsprüfung fehlgeschlagen: ") + *failure);
            else
                state.showToast(QStringLiteral("Integritätsprüfung: ok"), false);
        });
}

}  // namespace tessora
