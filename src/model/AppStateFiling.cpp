// Filing by hand, by an accepted suggestion and by the command that files every confident inbox
// document; the undo of the last single filing; the fixed keyword rules and the duplicate sheet's data.
// Every move is a transaction of its own and every change reloads the lists, read on a pool. The undo
// record belongs to the library where the filing happened: opening another library keeps it, but it acts
// only there. A single filing and its undo move on the GUI thread, where their failure, the undo record
// and the toast follow at once; the lists that show the move come when they are read (reloadOnPool()).
// Filing every confident document asks for one suggestion after another; the moves follow on a pool,
// each reading the document again, so one that left the inbox meanwhile stays where it is. Filing a
// selection moves on the pool in the same way, whatever each document's state; the lists that show the
// moves are read there too, after the last of them.
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include "model/AppState.h"
#include "model/CountText.h"
#include "model/ModelTasks.h"

namespace tessora {

namespace {

// Keywords are trimmed of blanks and tabs, not of line breaks.
bool isBlank(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

// The confidence that filing every confident document needs at least, whatever the threshold says.
constexpr double confidentWalkMinimum = 0.6;

}  // namespace

// Files the document into the group (whatever its state), records the undo for this library,
// rebuilds and shows the toast with the undo button; the lists follow (reloadOnPool()).
void AppState::file(qint64 documentID, qint64 folderID) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const std::optional<LibraryDocument> document = library_->document(documentID);
    if (!document) return;
    const QString folder = folderName(folderID);
    std::optional<DocumentPlacement> previous;
    try {
        previous = library_->move(documentID, folderID, DocumentState::filed);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    const DocumentPlacement before = previous.value_or(DocumentPlacement{});
    filing_.lastFilingLibraryRoot = library_->rootURL();
    undo_.latest = UndoableCommand::filing;
    setLastFiling(FilingUndo{documentID, document->name, before.folderID, before.state, folderID});
    reloadOnPool();
    rebuildModel();
    showToast(QStringLiteral("„") + document->name + QStringLiteral("“ → ") + folder, true);
}

// Files the document into its best suggestion, whatever the confidence; without one, a toast.
void AppState::acceptSuggestion(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    suggestionResult(document, this, [this, id = document.id](std::optional<ClassificationResult> result) {
        if (result && !result->suggestions.empty())
            file(id, result->suggestions.front().folderID);
        else
            showToast(QStringLiteral("Für dieses Dokument gibt es noch keinen Vorschlag."), false);
    });
}

// Files every selected document into the group, moved on a pool; once they are, reloads and names
// the number in a toast. The undo record stays as it was.
void AppState::fileSelection(qint64 folderID) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const Documents selected = selectedDocuments();
    if (selected.empty()) return;
    // Said of the list as it is now: the reload after the moves lists what is left.
    const QString note = cutSelectionSuffix(qint64(selected.size()));
    FilingTargets targets;
    targets.reserve(selected.size());
    for (const LibraryDocument& document : selected) targets.emplace_back(document.id, folderID);
    fileOnPool(std::move(targets), false, [this, folderID, note](qint64 moved, ListsRead lists) {
        showReadLists(std::move(lists));
        rebuildModel();
        showToast(documentCount(moved) + QStringLiteral(" → ") + folderName(folderID) + note, false);
    });
}

// The moves of a filing of several documents: one after another on the user-initiated pool, each a
// transaction of its own (with `inboxOnly` through fileIfInInbox(), else moved whatever its state,
// a failed move skipped), so that the GUI thread waits for none of them; the lists are then read
// there too. `done` gets the number moved and the lists (for showReadLists()) on the GUI thread,
// unless the library was closed meanwhile.
void AppState::fileOnPool(FilingTargets targets, bool inboxOnly,
                          std::function<void(qint64 moved, ListsRead lists)> done) {
    runInBackground(
        TaskPriority::userInitiated, this,
        [library = library_, targets = std::move(targets), inboxOnly, stop = filing_.runs,
         inputs = listInputs(), basis = lists_.reads] {
            qint64 moved = 0;
            for (const auto& [id, folderID] : targets) {
                if (stop.isCancelled()) break;
                if (inboxOnly) {
                    if (fileIfInInbox(*library, id, folderID)) ++moved;
                    continue;
                }
                try {
                    library->move(id, folderID, DocumentState::filed);
                    ++moved;
                } catch (const UserError&) {
                    // skipped without a message; the count says what moved
                }
            }
            ListsRead lists;
            // A library closed meanwhile is not shown any more.
            if (!stop.isCancelled()) lists = readLists(*library, inputs, basis);
            return std::pair(moved, std::move(lists));
        },
        [this, library = library_, done = std::move(done)](std::pair<qint64, ListsRead> outcome) {
            if (library == library_) done(outcome.first, std::move(outcome.second));
        });
}

struct ConfidentWalk {
    AppState::LibraryPtr library;
    AppState::Documents documents;  // the list as it was when the walk began
    size_t next = 0;
    FilingTargets targets;  // document and group, in the order of the list
};

// Files each inbox document of the list (as it is now) whose suggestion passes the auto-filing
// tests with a confidence of at least max(autoFileThreshold, 0.6), one after another as the
// suggestions arrive; returns at once. The toast counts them, or says that none was confident.
void AppState::fileAllConfidentInbox() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    auto walk = std::make_shared<ConfidentWalk>();
    walk->library = library_;
    walk->documents = documents_;
    continueConfidentWalk(std::move(walk));
}

