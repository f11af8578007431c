// The single-shot commands on groups and documents, on a document's stored file, and the switch to
// another library. Each runs on the GUI thread, asks its question through the panels, changes the
// library, and asks for the lists, which are read on a pool (reloadOnPool()); what a command does with
// the new lists (selecting the new group, the first listed document) follows when they are shown. Two
// of them patch one field of the document in place instead, in the scope's list and in the search hits,
// so that the inspector's saving does not disturb the list.
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

#include "model/AppState.h"
#include "model/AppStateHelpers.h"
#include "model/CountText.h"
#include "platform/FileSystemError.h"
#include "platform/Leftovers.h"
#include "platform/Paths.h"
#include "platform/RegularFile.h"
#include "platform/TemporaryFile.h"
#include "platform/WorkFolder.h"
#include "storage/FileStore.h"

namespace tessora {

namespace {

const QString renameButton = QStringLiteral("Umbenennen");

// Copies the file at `stored` over `target` through a hidden file beside the target, so that an
// existing file there is replaced only by a complete copy. Throws FileSystemError naming the target.
void replaceWithCopy(const QString& stored, const QString& target) {
    const RegularFile source(stored);
    if (!source.isOpen()) throw FileSystemError::notCopied(stored, source.error());
    try {
        // What single exports cut short left in that folder goes first.
        const QString folder = QFileInfo(target).path();
        WorkFolder::removeAbandoned(folder, leftovers::exportedFile);
        TemporaryFile copy(folder, leftovers::exportedFile.newName());
        copy.copyFrom(source.descriptor());
        copy.commit(target);
    } catch (const FileSystemError& error) {
        throw FileSystemError::refusedName(FileSystemError::notWritten(target, error.code()), target,
                                           QStringLiteral("Bitte wählen Sie einen anderen Namen."));
    }
}

}  // namespace

// ---- Groups ----

void AppState::beginNewFolder(OptionalID parentID) {
    setNewFolderParentID(parentID);
    setNewFolderDefaultName({});
    setShowNewFolderSheet(true);
}

// Creates the group, closes the sheet and, once the lists show it, selects the group; a refusal
// leaves the sheet open.
void AppState::createFolder(const QString& name, OptionalID parentID) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    try {
        library_->createFolder(name, parentID);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    setShowNewFolderSheet(false);
    reloadOnPool([this, name, parentID] {
        const auto created =
            std::find_if(flatFolders_.begin(), flatFolders_.end(),
                         [&](const LibraryFolder& f) { return f.name == name && f.parentID == parentID; });
        if (created != flatFolders_.end()) selectSidebar(SidebarItem::folder(created->id));
    });
    rebuildModel();
}

void AppState::promptRenameFolder(const LibraryFolder& folder) {
    Q_ASSERT(QThread::currentThread() == thread());
    const std::optional<QString> name =
        panels_->prompt({QStringLiteral("Gruppe umbenennen"),
                         QStringLiteral("Neuer Name für „") + folder.name + QStringLiteral("“:"),
                         renameButton, folder.name, QSize(260, 24), {}});
    if (!name || !library_) return;
    try {
        library_->renameFolder(folder.id, *name);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    reloadOnPool();
}

// Deletes the group and its subgroups after a confirmation; their documents move up or to the inbox.
void AppState::confirmDeleteFolder(const LibraryFolder& folder) {
    Q_ASSERT(QThread::currentThread() == thread());
    const bool confirmed = panels_->confirm(
        {QStringLiteral("Gruppe „") + folder.name + QStringLiteral("“ löschen?"),
         QStringLiteral("Die Gruppe und ihre Untergruppen werden entfernt. Enthaltene Dokumente wandern in "
                        "die übergeordnete Gruppe bzw. in den Posteingang."),
         QStringLiteral("Löschen"), true});
    if (!confirmed || !library_) return;
    try {
        library_->deleteFolder(folder.id);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    selectSidebar(SidebarItem::inbox());
    reloadOnPool();
    rebuildModel();
}

// ---- Documents ----

void AppState::promptRenameDocument(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    const std::optional<QString> name = panels_->prompt(
        {QStringLiteral("Dokument umbenennen"), {}, renameButton, document.name, QSize(296, 24), {}});
    if (!name || !library_) return;
    try {
        library_->rename(document.id, *name);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    reloadOnPool();
}

void AppState::deleteBookmark(const DocumentBookmark& bookmark) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    try {
        library_->db().run(QStringLiteral("DELETE FROM bookmarks WHERE id = ?"), {bookmark.id});
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
    }
}

// Stores the comment and gives the listed document (in the scope's list and in the search hits) the
// new comment in place, without a reload.
void AppState::updateComment(const LibraryDocument& document, const QString& comment) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    try {
        library_->setComment(document.id, comment);
    } catch (const UserError& error) {
        setErrorMessage(error.errorDescription());
        return;
    }
    patchListedDocument(document.id, [&](LibraryDocument& listed) { listed.comment = comment; });
}

// Changes the first entry with the id in documents and the first in searchHits in place
// (documentsChanged(), searchHitsChanged()); a list without the document stays as it is.
void AppState::patchListedDocument(qint64 documentID, const std::function<void(LibraryDocument&)>& change) {
    // The scope's list and the search hits each hold their own copy of the document; whichever is
    // listed now, the detail pane must see the change.
    ++lists_.reads;
    Documents patched = documents_;
    const auto listed = std::find_if(patched.begin(), patched.end(),
                                     [&](const LibraryDocument& d) { return d.id == documentID; });
    if (listed != patched.end()) {
        change(*listed);
        setDocuments(std::move(patched));
    }
    SearchHits hits = searchHits_;
    const auto hit = std::find_if(hits.begin(), hits.end(),
                                  [&](const SearchHit& h) { return h.document.id == documentID; });
    if (hit != hits.end()) {
        change(hit->document);
        setSearchHits(std::move(hits));
    }
}

// Trashes the document; the toast names it and offers the undo.
void AppState::trash(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    TrashUndo trashed = moveToTrash({document.id});
    reloadOnPool([this] { selectFirstListed(); });
    if (trashed.documents.empty()) return;
    const QString name = trashed.documents.front().documentName;
    recordTrash(std::move(trashed),
                QStringLiteral("„") + name + QStringLiteral("“ in den Papierkorb gelegt"));
}

// Trashes every selected document (failures skipped); the toast names the one or counts them, and
// offers the undo.
void AppState::trashSelection() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const Documents selected = selectedDocuments();
    const QString note = cutSelectionSuffix(*this, qint64(selected.size()));
    IDList ids;
    ids.reserve(selected.size());
    for (const LibraryDocument& document : selected) ids.push_back(document.id);
    TrashUndo trashed = moveToTrash(ids);
    setSelectedDocumentIDs({});
    reloadOnPool([this] { selectFirstListed(); });
    // Several documents leave the list at once: the notice says how many, and that they were only the
    // listed ones when the list was cut.
    const QString what =
        selected.size() == 1 && trashed.documents.size() == 1
            ? QStringLiteral("„") + trashed.documents.front().documentName + QStringLiteral("“")
            : documentCount(qint64(trashed.documents.size()));
    recordTrash(std::move(trashed), what + QStringLiteral(" in den Papierkorb gelegt") + note);
}

// Deletes the row and the stored file's folder after a confirmation.
void AppState::deletePermanently(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    const bool confirmed =
        panels_->confirm({QStringLiteral("„") + document.name + QStringLiteral("“ endgültig löschen?"),
                          QStringLiteral("Das Dokument und seine Datei werden unwiderruflich entfernt."),
                          QStringLiteral("Endgültig löschen"), true});
    if (!confirmed || !library_) return;
    try {
        // The row goes first: a file without a row is moved aside at the next opening, never the reverse.
        if (const std::optional<StoredDocumentFile> stored = library_->deletePermanently(document.id))
            library_->files().remove(stored->uuid);
    } catch (const UserError&) {
        // Reports nothing; the reload shows what is left.
    }
    setSelectedDocumentIDs({});
    reloadOnPool();
    rebuildModel();
}

// ---- The stored file ----

// Runs `write`, a write of the user's into the document's stored file (a highlight or a note; true
// when the file was written), while no other writer of that file is at work, and counts it: an OCR
// under way for the document then recognises it again from the written file, and the follow-up of
// its import no longer replaces it. The result of `write`. Waits at most for another writer's last
// step (its new file put in place).
bool AppState::writeIntoStoredFile(qint64 documentID, const std::function<bool()>& write) {
    Q_ASSERT(QThread::currentThread() == thread());
    DocumentClaims::Writing writing(*documentClaims_, documentID);
    if (!write()) return false;
    writing.countUserWrite();
    return true;
}

void AppState::revealInFinder(const LibraryDocument& document) {
    if (!library_) return;
    if (const auto path = library_->files().existingFile(document.uuid, document.filename))
        panels_->revealInFileManager(*path);
}

// The library folder selected in the file manager; nothing without a library.
void AppState::revealLibraryFolder() {
    if (library_) panels_->revealInFileManager(library_->rootURL());
}

void AppState::openExternally(const LibraryDocument& document) {
    if (!library_) return;
    if (const auto path = library_->files().existingFile(document.uuid, document.filename))
        panels_->openWithDefaultApplication(*path);
}

// Copies the stored file to a name chosen in a save panel, replacing a file there only by a complete
// copy; a failure ends in errorMessage ("Export fehlgeschlagen: " and the reason).
void AppState::exportDocument(const LibraryDocument& document) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_) return;
    const auto stored = library_->files().existingFile(document.uuid, document.filename);
    if (!stored) return;
    const std::optional<QString> target =
        panels_->runSavePanel(
            {QStringLiteral("Dokument exportieren"), FileStore::portableName(document.filename), true});
    if (!target || target->isEmpty()) return;
    // The save panel has asked before an existing file is replaced, so a confirmed name is replaced.
    try {
        replaceWithCopy(*stored, *target);
    } catch (const UserError& error) {
        setErrorMessage(QStringLiteral("Export fehlgeschlagen: ") + error.errorDescription());
    }
}

