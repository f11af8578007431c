#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "model/TaskHandle.h"

namespace tessora {

class Library;
struct ClassificationResult;

// The confidence filers' tests as the settings give them now: a confidence of at least
// `minimumConfidence`, at least 3 documents of the group in the model and, when a clear winner is
// required, `margin` over the second suggestion.
struct FilingTests {
    double minimumConfidence = 0;
    bool requireClearWinner = true;
    double margin = 0;
};

// Each document to move and its group, in order.
using FilingTargets = std::vector<std::pair<qint64, qint64>>;

// The walk of fileAllConfidentInbox(), one document after another; its moves follow on a pool
// (AppStateFiling.cpp).
struct ConfidentWalk;

// The model's filing (AppStateFiling.cpp, and the automatic filing of AppStateClassifier.cpp). The undo
// of the last single filing acts only in the library where that filing happened, since its ids name
// other documents and groups elsewhere: the model's lastFiling holds the record, `lastFilingLibraryRoot`
// its library, and both are set and cleared together. The moves of the filings of several documents run
// on the pools one document after another, each a transaction of its own, and stop between two documents
// once `runs` is cancelled. The GUI thread's.
struct FilingState {
    // The folder of the library in which lastFiling was recorded; an undo acts only there.
    QString lastFilingLibraryRoot;
    // Shared by the filings' moves on the pools; cancelled (and renewed) when the library closes, so
    // that they stop between two documents.
    TaskHandle runs;
};

// The confidence filers' steps: the group that passes the tests, on any thread (AppStateClassifier.cpp),
// and the move of a document still in the inbox, on a pool (AppStateFiling.cpp).
std::optional<qint64> confidentGroup(const ClassificationResult& result, const FilingTests& tests);
bool fileIfInInbox(Library& library, qint64 documentID, qint64 folderID);

}  // namespace tessora