void AppState::continueConfidentWalk(std::shared_ptr<ConfidentWalk> walk) {
    // A walk whose library was closed meanwhile ends without a word: its documents are not listed any
    // more.
    while (walk->library == library_) {
        if (walk->next == walk->documents.size()) return finishConfidentWalk(std::move(walk));
        const LibraryDocument& document = walk->documents[walk->next++];
        if (document.state != DocumentState::inbox) continue;

        // A cached answer comes at once and the loop goes on; a computed one resumes the walk later.
        struct Answer {
            bool arrived = false;
            bool walkWaits = false;
            std::optional<ClassificationResult> result;
        };
        auto answer = std::make_shared<Answer>();
        const auto fileIfConfident = [this, walk, id = document.id](const auto& result) {
            const double minimum = std::max(settings_->autoFileThreshold(), confidentWalkMinimum);
            if (!result || walk->library != library_) return;
            if (const OptionalID target = confidentGroup(*result, filingTests(minimum)))
                walk->targets.emplace_back(id, *target);
        };
        suggestionResult(document, this,
                         [this, walk, answer, fileIfConfident](std::optional<ClassificationResult> result) {
                             if (!answer->walkWaits) {
                                 answer->arrived = true;
                                 answer->result = std::move(result);
                                 return;
                             }
                             fileIfConfident(result);
                             continueConfidentWalk(walk);
                         });
        if (!answer->arrived) {
            answer->walkWaits = true;
            return;
        }
        fileIfConfident(answer->result);
    }
}

void AppState::finishConfidentWalk(std::shared_ptr<ConfidentWalk> walk) {
    const auto noneFiled = [this] {
        showToast(QStringLiteral("Keine sicheren Vorschläge gefunden."), false);
    };
    if (walk->targets.empty()) return noneFiled();
    fileOnPool(std::move(walk->targets), true, [this, noneFiled](qint64 filed, ListsRead lists) {
        if (filed == 0) return noneFiled();
        showReadLists(std::move(lists));
        rebuildModel();
        showToast(documentCount(filed) + QStringLiteral(" abgelegt."), false);
    });
}

// Moves the document into the group with the state "filed" when it is still in the inbox, the read
// and the move in one transaction; whether it moved. Both confidence filers run it on a pool, one
// document after another, so no move (nor the log checkpoint a commit may bring) holds up the GUI
// thread, and a waiting read of the GUI thread gets the connection between two documents.
bool fileIfInInbox(Library& library, qint64 documentID, qint64 folderID) {
    try {
        return library.db().transaction([&] {
            const std::optional<LibraryDocument> document = library.document(documentID);
            if (!document || document->state != DocumentState::inbox) return false;
            library.move(documentID, folderID, DocumentState::filed);
            return true;
        });
    } catch (const UserError&) {
        return false;  // skipped without a message
    }
}

// Puts the last single filing back, only in the library where it happened (canUndoLastFiling());
// the lists follow as after file().
void AppState::undoLastFiling() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!canUndoLastFiling()) return;
    const FilingUndo undo = *lastFiling_;
    try {
        library_->move(undo.documentID, undo.previousFolderID, undo.previousState);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    setLastFiling(std::nullopt);
    filing_.lastFilingLibraryRoot.clear();
    setToast(std::nullopt);
    reloadOnPool();
    rebuildModel();
    showToast(QStringLiteral("Ablegen rückgängig gemacht."), false);
}

// Whether undoLastFiling() would act: an undo is recorded and its library is the open one. Changes
// with lastFilingChanged() and libraryReadyChanged().
bool AppState::canUndoLastFiling() const {
    return lastFiling_ && library_ && library_->rootURL() == filing_.lastFilingLibraryRoot;
}

void AppState::presentFolderPicker(FolderPickerHandler handler) {
    Q_ASSERT(QThread::currentThread() == thread());
    folderPickerHandler_ = std::move(handler);
    setShowFolderPicker(true);
}

// Stores a rule of the keywords (split at "," and ";") and rebuilds; blank keywords store nothing.
void AppState::addRule(qint64 folderID, const QString& keywords) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    QStringList pieces;
    for (const QString& piece : keywords.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString keyword = trimmedOfBlanks(piece);
        if (!keyword.isEmpty()) pieces << keyword;
    }
    if (pieces.isEmpty()) return;
    try {
        library_->addRule(folderID, pieces);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    setRulesList(library_->rules());
    rebuildModel();
}

void AppState::showDuplicateGroups() {
    Q_ASSERT(QThread::currentThread() == thread());
    setDuplicateGroups(library_ ? library_->duplicateGroups() : DuplicateGroups{});
    setShowDuplicates(true);
}

// Moves every document of the group but `keeping` to the trash, with its undo; the sheet's groups are
// read again at once, the lists follow.
void AppState::trashDuplicates(const DuplicateGroup& group, qint64 keeping) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    IDList ids;
    for (const LibraryDocument& document : group.documents)
        if (document.id != keeping) ids.push_back(document.id);
    TrashUndo trashed = moveToTrash(ids);
    // The sheet shows what is left at once; the lists follow.
    setDuplicateGroups(library_->duplicateGroups());
    reloadOnPool();
    const QString message = QStringLiteral("Duplikate in den Papierkorb verschoben.");
    if (trashed.documents.empty()) return showToast(message, false);
    recordTrash(std::move(trashed), message);
}

}  // namespace tessora
