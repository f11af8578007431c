// The undo of document commands: which command "Rückgängig" undoes, and the trashing with its undo (the
// filing's own undo is in AppStateFiling.cpp). A trashing moves each document in a transaction of its own
// together with the read of where it lay, so that the record holds exactly what the move changed; its
// undo puts back, in the same way, only the documents that still lie in the trash as it left them, so
// that one restored, moved or deleted meanwhile stays as the user left it. Both run on the GUI thread, as the single filing and
// its undo do; the lists that show them are read on a pool (reloadOnPool()).
#include <QThread>

#include "model/AppState.h"
#include "model/CountText.h"

namespace tessora {

// The later of the two recorded commands that can be undone in the open library; absent when neither
// can.
AppState::OptionalUndoableCommand AppState::lastUndoable() const {
    const bool filing = canUndoLastFiling();
    const bool trash = canUndoLastTrash();
    if (filing && trash) return undo_.latest;
    if (filing) return UndoableCommand::filing;
    if (trash) return UndoableCommand::trash;
    return std::nullopt;
}

// Undoes lastUndoable(); nothing when there is none.
void AppState::undoLast() {
    Q_ASSERT(QThread::currentThread() == thread());
    switch (lastUndoable().value_or(UndoableCommand::filing)) {
        case UndoableCommand::filing:
            return undoLastFiling();
        case UndoableCommand::trash:
            return undoLastTrash();
    }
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
    undo_.lastTrashLibraryRoot = library_->rootURL();
    undo_.latest = UndoableCommand::trash;
    setLastTrash(std::move(undo));
    showToast(message, true);
}

// Puts the documents of the last trashing that still lie in the trash as it left them (with the group
// they had) back where they lay, only in the library where it happened (canUndoLastTrash()); then
// selects them as they are listed again. A failure reports the error's description and keeps the
// record, so that another undo tries the rest again.
void AppState::undoLastTrash() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!canUndoLastTrash()) return;
    const TrashUndo undo = *lastTrash_;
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
    if (failure) setErrorMessage(*failure);
    if (!failure) {
        setLastTrash(std::nullopt);
        undo_.lastTrashLibraryRoot.clear();
    }
    if (restored.isEmpty() && failure) return;
    setToast(std::nullopt);
    reloadOnPool([this, restored] { setSelectedDocumentIDs(restored & listedIDs()); });
    const bool one = undo.documents.size() == 1 && restored.size() == 1;
    showToast((one ? QStringLiteral("„") + undo.documents.front().documentName + QStringLiteral("“")
                   : documentCount(restored.size())) +
                  QStringLiteral(" wiederhergestellt."),
              false);
}

// Whether undoLastTrash() would act: a trashing is recorded and its library is the open one.
bool AppState::canUndoLastTrash() const {
    return lastTrash_ && library_ && library_->rootURL() == undo_.lastTrashLibraryRoot;
}

}  // namespace tessora
