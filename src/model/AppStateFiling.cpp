// Filing by hand, by an accepted suggestion and by the command that files every confident inbox
// document; the fixed keyword rules and the duplicate sheet's data. Every move is a transaction of its
// own and every change reloads the lists, read on a pool. A single filing leaves a record for its undo
// (AppStateUndo.cpp). It moves on the GUI thread, where its failure, the undo record and the toast follow
// at once; the lists that show the move come when they are read (reloadOnPool()).
// Filing every confident document asks for one suggestion after another; the moves follow on a pool,
// each reading the document again, so one that left the inbox meanwhile stays where it is. Filing a
// selection moves on the pool in the same way, each document only while it lies where the user saw it
// (or where a filing asked for before puts it); the lists that show the moves are read there too, after
// the last of them. The filings of several documents run one after another, never two at once.
#include <QRegularExpression>
#include <QThread>
#include <algorithm>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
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

// Files the document into the group (whatever its state), records its undo in this library (record()),
// rebuilds and shows the toast with the undo button; the lists follow (reloadOnPool()).
void AppState::file(qint64 documentID, qint64 folderID) {
    Q_ASSERT(QThread::currentThread() == thread());
    fileDocument(documentID, folderID, std::nullopt);
}

// file(); with `from` only while the document still lies there, else nothing happens (it was moved
// meanwhile).
void AppState::fileDocument(qint64 documentID, qint64 folderID, const std::optional<DocumentPlacement>& from) {
    if (!library_) return;
    const std::optional<LibraryDocument> document = library_->document(documentID);
    if (!document) return;
    const QString folder = folderName(folderID);
    DocumentPlacement before;
    try {
        if (!from)
            before = library_->move(documentID, folderID, DocumentState::filed).value_or(DocumentPlacement{});
        else if (library_->moveFrom(documentID, *from, folderID, DocumentState::filed))
            before = *from;
        else
            return;
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    reloadOnPool();
    rebuildModel();
    record(FilingUndo{documentID, document->name, before.folderID, before.state, folderID},
           QStringLiteral("„") + document->name + QStringLiteral("“ → ") + folder);
}

// Files the document into its best suggestion, whatever the confidence; without one, a toast. The
// answer acts only in the library it was asked in, and only on the document where it lay then: one the
// user moved while the suggestion was computed stays where it went.
void AppState::acceptSuggestion(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    suggestionResult(document, this,
                     [this, asked = std::weak_ptr<Library>(library_), id = document.id,
                      from = DocumentPlacement{document.folderID, document.state}](
                         std::optional<ClassificationResult> result) {
                         if (!isOpen(*this, asked)) return;
                         if (result && !result->suggestions.empty())
                             fileDocument(id, result->suggestions.front().folderID, from);
                         else
                             showToast(QStringLiteral("Für dieses Dokument gibt es noch keinen Vorschlag."), false);
                     });
}

// Files every selected document into the group, moved on a pool after the filings asked for before;
// a document moves only while it lies where the list shows it or where one of those filings puts it.
// Once they are moved, reloads and names the number in a toast. The undo record stays as it was.
void AppState::fileSelection(qint64 folderID) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const Documents selected = selectedDocuments();
    if (selected.empty()) return;
    // Said of the list as it is now: the reload after the moves lists what is left.
    const QString note = cutSelectionSuffix(*this, qint64(selected.size()));
    FilingTargets targets;
    targets.reserve(selected.size());
    for (const LibraryDocument& document : selected) {
        FilingTarget& target = targets.emplace_back(
            FilingTarget{document.id, folderID, {DocumentPlacement{document.folderID, document.state}}});
        if (const auto promised = filing_.promised.constFind(document.id); promised != filing_.promised.cend())
            target.from.push_back(promised->second);
    }
    fileOnPool(std::move(targets), [this, folderID, note](qint64 moved, ListsRead lists) {
        showReadLists(std::move(lists));
        rebuildModel();
        showToast(documentCount(moved) + QStringLiteral(" → ") + folderName(folderID) + note, false);
    });
}

