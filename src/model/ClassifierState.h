#pragma once

#include <memory>

#include "storage/Library.h"

namespace tessora {

// The model's classifier (AppStateClassifier.cpp). Only the rebuild whose handle is in the model's
// modelTask publishes modelGeneration and modelStats: a newer request or a closing cancels and
// replaces that handle, and the older rebuild then ends without a word. The published model names the
// documents and groups of the library it was learnt from, `modelLibrary`. Until the open
// library's own first model is published, the classifier and the suggestion cache may still hold another
// library's answers for the same document ids: no suggestion is given meanwhile. The GUI thread's.
struct ClassifierState {
    // The library the published model was learnt from.
    std::weak_ptr<Library> modelLibrary;
};

}  // namespace tessora
