// The undo of document commands: the records of single filings and trashings, in the order of doing, and
// their undo, newest first (UndoState.h). A trashing moves each document in a transaction of its own
// together with the read of where it lay, so that the record holds exactly what the move changed; every
// undo puts back, in the same way, only what still lies where its command left it, so that a document
// restored, moved or deleted meanwhile stays as the user left it. They run on the GUI thread, as the
// single filing does; the lists that show them are read on a pool (reloadOnPool()).
#include <QThread>
#include <algorithm>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"

namespace tessora {

namespace {

// The newest record of the library in `root`, of the kind when one is given; null when there is none.
const UndoRecord* newestIn(const UndoState& undo, const QString& root,
                           std::optional<UndoableCommand> kind = std::nullopt) {
    for (auto record = undo.records.rbegin(); record != undo.records.rend(); ++record)
        if (record->libraryRoot == root && (!kind || record->kind() == *kind)) return &*record;
    return nullptr;
}

// The newest record of the kind, in whichever library.
template <typename Command>
std::optional<Command> newestOfAll(const UndoState& undo) {
    for (auto record = undo.records.rbegin(); record != undo.records.rend(); ++record)
        if (const auto* command = std::get_if<Command>(&record->command)) return *command;
    return std::nullopt;
}

// Writes the model's lastFiling or lastTrash, for the kind of record made or let go, from the records;
// each signals at every write, so the menus follow.
void showUndoRecords(AppState& model, const UndoState& undo, UndoableCommand kind) {
    if (kind == UndoableCommand::filing)
        model.setLastFiling(newestOfAll<FilingUndo>(undo));
    else
        model.setLastTrash(newestOfAll<TrashUndo>(undo));
}

}  // namespace

// The command of the open library's newest record, which undoLast() undoes; absent when it has none.
AppState::OptionalUndoableCommand AppState::lastUndoable() const {
    if (!library_) return std::nullopt;
    const UndoRecord* newest = newestIn(undo_, library_->rootURL());
    return newest ? std::optional(newest->kind()) : std::nullopt;
}

// Undoes the open library's newest record; nothing when it has none.
void AppState::undoLast() { undoNewest(std::nullopt); }

// Undoes the open library's newest record of the kind (of any kind when none is given), wherever it lies
// among its records; nothing when there is none.
void AppState::undoNewest(std::optional<UndoableCommand> kind) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    if (const UndoRecord* newest = newestIn(undo_, library_->rootURL(), kind)) undoRecord(newest->number);
}

// The command as the menu names what it would undo ("Rückgängig: Ablegen").
QString AppState::undoTitle(UndoableCommand command) {
    switch (command) {
        case UndoableCommand::filing:
            return QStringLiteral("Ablegen");
        case UndoableCommand::trash:
            return QStringLiteral("In den Papierkorb legen");
    }
    return {};
}

// Moves each of the documents that is not in the trash yet into it, each in a transaction of its own
// with the read of where it lay (a document gone or already there is left out, a failure skipped without
// a message); the moved ones in order, for the undo. Needs an open library.
TrashUndo AppState::moveToTrash(const IDList& ids) {
    TrashUndo moved;
    for (const qint64 id : ids) {
        try {
            std::optional<TrashUndo::Trashed> trashed = library_->db().transaction([&] {
                const std::optional<LibraryDocument> document = library_->document(id);
                if (!document || document->state == DocumentState::trash)
                    return std::optional<TrashUndo::Trashed>();
                library_->trash(id);
                return std::optional(
                    TrashUndo::Trashed{id, document->name, {document->folderID, document->state}});
            });
            if (trashed) moved.documents.push_back(std::move(*trashed));
        } catch (const UserError&) {
            // Trashing reports nothing; the reload shows the document where it still is.
        }
    }
    return moved;
}

// Keeps the trashing for its undo in this library and says what it did, with the undo button; nothing
// when no document went to the trash.
void AppState::recordTrash(TrashUndo undo, const QString& message) {
    if (undo.documents.empty()) return;
    record(std::move(undo), message);
}