// ---- Another library ----

// Closes the open library and opens one chosen in a panel; when that fails, the previous one again.
void AppState::chooseAnotherLibrary() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!library_ || blockingWork_.active) return;
    const QString current = library_->rootURL();
    const QString chosen = chooseFolder(*this, QStringLiteral("Andere tessora-Bibliothek öffnen"),
                                        QStringLiteral("Öffnen"), QFileInfo(current).path());
    if (chosen.isEmpty() || QDir::cleanPath(chosen) == QDir::cleanPath(current)) return;
    if (!paths::existsAt(chosen + QStringLiteral("/tessora.sqlite"))) {
        setErrorMessage(QStringLiteral("Im gewählten Ordner liegt keine tessora-Bibliothek."));
        return;
    }
    switchLibrary(chosen, [this, current](const LibrarySwitch& result) {
        if (!result.openError) return;
        if (result.reopenError) {
            setSetupSelectedPath(current);
            setSetupMessage(QStringLiteral("Die Bibliothek konnte nicht geöffnet werden: ") +
                            *result.reopenError);
        }
        setErrorMessage(QStringLiteral("Die andere Bibliothek konnte nicht geöffnet werden: ") +
                        *result.openError);
    });
}

// Closes the open library and opens `folder` as openLibrary() does, saved as the library folder;
// when that fails, opens the previous folder again the same way; then `done` with the
// descriptions of the failures. Not called when closing stopped the opening.
void AppState::switchLibrary(const QString& folder, std::function<void(const LibrarySwitch&)> done) {
    Q_ASSERT(library_);
    const QString previous = library_->rootURL();
    // Runs still holding the closed library are stopped by the closing and never reach its database.
    // The watcher goes on until the activation of whichever library opens replaces it.
    closeOpenLibrary();
    openLibrary(folder, true, [this, previous, done](const OptionalText& openError) {
        if (!openError) {
            done({});
            return;
        }
        openLibrary(previous, true, [openError, done](const OptionalText& reopenError) {
            done({openError, reopenError});
        });
    });
}

}  // namespace tessora
