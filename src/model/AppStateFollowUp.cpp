// The model's side of the follow-up of recent imports: one polling loop runs the follow-up list's
// check every followUpInterval while the list has entries, and turns each outcome into reloads, OCR
// requests, a classifier rebuild and a toast.
//
// A loop is the chain of timer and background steps of one task handle. Each step first looks at its
// handle, and a loop that ends clears followUpTask only while the handle there is still its own, so a
// loop stopped and replaced meanwhile can never take the newer loop's place. Checks never overlap: a
// pass waits while an import-like run is active and while an earlier loop's check is still under way.
// The documents in the OCR queue count as busy for a pass; a document the OCR queue starts during the
// pass is kept apart from its replacement by the model's DocumentClaims, which also keep a stored copy
// that the user has written into (a highlight, a note) from being replaced.
#include <QThread>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"

namespace tessora {

// Starts polling the follow-up list every followUpInterval (AppStateFollowUp.cpp), unless a loop
// runs already or the list is empty; the loop ends once the list is empty, the library changed or
// stopFollowUpChecks() was called. No check runs while importState is present; the documents in
// the OCR queue are not replaced meanwhile.
void AppState::startFollowUpChecks() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (followUpLoop_.followUpTask) return;
    if (importFollowUp_->snapshot().first.empty()) return;
    const TaskHandle task;
    followUpLoop_.followUpTask = task;
    sleepBeforeFollowUpPass(task);
}

// The follow-up loop of `task`: sleeps followUpInterval, then runs one pass.
void AppState::sleepBeforeFollowUpPass(const TaskHandle& task) {
    if (task.isCancelled()) {
        endFollowUpLoop(task);
        return;
    }
    runAfter(this, timings_.followUpInterval, [this, task] { runFollowUpPass(task); });
}

void AppState::runFollowUpPass(const TaskHandle& task) {
    if (task.isCancelled() || !library_) {
        endFollowUpLoop(task);
        return;
    }
    if (importState_ || followUpLoop_.checkRunning) {
        sleepBeforeFollowUpPass(task);
        return;
    }

    const LibraryPtr library = library_;
    QSet<qint64> busy(ocrQueueState_.ocrQueue.begin(), ocrQueueState_.ocrQueue.end());
    if (ocrQueueState_.ocrCurrentDocumentID) busy.insert(*ocrQueueState_.ocrCurrentDocumentID);
    followUpLoop_.checkRunning = true;
    runInBackground(
        TaskPriority::utility, this,
        [followUp = importFollowUp_, library, now = clock_->now(), busy = std::move(busy),
         claims = documentClaims_, task] {
            ImportFollowUp::Outcome outcome;
            try {
                outcome = followUp->check(
                    library, now,
                    [&](qint64 documentID) {
                        return busy.contains(documentID) || !claims->claimForReplacement(documentID);
                    },
                    // The stored copies come from the import: one the user wrote into is no longer it.
                    [&](qint64 documentID, const std::function<void()>& replace) {
                        claims->replaceUnlessWritten(documentID, 0, replace);
                    },
                    [&task] { return task.isCancelled(); });
            } catch (const std::exception&) {
                // The entries stay as they were for the next pass.
            }
            claims->endReplacements();
            return outcome;
        },
        [this, task, library](const ImportFollowUp::Outcome& outcome) {
            followUpLoop_.checkRunning = false;
            // An outcome for a library that is no longer open is dropped.
            if (task.isCancelled() || library != library_) {
                endFollowUpLoop(task);
                return;
            }
            apply(outcome);
            if (task.isCancelled() || importFollowUp_->snapshot().first.empty()) {
                endFollowUpLoop(task);
                return;
            }
            sleepBeforeFollowUpPass(task);
        });
}

// Clears followUpTask when it is still `task`'s.
void AppState::endFollowUpLoop(const TaskHandle& task) {
    if (followUpLoop_.followUpTask && *followUpLoop_.followUpTask == task) followUpLoop_.followUpTask.reset();
}

// One check's outcome: a checkpoint and reloadAll(), then for replaced documents their OCR when
// automatic OCR is on, a classifier rebuild and the toast "… nach Abschluss des Schreibvorgangs
// aktualisiert."; else the first warning as the toast. An empty outcome does nothing.
void AppState::apply(const ImportFollowUp::Outcome& followUpOutcome) {
    Q_ASSERT(QThread::currentThread() == thread());
    const ImportFollowUp::Outcome& outcome = followUpOutcome;
    if (outcome.updatedIDs.empty() && outcome.trashedIDs.empty() && outcome.warnings.isEmpty()) return;
    checkpointLibrary(*this);
    reloadAll();
    if (!outcome.updatedIDs.empty()) {
        // A completed copy starts its OCR afresh, so a scan without text is queued again.
        enqueueOCRForImportedDocuments(outcome.updatedIDs);
        rebuildModel();
        showToast(documentCount(qint64(outcome.updatedIDs.size())) +
                      QStringLiteral(" nach Abschluss des Schreibvorgangs aktualisiert."),
                  false);
    } else if (!outcome.warnings.isEmpty()) {
        showToast(outcome.warnings.first(), false, Toast::Outcome::failures);
    }
}

// Stops the polling and the deferred rescan and empties the follow-up list.
void AppState::stopFollowUpChecks() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (followUpLoop_.followUpTask) followUpLoop_.followUpTask->cancel();
    followUpLoop_.followUpTask.reset();
    if (importRuns_.deferredRescanTask) importRuns_.deferredRescanTask->cancel();
    importRuns_.deferredRescanTask.reset();
    importFollowUp_->reset();
}

}  // namespace tessora
