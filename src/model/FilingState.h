#pragma once

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "model/TaskHandle.h"
#include "storage/DocumentRecords.h"

namespace tessora {

class AppSettings;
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

// A document to move, its group, and where it may lie for the move: where the user saw it when the
// filing was asked for, or where a filing asked for before puts it. Elsewhere it stays, as the user
// (or a command) moved it meanwhile.
struct FilingTarget {
    qint64 documentID = 0;
    qint64 folderID = 0;
    std::vector<DocumentPlacement> from;
};
// Each document to move and its group, in order.
using FilingTargets = std::vector<FilingTarget>;

// The walk of fileAllConfidentInbox(), one document after another; its moves follow on a pool
// (AppStateFiling.cpp).
struct ConfidentWalk;

// The model's filing (AppStateFiling.cpp, and the automatic filing of AppStateClassifier.cpp); the undo
// of a single filing is kept with the other undo records (UndoState.h). The moves of the filings of
// several documents run on the pools one document after another, each a transaction of its own that
// moves a document only while it lies where the filing expects it, and stop between two documents once
// `runs` is cancelled. Those filings run one after another: one is under way (`moving`) while the others
// wait in `waiting`, in the order asked for; closing the library drops the waiting ones. The GUI
// thread's.
struct FilingState {
    // Shared by the filings' moves on the pools; cancelled (and renewed) when the library closes, so
    // that they stop between two documents.
    TaskHandle runs;
    // A filing is under way; the ones asked for meanwhile wait, each started by its turn.
    bool moving = false;
    std::deque<std::function<void()>> waiting;
    // Where the filings under way or waiting put their documents, with the number of the last filing
    // of each; a filing asked for behind them expects a document there too. Gone at that filing's end.
    QHash<qint64, std::pair<quint64, DocumentPlacement>> promised;
    quint64 filings = 0;  // the number of the last filing asked for
};

// The confidence filers' tests as the settings give them now, and the group that passes them, on any
// thread (AppStateClassifier.cpp); and the move of a filing's document still where it may be moved from,
// on a pool (AppStateFiling.cpp).
FilingTests filingTests(const AppSettings& settings, double minimumConfidence);
std::optional<qint64> confidentGroup(const ClassificationResult& result, const FilingTests& tests);
bool fileFrom(Library& library, const FilingTarget& target);

}  // namespace tessora