// Keeps the command as the open library's newest record and tells of it in a toast that offers its
// undo, which is then what undoLast() undoes: every later record, and every undo, comes with a toast of
// its own, and closing the library takes the offer from the toast. Needs an open library.
void AppState::record(std::variant<FilingUndo, TrashUndo> command, const QString& message) {
    undo_.records.push_back({++undo_.recorded, library_->rootURL(), std::move(command)});
    showUndoRecords(*this, undo_, undo_.records.back().kind());
    showToast(message, true);
}

// Undoes the record of that number in the open library, and lets it go unless the undo failed:
//   - a single filing puts the document back only while it still lies where the filing put it: one
//     moved, trashed or deleted since stays as the user left it, and the toast says that the filing was
//     not undone; the lists follow as after file();
//   - a trashing puts the documents that still lie in the trash as it left them (with the group they
//     had) back where they lay, then selects them as they are listed again; a failure reports the
//     error's description and keeps the record, so that another undo tries the rest again.
void AppState::undoRecord(quint64 number) {
    const auto at = std::find_if(undo_.records.begin(), undo_.records.end(),
                                 [&](const UndoRecord& kept) { return kept.number == number; });
    if (!library_ || at == undo_.records.end() || at->libraryRoot != library_->rootURL()) return;
    const UndoRecord undone = *at;
    const auto forget = [this, number, kind = undone.kind()] {
        std::erase_if(undo_.records, [&](const UndoRecord& kept) { return kept.number == number; });
        showUndoRecords(*this, undo_, kind);
    };

    if (const auto* filing = std::get_if<FilingUndo>(&undone.command)) {
        bool moved = false;
        try {
            moved = library_->moveFrom(filing->documentID, {filing->targetFolderID, DocumentState::filed},
                                       filing->previousFolderID, filing->previousState);
        } catch (const UserError& error) {
            setErrorMessage(error.errorDescription());
            return;
        }
        forget();
        setToast(std::nullopt);
        if (!moved)
            return showToast(QStringLiteral("Ablegen nicht rückgängig gemacht: „") + filing->documentName +
                                 QStringLiteral("“ wurde inzwischen verschoben oder gelöscht."),
                             false);
        reloadOnPool();
        rebuildModel();
        return showToast(QStringLiteral("Ablegen rückgängig gemacht."), false);
    }

    const TrashUndo& undo = std::get<TrashUndo>(undone.command);
    DocumentIDs restored;
    std::optional<QString> failure;
    for (const TrashUndo::Trashed& trashed : undo.documents) {
        try {
            // One taken out of the trash since, and perhaps put there again from elsewhere, stays.
            const bool moved =
                library_->moveFrom(trashed.documentID, {trashed.previous.folderID, DocumentState::trash},
                                   trashed.previous.folderID, trashed.previous.state);
            if (moved) restored.insert(trashed.documentID);
        } catch (const UserError& error) {
            failure = error.errorDescription();
        }
    }
    if (failure)
        setErrorMessage(*failure);
    else
        forget();
    if (restored.isEmpty() && failure) return;
    setToast(std::nullopt);
    reloadOnPool([this, restored] { setSelectedDocumentIDs(restored & listedIDs(*this)); });
    const bool one = undo.documents.size() == 1 && restored.size() == 1;
    showToast((one ? QStringLiteral("„") + undo.documents.front().documentName + QStringLiteral("“")
                   : documentCount(restored.size())) +
                  QStringLiteral(" wiederhergestellt."),
              false);
}

// Undoes the open library's newest single filing (the menu's "Ablegen rückgängig machen").
void AppState::undoLastFiling() { undoNewest(UndoableCommand::filing); }

// Whether undoLastFiling() would act: the open library has a record of a single filing. Changes with
// lastFilingChanged() and libraryReadyChanged().
bool AppState::canUndoLastFiling() const {
    return library_ && newestIn(undo_, library_->rootURL(), UndoableCommand::filing);
}

// Undoes the open library's newest trashing.
void AppState::undoLastTrash() { undoNewest(UndoableCommand::trash); }

// Whether undoLastTrash() would act: the open library has a record of a trashing.
bool AppState::canUndoLastTrash() const {
    return library_ && newestIn(undo_, library_->rootURL(), UndoableCommand::trash);
}

}  // namespace tessora
