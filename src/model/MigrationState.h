#pragma once

#include <QString>
#include <memory>

#include "migration/CancellationFlag.h"
#include "storage/Library.h"

namespace tessora {

// The model's migration (AppStateMigration.cpp). A migration has its own state (migrationActive and
// the rest of the migration's properties) and its own cancellation flag (`migrationFlag`), so
// it runs beside an import, the OCR queue or a backup; only a second migration waits for the first to
// end, and a phase reported by a run whose flag is no longer the model's changes nothing. Its report
// belongs to the library it ran in, `reportLibrary`: after a switch of library its undo is refused,
// since the ids it names would be other documents there. The GUI thread's.
struct MigrationState {
    // The flag of the migration under way (the model's migrationFlag()); absent while none runs.
    CancellationFlagPtr migrationFlag = {};
    // Where the migration's report belongs: only there can it be undone.
    std::weak_ptr<Library> reportLibrary = {};
    // The export script the runs use; empty: the one shipped with the application.
    QString script;
};

}  // namespace tessora
