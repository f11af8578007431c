#pragma once

#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

#include "model/TaskHandle.h"
#include "storage/Library.h"

namespace tessora {

// The model's classifier (AppStateClassifier.cpp). Only the rebuild whose handle is in `modelTask`
// publishes modelGeneration and modelStats: a newer request or a closing cancels and
// replaces that handle, and the older rebuild then ends without a word. The published model names the
// documents and groups of the library it was learnt from, `modelLibrary`. Until the open
// library's own first model is published, the classifier and the suggestion cache may still hold another
// library's answers for the same document ids: no suggestion is given meanwhile. The GUI thread's.
struct ClassifierState {
    std::optional<TaskHandle> modelTask;  // the rebuild asked for last (the model's modelTask())
    // The documents the import and OCR runs left in the inbox, auto-filed once the next rebuild publishes.
    std::vector<qint64> pendingAutoFileIDs;
    // The library the published model was learnt from.
    std::weak_ptr<Library> modelLibrary;
};

}  // namespace tessora
