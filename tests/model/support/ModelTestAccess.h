#pragma once

#include "model/AppState.h"

namespace tessora {

// The fields of the model's subject states, for tests that stand in for a run of a subject the test does not drive (a
// long import, an OCR queue, a migration, a pending rebuild) and hand the model that run's flag or
// handle as the run itself would.
struct ModelTestAccess {
    static CancellationFlagPtr& importFlag(AppState& model) { return model.importRuns_.importFlag; }
    static CancellationFlagPtr& ocrFlag(AppState& model) { return model.ocrQueueState_.ocrFlag; }
    static CancellationFlagPtr& migrationFlag(AppState& model) { return model.migration_.migrationFlag; }
    static AppState::OptionalTask& modelTask(AppState& model) { return model.classifierState_.modelTask; }
    static AppState::OptionalTask& ocrTask(AppState& model) { return model.ocrQueueState_.ocrTask; }
    static AppState::OptionalTask& followUpTask(AppState& model) { return model.followUpLoop_.followUpTask; }
    static AppState::IDList& ocrQueue(AppState& model) { return model.ocrQueueState_.ocrQueue; }
    static AppState::OptionalID& ocrCurrentDocumentID(AppState& model) {
        return model.ocrQueueState_.ocrCurrentDocumentID;
    }
    static DocumentClaims& documentClaims(AppState& model) { return *model.documentClaims_; }
};

}  // namespace tessora
