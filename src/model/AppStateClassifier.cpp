// The classifier's model of the open library, its suggestions and the automatic filing after a rebuild.
// The model is never stored: it is learnt again from the library's training data and fixed rules after
// every change that affects filing. A burst of requests within the debounce makes one rebuild, and only
// the rebuild of the last request is published. Suggestions are cached per document for the published
// generation; an answer computed under an older generation, or for a library that is no longer open, is
// dropped and never cached. Reading, learning and classifying happen on the pools; the publication, the
// cache and the moves stay on the GUI thread.
#include <QPointer>
#include <QThread>
#include <chrono>

#include "model/AppState.h"
#include "model/ModelTasks.h"
#include "platform/FreedMemory.h"

namespace tessora {

void AppState::rebuildModel() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (modelTask_) modelTask_->cancel();
    setIsBuildingModel(true);
    const TaskHandle task;
    modelTask_ = task;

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
                        modelLibrary_ = library;
                        setModelGeneration(stats.generation);
                        setModelStats(stats);
                        endRebuild(task);
                        setSuggestionCache({});
                        if (pendingAutoFileIDs_.empty()) return;
                        IDList ids;
                        ids.swap(pendingAutoFileIDs_);
                        autoFile(ids);
                    });
            });
    });
}

void AppState::endRebuild(const TaskHandle& task) {
    // Only the rebuild in modelTask clears it: a newer one (or closing) may have taken its place.
    if (modelTask_ == task) modelTask_.reset();
    setIsBuildingModel(false);
}

bool AppState::suggestionsAreCurrent() const {
    return library_ && modelGeneration_ > 0 && modelLibrary_.lock() == library_;
}

void AppState::suggestionResult(const LibraryDocument& document, QObject* context,
                                std::function<void(std::optional<ClassificationResult>)> done) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!suggestionsAreCurrent()) return done(std::nullopt);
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
            if (library == library_ && suggestionsAreCurrent() && result.generation == modelGeneration_ &&
                !result.suggestions.empty()) {
                SuggestionCache cache = std::move(suggestionCache_);
                cache.insert(id, result);
                setSuggestionCache(std::move(cache));
                answer = std::move(result);
            }
            if (context) done(std::move(answer));
        });
}

AppState::OptionalID AppState::confidentGroup(const ClassificationResult& result,
                                              double minimumConfidence) const {
    if (result.suggestions.empty()) return std::nullopt;
    const FilingSuggestion& best = result.suggestions.front();
    if (best.documentCount < 3 || best.confidence < minimumConfidence) return std::nullopt;
    if (settings_->requireClearWinner()) {
        const double second = result.suggestions.size() > 1 ? result.suggestions[1].confidence : 0.0;
        if (best.confidence - second < settings_->autoFileMargin()) return std::nullopt;
    }
    return best.folderID;
}

struct AppState::AutoFiling {
    LibraryPtr library;
    // The documents that were in the inbox when they were classified, with their suggestions, in the
    // order of the ids.
    std::vector<std::pair<qint64, ClassificationResult>> proposals;
    size_t next = 0;
    qint64 filed = 0;
};

void AppState::autoFile(const IDList& ids) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!settings_->autoFileEnabled() || !library_ || ids.empty()) return;
    // Reading and classifying a thousand documents takes about a second: that happens on a pool. The
    // moves follow on the GUI thread, in slices, each checking again that the document is still in the
    // inbox.
    runInBackground(
        TaskPriority::utility, this,
        [library = library_, classifier = classifier_, ids] {
            auto filing = std::make_shared<AutoFiling>();
            filing->library = library;
            for (const qint64 id : ids) {
                const std::optional<LibraryDocument> document = library->document(id);
                if (!document || document->state != DocumentState::inbox) continue;
                ClassificationResult result = classifier->classify(library->features(id));
                if (!result.suggestions.empty()) filing->proposals.emplace_back(id, std::move(result));
            }
            return filing;
        },
        [this](std::shared_ptr<AutoFiling> filing) { continueAutoFiling(std::move(filing)); });
}

void AppState::continueAutoFiling(std::shared_ptr<AutoFiling> filing) {
    if (filing->library != library_) return;  // the documents belong to a library closed meanwhile
    const auto sliceEnd = std::chrono::steady_clock::now() + timings_.filingSlice;
    while (filing->next < filing->proposals.size()) {
        const auto& [id, result] = filing->proposals[filing->next++];
        if (const OptionalID target = confidentGroup(result, settings_->autoFileThreshold()))
            if (fileIfInInbox(id, *target)) ++filing->filed;
        if (filing->next < filing->proposals.size() && std::chrono::steady_clock::now() >= sliceEnd) {
            runAfter(this, std::chrono::milliseconds(0),
                     [this, filing = std::move(filing)]() mutable { continueAutoFiling(std::move(filing)); });
            return;
        }
    }
    if (filing->filed == 0) return;
    reloadAll();
    showToast(documentCount(filing->filed) + QStringLiteral(" automatisch abgelegt."), false);
}

}  // namespace tessora
