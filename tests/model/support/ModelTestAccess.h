#pragma once

#include "model/AppState.h"

namespace tessora {

// The model's own fields, for tests that stand in for a run of a subject the test does not drive (a
// long import, an OCR queue, a migration, a pending rebuild) and hand the model that run's flag or
// handle as the run itself would.
struct ModelTestAccess {
    static CancellationFlagPtr& importFlag(AppState& model) { return model.importFlag_; }
    static CancellationFlagPtr& ocrFlag(AppState& model) { return model.ocrFlag_; }
    static CancellationFlagPtr& migrationFlag(AppState& model) { return model.migrationFlag_; }
    static AppState::OptionalTask& modelTask(AppState& model) { return model.modelTask_; }
    static AppState::OptionalTask& ocrTask(AppState& model) { return model.ocrTask_; }
    static AppState::OptionalTask& followUpTask(AppState& model) { return model.followUpTask_; }
    static AppState::IDList& ocrQueue(AppState& model) { return model.ocrQueue_; }
    static AppState::OptionalID& ocrCurrentDocumentID(AppState& model) { return model.ocrCurrentDocumentID_; }
};

}  // namespace tessora
