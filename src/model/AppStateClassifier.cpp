// The classifier's model of the open library, its suggestions and the automatic filing after a rebuild.
// The model is never stored: it is learnt again from the library's training data and fixed rules after
// every change that affects filing. A burst of requests within the debounce makes one rebuild, and only
// the rebuild of the last request is published. Suggestions are cached per document for the published
// generation; an answer computed under an older generation, or for a library that is no longer open, is
// dropped and never cached. Reading, learning, classifying and the automatic filing's moves happen on
// the pools; the publication and the cache stay on the GUI thread.
#include <QPointer>
#include <QThread>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"
#include "platform/FreedMemory.h"

namespace tessora {

namespace {

// Whether suggestions of the model's published classifier model (`state`) may be given for the open
// library.
bool suggestionsAreCurrent(const AppState& model, const ClassifierState& state) {
    return model.modelGeneration() > 0 && isOpen(model, state.modelLibrary);
}

}  // namespace

// Asks for a rebuild of the classifier model; returns at once. The rebuild starts
// modelRebuildDebounce after the last of a burst of requests (each request cancels the one before)
// and reads and learns on the utility pool; isBuildingModel is true from the first request until a
// rebuild publishes modelGeneration and modelStats (emptying the suggestion cache and auto-filing the
// pending ids) or finds no training data. Nothing happens while no library is open.
void AppState::rebuildModel() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (classifierState_.modelTask) classifierState_.modelTask->cancel();
    setIsBuildingModel(true);
    const TaskHandle task;
    classifierState_.modelTask = task;

    // A cancelled task ends without touching any state: the newer request's task has taken over
    // isBuildingModel. One that finds its library no longer open ends too, but is the last request, so
    // it clears the flag.
    const LibraryPtr library = library_;
    const auto stillCurrent = [this, task, library] {
        if (task.isCancelled()) return false;
        if (library == library_) return true;
        endRebuild(task);
        return false;
    };
    runAfter(this, timings_.modelRebuildDebounce, [this, task, library, stillCurrent] {
        if (task.isCancelled()) return;
        runInBackground(
            TaskPriority::utility, this,
            [library]() -> std::optional<TrainingData> {
                try {
                    return library->trainingData();
                } catch (const std::exception&) {
                    return std::nullopt;  // no training data: the model in force stays
                }
            },
            [this, task, library, stillCurrent](std::optional<TrainingData> data) {
                if (!stillCurrent()) return;
                std::vector<FilingRule> rules = library->rules();  // a failure is left for reloadAll()
                if (!data) {
                    endRebuild(task);
                    return;
                }
                runInBackground(
                    TaskPriority::utility, this,
                    [classifier = classifier_, data = std::move(*data), rules = std::move(rules)]() mutable {
                        const ModelStats stats = classifier->rebuild(data, rules);
                        // The training data are not kept: what they and the rebuild took goes back.
                        data = TrainingData();
                        releaseFreedMemory();
                        return stats;
                    },
                    [this, task, library, stillCurrent](ModelStats stats) {
                        if (!stillCurrent()) return;
                        classifierState_.modelLibrary = library;
                        setModelGeneration(stats.generation);
                        setModelStats(stats);
                        endRebuild(task);
                        setSuggestionCache({});
                        if (classifierState_.pendingAutoFileIDs.empty()) return;
                        IDList ids;
                        ids.swap(classifierState_.pendingAutoFileIDs);
                        autoFile(ids);
                    });
            });
    });
}

// Ends the rebuild of `task`: clears modelTask while it is still that task's, and isBuildingModel.
void AppState::endRebuild(const TaskHandle& task) {
    // Only the rebuild in modelTask clears it: a newer one (or closing) may have taken its place.
    if (classifierState_.modelTask == task) classifierState_.modelTask.reset();
    setIsBuildingModel(false);
}

