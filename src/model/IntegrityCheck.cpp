#include "model/IntegrityCheck.h"

#include <QThread>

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
    runInBackground(
        TaskPriority::userInitiated, &state,
        [path]() -> std::optional<QString> {
            try {
                Database(path, Database::ReadOnly{}).quickCheck();
                return std::nullopt;
            } catch (const UserError& error) {
                return error.errorDescription();
            }
        },
        [&state, checked = std::weak_ptr<Library>(library)](std::optional<QString> failure) {
            if (checked.expired() || checked.lock() != state.library()) return;
            if (failure)
                state.setErrorMessage(QStringLiteral("Integritätsprüfung fehlgeschlagen: ") + *failure);
            else
                state.showToast(QStringLiteral("Integritätsprüfung: ok"), false);
        });
}

}  // namespace tessora