// The moves of a filing of several documents, after the filings asked for before it (queueFiling()):
// one after another on the user-initiated pool, each a transaction of its own that moves the document
// only while it lies at one of its target's placements (else, or when the move fails, it is skipped),
// so that the GUI thread waits for none of them; the lists are then read there too. `done` gets the
// number moved and the lists (for showReadLists()) on the GUI thread, unless the library was closed
// meanwhile.
void AppState::fileOnPool(FilingTargets targets, std::function<void(qint64 moved, ListsRead lists)> done) {
    const quint64 filing = ++filing_.filings;
    for (const FilingTarget& target : targets)
        filing_.promised.insert(target.documentID,
                                {filing, DocumentPlacement{target.folderID, DocumentState::filed}});
    queueFiling([this, filing, library = library_, targets = std::move(targets), done = std::move(done)] {
        runInBackground(
            TaskPriority::userInitiated, this,
            [library, targets, stop = filing_.runs, inputs = listInputs(), basis = lists_.reads] {
                qint64 moved = 0;
                for (const FilingTarget& target : targets) {
                    if (stop.isCancelled()) break;
                    if (fileFrom(*library, target)) ++moved;
                }
                ListsRead lists;
                // A library closed meanwhile is not shown any more.
                if (!stop.isCancelled()) lists = readLists(*library, inputs, basis);
                return std::pair(moved, std::move(lists));
            },
            [this, filing, library, done](std::pair<qint64, ListsRead> outcome) {
                if (library == library_) done(outcome.first, std::move(outcome.second));
                endFiling(filing);
            });
    });
}

// Starts `filing` now, or when the filings of several documents asked for before it have ended; it
// calls endFiling() from its answer on the GUI thread.
void AppState::queueFiling(std::function<void()> filing) {
    if (filing_.moving) {
        filing_.waiting.push_back(std::move(filing));
        return;
    }
    filing_.moving = true;
    filing();
}

// The end of the filing under way (numbered `filing`, 0 for one that promised nothing): what it put
// where is no promise any more, and the next waiting one starts.
void AppState::endFiling(quint64 filing) {
    filing_.moving = false;
    filing_.promised.removeIf([filing](const auto& promise) { return promise.value().first == filing; });
    if (filing_.waiting.empty()) return;
    std::function<void()> next = std::move(filing_.waiting.front());
    filing_.waiting.pop_front();
    queueFiling(std::move(next));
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
        const auto fileIfConfident = [this, walk, id = document.id,
                                      from = DocumentPlacement{document.folderID, document.state}](
                                         const auto& result) {
            const double minimum = std::max(settings_->autoFileThreshold(), confidentWalkMinimum);
            if (!result || walk->library != library_) return;
            if (const OptionalID target = confidentGroup(*result, filingTests(*settings_, minimum)))
                walk->targets.push_back({id, *target, {from}});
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
    fileOnPool(std::move(walk->targets), [this, noneFiled](qint64 filed, ListsRead lists) {
        if (filed == 0) return noneFiled();
        showReadLists(std::move(lists));
        rebuildModel();
        showToast(documentCount(filed) + QStringLiteral(" abgelegt."), false);
    });
}

// Moves the target's document into its group with the state "filed" when it lies at one of the
// target's placements, the look and the move in one transaction; whether it moved (a failure is
// skipped without a message). The filings of several documents run it on a pool, one document after
// another, so no move (nor the log checkpoint a commit may bring) holds up the GUI thread, and a
// waiting read of the GUI thread gets the connection between two documents.
bool fileFrom(Library& library, const FilingTarget& target) {
    try {
        return library.db().transaction([&] {
            return std::any_of(target.from.begin(), target.from.end(), [&](const DocumentPlacement& from) {
                return library.moveFrom(target.documentID, from, target.folderID, DocumentState::filed);
            });
        });
    } catch (const UserError&) {
        return false;
    }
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