// Answers the document's suggestions on the GUI thread through `done`, or absent when none can be
// given: before the open library's first published model, and when the classifier proposes no
// group. A cached answer of the published generation, and an absent one, come before this returns;
// a computed one later, and only when it is still of the published generation (then it is cached).
// `done` is not called once `context` (required) is gone.
void AppState::suggestionResult(const LibraryDocument& document, QObject* context,
                                std::function<void(std::optional<ClassificationResult>)> done) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!suggestionsAreCurrent(*this, classifierState_)) return done(std::nullopt);
    const auto cached = suggestionCache_.constFind(document.id);
    if (cached != suggestionCache_.cend() && cached->generation == modelGeneration_) return done(*cached);

    runInBackground(
        TaskPriority::userInitiated, this,
        [library = library_, classifier = classifier_, id = document.id] {
            return classifier->classify(library->features(id));
        },
        [this, library = library_, id = document.id, context = QPointer<QObject>(context),
         done = std::move(done)](ClassificationResult result) {
            std::optional<ClassificationResult> answer;
            if (library == library_ && suggestionsAreCurrent(*this, classifierState_) &&
                result.generation == modelGeneration_ && !result.suggestions.empty()) {
                SuggestionCache cache = std::move(suggestionCache_);
                cache.insert(id, result);
                setSuggestionCache(std::move(cache));
                answer = std::move(result);
            }
            if (context) done(std::move(answer));
        });
}

// The confidence filers' tests (FilingTests) as the settings give them now.
FilingTests filingTests(const AppSettings& settings, double minimumConfidence) {
    return {minimumConfidence, settings.requireClearWinner(), settings.autoFileMargin()};
}

// The group of the best suggestion when it passes the tests. Callable on any thread.
std::optional<qint64> confidentGroup(const ClassificationResult& result, const FilingTests& tests) {
    if (result.suggestions.empty()) return std::nullopt;
    const FilingSuggestion& best = result.suggestions.front();
    if (best.documentCount < 3 || best.confidence < tests.minimumConfidence) return std::nullopt;
    if (tests.requireClearWinner) {
        const double second = result.suggestions.size() > 1 ? result.suggestions[1].confidence : 0.0;
        if (best.confidence - second < tests.margin) return std::nullopt;
    }
    return best.folderID;
}

// Files the still-inboxed documents whose best suggestion is confident enough (nothing while
// autoFileEnabled is off); the ids are read, classified and moved on the utility pool, and the
// reload and the toast follow once on the GUI thread.
void AppState::autoFile(const IDList& ids) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!settings_->autoFileEnabled() || !library_ || ids.empty()) return;
    // Reading, classifying and moving a thousand documents takes about a second: all of it happens on a
    // pool, after the filings asked for before, and the GUI thread reloads once with the count.
    queueFiling([this, library = library_, ids,
                 tests = filingTests(*settings_, settings_->autoFileThreshold())] {
        runInBackground(
            TaskPriority::utility, this,
            [library, classifier = classifier_, ids, tests, stop = filing_.runs] {
                qint64 filed = 0;
                for (const qint64 id : ids) {
                    if (stop.isCancelled()) break;
                    const std::optional<LibraryDocument> document = library->document(id);
                    if (!document || document->state != DocumentState::inbox) continue;
                    const ClassificationResult result = classifier->classify(library->features(id));
                    // Moved only while it is still in the inbox, where it was just read.
                    if (const OptionalID target = confidentGroup(result, tests))
                        if (fileFrom(*library, {id, *target, {{document->folderID, document->state}}})) ++filed;
                }
                return filed;
            },
            [this, library](qint64 filed) {
                // Documents of a library closed meanwhile are not listed any more.
                if (filed > 0 && library == library_) {
                    reloadAll();
                    showToast(documentCount(filed) + QStringLiteral(" automatisch abgelegt."), false);
                }
                endFiling(0);
            });
    });
}

}  // namespace tessora
